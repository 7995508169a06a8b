/*
 * Builds a rider's bike from a model's table values: it copies the collision shapes and chooses
 * the art, creates the seven ODE bodies with their masses, places them in the design pose, joins
 * them with six joints and fills the fixed parts of the wheel contact records. load_bike runs
 * these steps in a set order, because ODE takes joint anchors in world coordinates from wherever
 * the bodies stand at that moment. reset_bike_pose, move_bike and rotate_bike later reposition the
 * whole bike. set_rider_mass_distribution moves rider mass between the frame and rider bodies.
 * free_bike destroys the joints, then the bodies, then the Bike.
 */
#include "physics/bike_load.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "physics/bike_art.h"
#include "physics/physics_world.h"
#include "physics/shape_contact.h"

namespace {

// The anchor sits at z = -50, which lies forward in bike space, and at the rider's height.
constexpr double RIDER_MOUNT_AHEAD = 50;  // the rider_mount anchor lies this far ahead of the bike
// At load, one third of rider_mass rides on the rider body and two thirds are added to the frame.
// For a rider_mass of 6, that is 2 on the rider and 4 on the frame.
constexpr double LOAD_RIDER_SHARE = 1.0 / 3.0;

Vec3 v3(const double* p) { return {p[0], p[1], p[2]}; }

// A pitch rotation about bike x, the axle direction.
void rotation_about_x(double angle, dMatrix3 r) { dRFromAxisAndAngle(r, 1, 0, 0, angle); }

// Hub sphere plus a ring of 16 small spheres at the rim.
dMass wheel_mass(double hub_mass, double hub_radius, double tyre_mass, double tyre_radius, double rim_radius) {
  dMass total;
  dMassSetSphereTotal(&total, hub_mass, hub_radius);
  dMatrix3 step;
  rotation_about_x(M_PI / 8, step);
  dMass ring_sphere_at[16];
  // Only sphere 0 is built fresh at the top of the rim. Each later one copies its predecessor and
  // turns it another pi/8, so sphere k sits at k × 22.5° and the sixteen close the circle. Each
  // sphere carries tyre_mass / 16.
  for (int k = 0; k < 16; ++k) {
    dMass& m = ring_sphere_at[k];
    if (k == 0) {
      dMassSetSphereTotal(&m, tyre_mass / 16, tyre_radius);
      dMassTranslate(&m, 0, rim_radius, 0);
    } else {
      m = ring_sphere_at[k - 1];
      dMassRotate(&m, step);
    }
    dMassAdd(&total, &m);
  }
  // The ring is symmetric: what is left of its centre is rounding.
  total.c[0] = total.c[1] = total.c[2] = 0;
  // ODE needs a body's centre of mass at its origin, which the zeroed centre gives.
  return total;
}

// Two legs of the fork, turned to the rake of the steering axis.
dMass fork_mass(const BikeInfo& i) {
  dMass legs, leg;
  // Each leg is a cylinder along y (direction 2), two thirds of the leg length long and one eighth
  // of the leg spacing thick.
  double length = i.fork_leg_length * 2 / 3, radius = i.fork_leg_spacing / 8;
  dMassSetCylinderTotal(&legs, i.fork_mass / 2, 2, radius, length);
  dMassTranslate(&legs, i.fork_leg_spacing / 2, 0, 0);
  dMassSetCylinderTotal(&leg, i.fork_mass / 2, 2, radius, length);
  dMassTranslate(&leg, -i.fork_leg_spacing / 2, 0, 0);
  dMassAdd(&legs, &leg);
  // The rake is the steering axis's tilt in the y-z plane. For example, a z difference of 0.5 over
  // a y difference of 1 gives atan(0.5) ≈ 0.464 rad.
  double rake = std::atan((i.fork_lower_position[2] - i.fork_upper_position[2]) /
                          (i.fork_lower_position[1] - i.fork_upper_position[1]));
  dMatrix3 r;
  rotation_about_x(rake, r);
  dMassRotate(&legs, r);
  return legs;
}

// Two arms from the pivot to the rear axle, one on each side.
dMass swingarm_mass(const BikeInfo& i) {
  Vec3 arm = v3(i.rear_wheel) - v3(i.swingarm_pivot);
  double side = i.frame_box[0] / 4, half_width = i.frame_box[0] / 2;
  dMass arms, other;
  dMassSetBoxTotal(&arms, i.swingarm_mass, side, side, length(arm));
  dMassTranslate(&arms, half_width, 0, 0);
  dMassSetBoxTotal(&other, i.swingarm_mass, side, side, length(arm));
  dMassTranslate(&other, -half_width, 0, 0);
  dMassAdd(&arms, &other);
  dMatrix3 r;
  // The boxes lie along z and are pitched by the arm's slope. For an arm of (0, -0.5, 2),
  // atan(-0.25) ≈ -0.245, so they turn by +0.245 rad.
  rotation_about_x(-std::atan(arm.y / arm.z), r);
  dMassRotate(&arms, r);
  return arms;
}

void create_bodies(Bike& b) {
  const BikeInfo& i = b.info;
  dBodyID* bodies[BODY_COUNT] = {&b.frame, &b.front_wheel, &b.rear_wheel, &b.fork_upper, &b.fork_lower, &b.swingarm, &b.rider};
  for (dBodyID* body : bodies) *body = dBodyCreate(physics.world);
  // Finite rotation mode keeps ODE's integration of the fast-spinning wheels accurate.
  dBodySetFiniteRotationMode(b.front_wheel, 1);
  dBodySetFiniteRotationMode(b.rear_wheel, 1);

  dMass m;
  dMassSetBoxTotal(&m, i.frame_mass + (1 - LOAD_RIDER_SHARE) * i.rider_mass, i.frame_box[0], i.frame_box[1], i.frame_box[2]);
  dBodySetMass(b.frame, &m);
  // The sphere's radius of 1 only shapes the rider body's inertia. No collision shape comes from
  // it.
  dMassSetSphereTotal(&m, LOAD_RIDER_SHARE * i.rider_mass, 1);
  dBodySetMass(b.rider, &m);
  m = wheel_mass(i.front_hub_mass, i.front_hub_radius, i.front_tyre_mass, i.front_tyre_radius, i.front_rim_radius);
  dBodySetMass(b.front_wheel, &m);
  m = wheel_mass(i.rear_hub_mass, i.rear_hub_radius, i.rear_tyre_mass, i.rear_tyre_radius, i.rear_rim_radius);
  dBodySetMass(b.rear_wheel, &m);
  m = fork_mass(i);
  // Upper and lower fork bodies are given the same mass and inertia.
  dBodySetMass(b.fork_upper, &m);
  dBodySetMass(b.fork_lower, &m);
  m = swingarm_mass(i);
  dBodySetMass(b.swingarm, &m);
}

// ODE reads the anchor and axis in world coordinates and fixes them relative to both bodies at
// this call. Both bodies must therefore already stand where the joint should hold them.
dJointID make_hinge(dBodyID b1, dBodyID b2, const Vec3& anchor, const Vec3& axis) {
  dJointID j = dJointCreateHinge(physics.world, nullptr);
  dJointAttach(j, b1, b2);
  dJointSetHingeAnchor(j, anchor.x, anchor.y, anchor.z);
  dJointSetHingeAxis(j, axis.x, axis.y, axis.z);
  return j;
}

// Joints are made with the bodies in their design pose.
void create_joints(Bike& b) {
  const BikeInfo& i = b.info;
  Vec3 steering_axis = v3(i.fork_upper_position) - v3(i.fork_lower_position);

  b.front_axle = make_hinge(b.fork_lower, b.front_wheel, v3(i.front_wheel), {1, 0, 0});
  b.rear_axle = make_hinge(b.swingarm, b.rear_wheel, v3(i.rear_wheel), {1, 0, 0});

  b.steering_head = make_hinge(b.fork_upper, b.frame, v3(i.fork_upper_position), steering_axis);
  // Steering is stopped at 45° either way about the steering axis.
  dJointSetHingeParam(b.steering_head, dParamLoStop, -M_PI / 4);
  dJointSetHingeParam(b.steering_head, dParamHiStop, M_PI / 4);

  b.fork_slide = dJointCreateSlider(physics.world, nullptr);
  dJointAttach(b.fork_slide, b.fork_upper, b.fork_lower);
  // The fork slides along the same axis it steers about. Its travel runs from -fork_travel up to
  // 0, with bounce 0 so that hitting either stop does not rebound.
  dJointSetSliderAxis(b.fork_slide, steering_axis.x, steering_axis.y, steering_axis.z);
  dJointSetSliderParam(b.fork_slide, dParamBounce, 0);
  dJointSetSliderParam(b.fork_slide, dParamLoStop, -i.fork_travel);
  dJointSetSliderParam(b.fork_slide, dParamHiStop, 0);

  b.swingarm_pivot = make_hinge(b.swingarm, b.frame, v3(i.swingarm_pivot), {1, 0, 0});
  dJointSetHingeParam(b.swingarm_pivot, dParamBounce, 0);
  // The swingarm can swing only from -swingarm_travel to 0 about its pivot.
  dJointSetHingeParam(b.swingarm_pivot, dParamLoStop, -i.swingarm_travel);
  dJointSetHingeParam(b.swingarm_pivot, dParamHiStop, 0);

  // Hung from a point far ahead, the rider moves almost straight up and
  // down against the frame when he turns about axis 2.
  b.rider_mount = dJointCreateHinge2(physics.world, nullptr);
  dJointAttach(b.rider_mount, b.rider, b.frame);
  dJointSetHinge2Anchor(b.rider_mount, 0, i.rider_position[1], -RIDER_MOUNT_AHEAD);
  const dReal axis1[3] = {0, 1, 1}, axis2[3] = {1, 0, 0};
  dJointSetHinge2Axes(b.rider_mount, axis1, axis2);
  // Both stops at 0 lock rotation about axis 1, (0, 1, 1), and leave the rider free about axis 2,
  // the x axis.
  dJointSetHinge2Param(b.rider_mount, dParamLoStop, 0);
  dJointSetHinge2Param(b.rider_mount, dParamHiStop, 0);

  // ODE keeps these pointers and writes each joint's forces into b.feedback in bike_joint order.
  // The Bike must therefore stay at this address for as long as its joints exist.
  for (int k = 0; k < JOINT_COUNT; ++k) dJointSetFeedback(bike_joint(b, k), &b.feedback[k]);
}

// Only the fixed per-wheel values are set here. The per-tick fields are cleared by
// reset_bike_pose.
void init_wheel_contacts(Bike& b) {
  const BikeInfo& i = b.info;
  b.wheel[WHEEL_FRONT].body = b.front_wheel;
  b.wheel[WHEEL_FRONT].rim_radius = i.front_rim_radius;
  b.wheel[WHEEL_FRONT].tyre_radius = i.front_tyre_radius;
  b.wheel[WHEEL_REAR].body = b.rear_wheel;
  b.wheel[WHEEL_REAR].rim_radius = i.rear_rim_radius;
  b.wheel[WHEEL_REAR].tyre_radius = i.rear_tyre_radius;
}

void load_shapes(Bike& b) {
  const BikeInfo& i = b.info;
  const std::string* paths[BODY_COUNT] = {&i.frame_shape, &i.front_wheel_shape, &i.rear_wheel_shape, &i.fork_upper_shape,
                                          &i.fork_lower_shape, &i.swingarm_shape, &i.rider_shape};
  for (int k = 0; k < BODY_COUNT; ++k) {
    copy_shape(paths[k]->c_str(), &b.shapes[k]);
    // The ball is computed from the copied shape, so it must follow copy_shape.
    b.shape_balls[k] = enclosing_ball(b.shapes[k]);
  }
}

double design_position(const Bike& b, int body, int axis) {
  const BikeInfo& i = b.info;
  // The entries follow BikeBodyIndex order. For example, design_position(b, BODY_REAR_WHEEL, 1) is
  // i.rear_wheel[1], the rear axle's height.
  const double* positions[BODY_COUNT] = {i.frame_position, i.front_wheel, i.rear_wheel, i.fork_upper_position,
                                         i.fork_lower_position, i.swingarm_position, i.rider_position};
  return positions[body][axis];
}

}  // namespace

Bike* load_bike(const char* model, int slot, const char* number, const char* rider_body_texture,
                const char* rider_head_texture, const char* bike_texture, const char* wheel_texture) {
  Bike* b = new Bike();
  b->info = choose_bike_info(model);
  load_shapes(*b);
  choose_bike_art(*b, rider_body_texture, rider_head_texture, bike_texture, wheel_texture);
  // The array is zeroed and strncpy writes at most 7 characters, so the last byte stays 0.
  // "12345678" is stored as "1234567", and a null number gives "".
  std::strncpy(b->number, number ? number : "", NUMBER_TEXT_MAX);
  b->engine_inertia = b->info.engine_inertia;

  // The bodies must be placed in the design pose before create_joints anchors the joints to them.
  create_bodies(*b);
  for (int k = 0; k < BODY_COUNT; ++k) {
    dBodyID body = bike_body(*b, k);
    dBodySetPosition(body, design_position(*b, k, 0), design_position(*b, k, 1), design_position(*b, k, 2));
  }
  create_joints(*b);
  init_wheel_contacts(*b);
  apply_default_setup(*b);

  b->total_mass = 0;
  // The sum covers all seven bodies. The frame's two thirds of the rider plus the rider body's
  // third count the rider once.
  for (int k = 0; k < BODY_COUNT; ++k) {
    dMass m;
    dBodyGetMass(bike_body(*b, k), &m);
    b->total_mass += m.mass;
  }
  // This runs after the shapes, balls and body positions exist, because the reach is computed from
  // them.
  b->contact_reach = bike_contact_reach(*b);
  reset_bike_pose(*b);
  b->slot = slot;
  static std::atomic<uint64_t> loads{0};
  // The counter is shared by every thread and starts at 0, so the first bike gets 1 and this
  // function never hands out 0.
  b->load_serial = ++loads;
  return b;
}

void free_bike(Bike* b) {
  if (!b) return;
  // Joints go before the bodies they attach.
  for (int k = 0; k < JOINT_COUNT; ++k) dJointDestroy(bike_joint(*b, k));
  for (int k = 0; k < BODY_COUNT; ++k) dBodyDestroy(bike_body(*b, k));
  delete b;
}

void reset_bike_pose(Bike& b) {
  dMatrix3 identity;
  // A zero angle gives the identity rotation.
  dRFromAxisAndAngle(identity, 0, 0, 1, 0);
  for (int k = 0; k < BODY_COUNT; ++k) {
    dBodyID body = bike_body(b, k);
    dBodySetPosition(body, design_position(b, k, 0), design_position(b, k, 1), design_position(b, k, 2));
    dBodySetRotation(body, identity);
    dBodySetLinearVel(body, 0, 0, 0);
    dBodySetAngularVel(body, 0, 0, 0);
    // Forces gathered for a step that will not come (the last tick's, or a
    // placement's trial contacts) must not push the new pose.
    dBodySetForce(body, 0, 0, 0);
    dBodySetTorque(body, 0, 0, 0);
  }
  // Re-attaching makes rider_mount link the rider and the frame again, whatever it was attached to
  // before.
  dJointAttach(b.rider_mount, b.rider, b.frame);

  // Controls go back to their defaults, including gear 0, which is first gear. Setup, flags and
  // race progress (gates_passed, crossing_ticks, finished) are left as they are.
  b.controls = BikeControls{};
  b.engine_speed = 0;
  b.drive_angle = 0;
  b.crash_timer = 0;
  b.body_touched_ground = 0;
  b.landing_multiplier = 1;
  b.steps_since_reset = 0;
  for (CrashPoint& p : b.crash_points) p = CrashPoint{};
  for (Vec3& v : b.velocity_history) v = Vec3{};
  for (WheelContact& w : b.wheel) {
    w.point = w.velocity = w.normal = Vec3{};
    w.depth = 0;
    w.kind = 0;
  }
  b.last_bike_collision_tick = -1;
}

// Shifts every body by the same offset. Rotations and velocities are kept.
void move_bike(Bike& b, double dx, double dy, double dz) {
  for (int k = 0; k < BODY_COUNT; ++k) {
    dBodyID body = bike_body(b, k);
    const dReal* p = dBodyGetPosition(body);
    dBodySetPosition(body, p[0] + dx, p[1] + dy, p[2] + dz);
  }
}

// Positions are turned about the world origin, and each rotation is replaced by r rather than
// combined with the old one. The result is a turn of the whole bike only when the bodies start
// unrotated, as after reset_bike_pose. For example, pi/2 about y moves a body at (0, 0, -1) to
// (-1, 0, 0).
void rotate_bike(Bike& b, double axis_x, double axis_y, double axis_z, double angle) {
  dMatrix3 r;
  dRFromAxisAndAngle(r, axis_x, axis_y, axis_z, angle);
  for (int k = 0; k < BODY_COUNT; ++k) {
    dBodyID body = bike_body(b, k);
    const dReal* p = dBodyGetPosition(body);
    dVector3 turned;
    dMultiply0_331(turned, r, p);
    dBodySetRotation(body, r);
    dBodySetPosition(body, turned[0], turned[1], turned[2]);
  }
}

void apply_default_setup(Bike& b) {
  const BikeInfo& i = b.info;
  BikeSetup& s = b.setup;
  // Each sprocket's tooth count is floored at 3. Front 13 and rear 50 give 50 / 13 ≈ 3.85.
  b.final_drive_ratio = std::max(i.rear_sprocket, 3.0) / std::max(i.front_sprocket, 3.0);
  s.fork_compression_damping = i.fork_compression_damping;
  s.fork_rebound_damping = i.fork_rebound_damping;
  s.shock_compression_damping = i.shock_compression_damping;
  s.shock_rebound_damping = i.shock_rebound_damping;
  s.fork_air_gap = i.fork_air_gap[0];
  // The spring rates and preloads start at the middle of the model's range, and the air gap at the
  // range's first end.
  s.fork_spring_rate = (i.fork_spring_rate[0] + i.fork_spring_rate[1]) / 2;
  s.fork_preload = (i.fork_preload[0] + i.fork_preload[1]) / 2;
  s.shock_spring_rate = (i.shock_spring_rate[0] + i.shock_spring_rate[1]) / 2;
  s.shock_preload = (i.shock_preload[0] + i.shock_preload[1]) / 2;
  // A value of 0.5 is the 50 % that set_rider_springs would produce.
  s.rider_forward_spring = s.rider_forward_damping = s.rider_vertical_spring = s.rider_vertical_damping = 0.5;

  s.roll_damping = 60;
  s.leveling = 20;
  s.roll_limit_factor = 10;
  s.roll_limit_angle = M_PI / 4;
  s.steering_damping = 45;
  s.steering_strength = 75;
  s.max_steering_force = 400;
  s.direct_steering = 1.0;
  s.slow_damping_speed = 0;
  s.slow_damping_factor = 1.0;
  s.landing_damping_falloff = 0.25;
  s.landing_damping_factor = 2.0;
  s.auto_clutch_rpm = 5000;
  s.front_braking_torque = 250;
  s.rear_braking_torque = 250;
  double base = DAB_SPEED_BASE;
  // With a base of 15, 16 is not above 30, so the result is min(30, 30) = 30 ft/s. That is the
  // upper bound set_max_dab_speed allows.
  s.max_dab_speed = base + 1 > 30 ? base + 1 : std::min(base + 15, 30.0);
  // 0x0D sets OPTION_STEER_IN_AIR, OPTION_FRONT_BRAKE_RELEASE and OPTION_FRONT_ANTILOCK.
  b.flags = DEFAULT_OPTIONS;
}

void set_rider_mass_distribution(Bike& b, double x) {
  // ODE needs a positive mass on both bodies.
  x = std::isfinite(x) ? std::clamp(x, 1.0 / 64, 1.0) : LOAD_RIDER_SHARE;
  const BikeInfo& i = b.info;
  dMass m;
  dMassSetBoxTotal(&m, i.frame_mass + (1 - x) * i.rider_mass, i.frame_box[0], i.frame_box[1], i.frame_box[2]);
  dBodySetMass(b.frame, &m);
  dMassSetSphereTotal(&m, x * i.rider_mass, 1);
  dBodySetMass(b.rider, &m);
}

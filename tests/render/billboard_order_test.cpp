#include "render/billboard_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The camera at the origin looking along -z: everything with z < 0 is in
// front of it, and x runs to its right.
const Vec3 CAMERA{0, 0, 0};
const Vec3 RIGHT{1, 0, 0};
const Vec3 BACK{0, 0, 1};

// A scenery table laid out as a track's: the roost billboards first (idle,
// no texture), then the billboards the test places. Each placed billboard
// is 2 ft wide and 2 ft high.
struct Billboards {
  TrackScenery scenery;
  Billboards() {
    scenery.billboards.resize(ROOST_BILLBOARDS);
    scenery.billboard_draw_list.resize(2 * ROOST_BILLBOARDS);
  }
  int add(float x, float z, int texture, uint8_t alpha = 255) {
    Billboard b;
    b.x = x;
    b.z = z;
    b.height = 2;
    b.aspect = 1;
    b.texture = texture;
    b.a = alpha;
    scenery.billboards.push_back(b);
    scenery.billboard_draw_list.resize(scenery.billboard_draw_list.size() + 2);
    return static_cast<int>(scenery.billboards.size()) - 1;
  }
  std::vector<int> order(int lookahead, const Vec3& camera = CAMERA) {
    const int count = order_billboards(scenery, camera, RIGHT, BACK, lookahead);
    return {scenery.billboard_draw_list.begin(), scenery.billboard_draw_list.begin() + count};
  }
};

TEST(BillboardOrder, KeysScaleTheDistanceAlongTheBackAxisAroundTwoToTheTwentyFour) {
  EXPECT_EQ(billboard_sort_key(0.0), 16777216u);
  EXPECT_EQ(billboard_sort_key(1.0), 16777216u + 1024u);
  EXPECT_EQ(billboard_sort_key(-0.5 / 1024), 16777215u);  // floor, not truncation
  // Far outside any field the keys saturate rather than wrap round.
  EXPECT_EQ(billboard_sort_key(-1e9), 0u);
  EXPECT_EQ(billboard_sort_key(1e9), 4294967295u);
}

TEST(BillboardOrder, OnlyDrawableBillboardsInFrontOfTheCameraAreListed) {
  Billboards t;
  t.add(0, 0, 7);                                       // exactly at the camera's key
  const int just_in_front = t.add(0, -1.0f / 1024, 7);  // one key below it
  t.add(0, 5, 7);                                       // behind
  t.add(0, -10, 0);                                     // no texture
  t.add(0, -10, 7, 0);                                  // fully transparent
  const int far = t.add(3, -50, 7);
  EXPECT_EQ(t.order(0), (std::vector<int>{far, just_in_front}));
  EXPECT_EQ(t.scenery.billboards[static_cast<size_t>(far)].sort_key, billboard_sort_key(-50));
}

TEST(BillboardOrder, RoostBillboardsSortByTheirNearSide) {
  Billboards t;
  const int track_billboard = t.add(0, -1, 9);
  // A roost particle of the same place and size (2 ft wide at z = -1)
  // sorts as if at z = +1: behind the camera.
  Billboard& roost = t.scenery.billboards[10];
  roost = t.scenery.billboards[static_cast<size_t>(track_billboard)];
  EXPECT_EQ(t.order(0), std::vector<int>{track_billboard});
  EXPECT_EQ(roost.sort_key, billboard_sort_key(1.0));
}

TEST(BillboardOrder, ListIsBackToFrontAndReusedBetweenFrames) {
  Billboards t;
  const int near = t.add(0, -5, 1);
  const int far = t.add(0, -80, 1);
  const int middle = t.add(0, -20, 1);
  const int* storage = t.scenery.billboard_draw_list.data();
  const size_t size = t.scenery.billboard_draw_list.size();
  EXPECT_EQ(t.order(0), (std::vector<int>{far, middle, near}));
  // From a camera further forward the nearest one drops out of the list.
  EXPECT_EQ(t.order(0, Vec3{0, 0, -10}), (std::vector<int>{far, middle}));
  EXPECT_EQ(t.scenery.billboard_draw_list.data(), storage);
  EXPECT_EQ(t.scenery.billboard_draw_list.size(), size);
}

TEST(BillboardOrder, RadixSortMatchesAStableSortOnRandomKeys) {
  std::mt19937 random(1234);
  for (int count : {0, 1, 2, 300, 5000}) {
    std::vector<Billboard> billboards(static_cast<size_t>(count));
    for (Billboard& b : billboards) {
      // Every byte varies, and a narrow range makes many keys equal.
      b.sort_key = random() % 4 == 0 ? 16777216u + random() % 8 : static_cast<uint32_t>(random());
    }
    std::vector<int> list(static_cast<size_t>(count)), scratch(static_cast<size_t>(count), -1);
    // Start from a shuffled order so stability is visible.
    for (int i = 0; i < count; ++i) list[static_cast<size_t>(i)] = i;
    std::shuffle(list.begin(), list.end(), random);
    std::vector<int> expected = list;
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
      return billboards[static_cast<size_t>(a)].sort_key < billboards[static_cast<size_t>(b)].sort_key;
    });
    radix_sort_billboards(list.data(), scratch.data(), count, billboards.data());
    EXPECT_EQ(list, expected) << count << " keys";
  }
}

// Far to near: A (texture 1) straight ahead, B and C (textures 2 and 3) well
// off to either side, and a second A straight ahead. Bringing the two A
// together needs a window reaching three places on.
struct Interleaved : Billboards {
  int a1, b, c, a2;
  explicit Interleaved(float b_x = 30, float c_x = -30) {
    a1 = add(0, -40, 1);
    b = add(b_x, -30, 2);
    c = add(c_x, -25, 3);
    a2 = add(0, -20, 1);
  }
};

TEST(BillboardOrder, LookaheadBringsSameTextureTogetherOnlyWithinItsWindow) {
  struct Case {
    int lookahead;
    bool together;
  };
  for (Case k : {Case{-1, false}, Case{0, false}, Case{1, false}, Case{3, false}, Case{4, true}, Case{8, true}}) {
    Interleaved t;
    const std::vector<int> sorted{t.a1, t.b, t.c, t.a2};
    const std::vector<int> together{t.a1, t.a2, t.b, t.c};
    EXPECT_EQ(t.order(k.lookahead), k.together ? together : sorted) << "lookahead " << k.lookahead;
  }
}

TEST(BillboardOrder, SameTextureStaysBehindABillboardItOverlapsOnScreen) {
  // The near A would pass over B or C; where one of them covers the same
  // direction, drawing A first would paint it over that billboard.
  struct Case {
    float b_x, c_x;
    bool moves;
  };
  for (Case k : {Case{0.5f, -30, false}, Case{30, -0.5f, false}, Case{30, -30, true}, Case{3.5f, -30, true}}) {
    Interleaved t(k.b_x, k.c_x);
    const std::vector<int> sorted{t.a1, t.b, t.c, t.a2};
    const std::vector<int> together{t.a1, t.a2, t.b, t.c};
    EXPECT_EQ(t.order(8), k.moves ? together : sorted) << "B at x " << k.b_x << ", C at x " << k.c_x;
  }
}

TEST(BillboardOrder, ExtentsOverlapWhenTheyCoverTheSameDirectionFromTheCamera) {
  auto board = [](float x, float z, float width) {
    Billboard b;
    b.x = x;
    b.z = z;
    b.height = 1;
    b.aspect = width;
    return b;
  };
  struct Case {
    const char* what;
    Billboard first, second;
    Vec3 camera, right;
    bool overlap;
  };
  const Vec3 along_x{1, 0, 0};
  const Case cases[] = {
      {"one behind the other", board(0, -10, 2), board(0.5f, -20, 2), CAMERA, along_x, true},
      {"a narrow one inside a wide one", board(0, -10, 2), board(0, -20, 0.4f), CAMERA, along_x, true},
      {"side by side", board(0, -10, 2), board(5, -20, 2), CAMERA, along_x, false},
      {"ends meeting on one ray", board(0, -10, 2), board(3, -20, 2), CAMERA, along_x, false},
      // Looking along +x the boards stand across z; the same z offset that
      // separates nothing above now separates them.
      {"looking along +x, one behind the other", board(10, 0, 2), board(20, 0.5f, 2), CAMERA, Vec3{0, 0, 1}, true},
      {"looking along +x, side by side", board(10, 0, 2), board(20, 5, 2), CAMERA, Vec3{0, 0, 1}, false},
      {"seen from elsewhere", board(100, -10, 2), board(100.5f, -20, 2), Vec3{100, 0, 0}, along_x, true},
      {"missed from elsewhere", board(0, -10, 2), board(0.5f, -20, 2), Vec3{100, 0, 0}, along_x, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(billboard_extents_overlap(k.first, k.second, k.camera, k.right), k.overlap) << k.what;
    EXPECT_EQ(billboard_extents_overlap(k.second, k.first, k.camera, k.right), k.overlap) << k.what << ", swapped";
  }
}

TEST(BillboardOrder, HorizontalRightIgnoresTheCameraRoll) {
  const Vec3 r = horizontal_right(Vec3{0.6, 0.8, 0});
  EXPECT_DOUBLE_EQ(r.x, 1.0);
  EXPECT_DOUBLE_EQ(r.y, 0.0);
  EXPECT_DOUBLE_EQ(r.z, 0.0);
}

}  // namespace

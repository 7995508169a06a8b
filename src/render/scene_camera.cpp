#include "render/scene_camera.h"

SceneCamera scene_camera;
RenderSettings render_settings;

// What a GlDevice holds beyond RecordingDevice's tables; shared by its sources only.
#pragma once

#include <memory>

#include "platform/devices/gl/gl_context.h"
#include "platform/devices/gl/gl_device.h"
#include "platform/devices/gl/point_program.h"

struct GlDevice::State {
  std::shared_ptr<GlContext> context;
  bool linear_filtering = false;
  PointProgram points;
};

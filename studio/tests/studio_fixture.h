// A studio on a copy of scenes/fountain.json in a folder of its own, so that saves and exports
// land there, on the reference device (fast, no pictures) or the OpenGL one.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene/tests/scene_test_host.h"
#include "studio/studio_engine.h"

namespace studiotest {

class StudioTest : public ::testing::Test {
 protected:
  // Opens the studio, paused on frame 1; false, with a failure added, when it does not open.
  bool Open(const std::string& device);
  // The last frame published, and its statistics.
  apestudio::PublishedFrame Latest();
  apescene::Json Stats() { return apescene::Json::parse(Latest().Stats); }
  // Runs the engine's own work (frames, export) until `done` or `limit` ticks have passed.
  template <typename Done>
  bool TickUntil(Done done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) engine_->Tick();
    return done();
  }

  scenetest::TempFolder folder_;
  std::unique_ptr<apestudio::StudioEngine> engine_;
};

}  // namespace studiotest

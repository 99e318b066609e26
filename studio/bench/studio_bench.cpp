// How quickly the studio shows things, on the OpenGL device at 640x360: a stream frame (render,
// JPEG, publish) and an edit while playing up to the frame that shows it, on the fountain; an edit
// while paused (the scene built afresh and re-simulated to the frame shown) late in a long shot
// with thousands of particles.
// Real time: llvmpipe rasterises on threads of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "player/default_scene.h"
#include "studio/studio_engine.h"

namespace {

using apescene::Json;

std::unique_ptr<apestudio::StudioEngine> Open(apescene::SceneSource source) {
  apestudio::StudioOptions options;
  options.Source = std::move(source);
  options.Folder = std::filesystem::temp_directory_path().string();
  options.SaveName = "unused.json";
  auto engine = std::make_unique<apestudio::StudioEngine>(options);
  std::string error;
  if (!engine->Open(&error)) return nullptr;
  return engine;
}

std::unique_ptr<apestudio::StudioEngine> OpenFountain() {
  return Open(
      {std::string(apeplayer::DefaultSceneText()), apeplayer::kDefaultSceneName, "", false});
}

const Json kBirths = Json::array({"channels", "sparks", "links", "Births Per Second"});

void StreamFrame(benchmark::State& state) {
  auto engine = OpenFountain();
  if (engine == nullptr) return state.SkipWithError("no OpenGL device");
  engine->SetPlaying(true);
  for (auto _ : state) engine->Tick();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(StreamFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The edit, then the next frame, which shows it.
void EditWhilePlaying(benchmark::State& state) {
  auto engine = OpenFountain();
  if (engine == nullptr) return state.SkipWithError("no OpenGL device");
  engine->SetPlaying(true);
  int rate = 450;
  for (auto _ : state) {
    rate = rate == 450 ? 460 : 450;
    if (!engine->Edit(kBirths, rate).Ok) return state.SkipWithError("edit refused");
    engine->Tick();
  }
}
BENCHMARK(EditWhilePlaying)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The grinder's sparks as a 10-second shot at 30 fps, emitting all the time at a rate that keeps
// up to 5,000 particles alive (the pool's size; sparks that come to rest stay).
std::unique_ptr<apestudio::StudioEngine> OpenLongGrinder() {
  std::ifstream file(std::filesystem::path(APE_SCENE_DIR) / "grinder_sparks.json");
  Json scene = Json::parse(file, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (scene.is_discarded()) return nullptr;
  scene["duration"] = 10;
  Json& links = scene["channels"]["sparks"]["links"];
  links["Emitter_Active?"] = 1;
  links["ParticleCount"] = 5000;
  links["Births Per Second"] = 10000;
  return Open({scene.dump(), "grinder_10s.json", "", false});
}

const Json kGrinderBirths = Json::array({"channels", "sparks", "links", "Births Per Second"});

// Paused on frame N: each edit builds the scene afresh, re-simulates frames 1..N-1 and shows N.
// One edit per repetition, so that the median and the worst of 20 are reported.
void EditWhilePaused(benchmark::State& state) {
  static std::unique_ptr<apestudio::StudioEngine> engine;
  static int frame = 0;
  if (engine == nullptr || frame != state.range(0)) {
    engine.reset();
    engine = OpenLongGrinder();
    if (engine == nullptr) return state.SkipWithError("no OpenGL device or scene");
    frame = static_cast<int>(state.range(0));
    engine->SetPlaying(false);
    engine->Seek(frame);
  }
  static int rate = 10000;
  for (auto _ : state) {
    rate = rate == 10000 ? 9990 : 10000;
    if (!engine->Edit(kGrinderBirths, rate).Ok) return state.SkipWithError("edit refused");
  }
  state.counters["live"] = engine->State()["stats"]["live"].get<double>();
}
BENCHMARK(EditWhilePaused)
    ->Arg(30)
    ->Arg(150)
    ->Arg(300)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& times) {
                          return *std::max_element(times.begin(), times.end());
                        })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

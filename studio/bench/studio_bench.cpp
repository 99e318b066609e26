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
#include "studio/rerun_memory.h"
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

// A scene file of the examples made a 10-second shot at 30 fps of up to 5,000 particles, its
// emitter "sparks" emitting all the time at `births` per second.
std::unique_ptr<apestudio::StudioEngine> OpenLong(const char* file_name, int births) {
  std::ifstream file(std::filesystem::path(APE_SCENE_DIR) / file_name);
  Json scene = Json::parse(file, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (scene.is_discarded()) return nullptr;
  scene["duration"] = 10;
  Json& links = scene["channels"]["sparks"]["links"];
  links["Emitter_Active?"] = 1;
  links["ParticleCount"] = 5000;
  links["Births Per Second"] = births;
  return Open({scene.dump(), std::string("long_") + file_name, "", false});
}

// Paused on frame N: each edit builds the scene afresh, re-simulates frames 1..N-1 and shows N.
// One edit per repetition, so that the median and the worst of 20 are reported.
void EditWhilePaused(benchmark::State& state, const char* file_name, int births) {
  static std::unique_ptr<apestudio::StudioEngine> engine;
  static std::string opened;
  static int frame = 0;
  if (engine == nullptr || opened != file_name || frame != state.range(0)) {
    engine.reset();
    engine = OpenLong(file_name, births);
    if (engine == nullptr) return state.SkipWithError("no OpenGL device or scene");
    opened = file_name;
    frame = static_cast<int>(state.range(0));
    engine->SetPlaying(false);
    engine->Seek(frame);
  }
  const Json path = Json::array({"channels", "sparks", "links", "Births Per Second"});
  static int rate = 0;
  for (auto _ : state) {
    rate = rate == births ? births - 10 : births;
    if (!engine->Edit(path, rate).Ok) return state.SkipWithError("edit refused");
  }
  state.counters["live"] = engine->State()["stats"]["live"].get<double>();
}

// Frames 30, 150 and 300; the median and the worst of 20 edits each.
void AtFramesMedianAndWorst(benchmark::internal::Benchmark* b) {
  b->Arg(30)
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
}

// The fountain's sparks fly, bounce on the floor and die: about 4,200 alive.
BENCHMARK_CAPTURE(EditWhilePaused, Fountain, "fountain.json", 2000)->Apply(AtFramesMedianAndWorst);
// The grinder's sparks at a rate the pool cannot hold (about 4,700 alive): many sparks slide, and
// each frame's 300-odd newborns catch up one logic update more than the one born before them.
BENCHMARK_CAPTURE(EditWhilePaused, Grinder, "grinder_sparks.json", 10000)
    ->Apply(AtFramesMedianAndWorst);

}  // namespace

// As the studio runs: freed memory kept for the next run.
int main(int argc, char** argv) {
  apestudio::KeepFreedMemoryForReruns();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

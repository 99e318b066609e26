// The running effect behind the page: edits and their refusals, undo, live changes while playing,
// scrubbing, saving (the saved file renders what the studio showed) and exporting.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "host/plugin_loader.h"
#include "platform/windows_types.h"
#include "studio/tests/studio_fixture.h"

namespace apestudio {
namespace {

using apescene::Json;
using studiotest::OpenStudio;
using studiotest::TempFolder;
using studiotest::TickUntil;

Json LinkPath(const char* link) {
  return Json::array({"channels", "sparks", "links", link});
}

// The last published frame.
PublishedFrame Latest(StudioEngine& engine) {
  PublishedFrame frame;
  EXPECT_TRUE(engine.WaitFrame(0, std::chrono::milliseconds(0), &frame));
  return frame;
}

Json StatsOf(StudioEngine& engine) {
  return Json::parse(Latest(engine).Stats);
}

// Refused edits, paused (the scene would be built afresh) or playing (the key would be copied
// into the running effect), leave the document, its history and the frame shown as they were.
TEST(StudioEngine, RefusedEditsLeaveTheEffectAsItWas) {
  const TempFolder folder;
  auto engine = OpenStudio(folder, "fountain.json", "null");
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->Seek(5).Ok);
  const Json key = {"channels", "sparks", "links", "Size Envelope", 0};
  const struct {
    const char* What;
    Json Path;
    Json Value;
    const char* Message;  // part of the refusal
  } cases[] = {
      {"a word for a number", LinkPath("Births Per Second"), "lots", "expected a number"},
      {"NaN", LinkPath("Births Per Second"), std::nan(""), "finite"},
      {"a key that is not a number", key, Json::array({"a", 1}), "expected a number"},
      {"a path that leads nowhere",
       {"channels", "sparks", "links", "Size Envelope", 9},
       {1, 1},
       "leads nowhere"},
      {"a picture too large to stream", {"resolution"}, {4000, 4000}, "at most"},
      {"an unknown key", {"channels", "floor", "colour"}, "#FFFFFF", "unknown key"},
  };
  for (const bool playing : {false, true}) {
    engine->SetPlaying(playing);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (playing ? ", playing" : ", paused"));
      const Json before = engine->Document();
      const PublishedFrame shown = Latest(*engine);
      const Outcome outcome = engine->Edit(c.Path, c.Value);
      EXPECT_FALSE(outcome.Ok);
      EXPECT_NE(outcome.Message.find(c.Message), std::string::npos) << outcome.Message;
      // One line, without the place in the text that the page never sees.
      EXPECT_EQ(outcome.Message.find_first_of("\n"), std::string::npos);
      EXPECT_EQ(outcome.Message.find("fountain.json"), std::string::npos) << outcome.Message;
      EXPECT_EQ(engine->Document(), before);
      EXPECT_EQ(engine->State()["undo"], 0);
      EXPECT_EQ(engine->Frame(), 5);
      EXPECT_EQ(Latest(*engine).Serial, shown.Serial) << "a frame was published";
    }
  }
}

// While playing, a change of one link's value (and its undo and redo, by the edit's path kept in
// the history) reaches the running particles on the next frame without re-simulating, which
// would publish a frame of its own; paused, the frame shown is re-simulated with the change.
TEST(StudioEngine, EditsReachTheRunningEffect) {
  const TempFolder folder;
  auto engine = OpenStudio(folder, "fountain.json", "null");
  ASSERT_NE(engine, nullptr);
  engine->SetPlaying(true);
  ASSERT_TRUE(TickUntil(
      *engine, [&] { return engine->Frame() == 30; }, 40));
  const int live_before = StatsOf(*engine)["live"];
  const int births_before = StatsOf(*engine)["births"];
  std::uint64_t shown = Latest(*engine).Serial;
  ASSERT_TRUE(engine->Edit(LinkPath("Births Per Second"), 4500).Ok);
  EXPECT_EQ(Latest(*engine).Serial, shown) << "the edit re-simulated";
  engine->Tick();
  EXPECT_EQ(engine->Frame(), 31);
  EXPECT_GE(StatsOf(*engine)["births"].get<int>(), births_before * 9);
  EXPECT_GT(StatsOf(*engine)["live"].get<int>(), live_before);
  for (const bool undo : {true, false}) {
    shown = Latest(*engine).Serial;
    ASSERT_TRUE((undo ? engine->Undo() : engine->Redo()).Ok);
    EXPECT_EQ(Latest(*engine).Serial, shown) << (undo ? "the undo" : "the redo") << " re-simulated";
    engine->Tick();
    EXPECT_EQ(StatsOf(*engine)["births"].get<int>() < births_before * 2, undo);
  }

  // Scrubbing forward from there shows the document's replay, not the run that took the change.
  engine->SetPlaying(false);
  ASSERT_TRUE(engine->Seek(40).Ok);
  const Json scrubbed = StatsOf(*engine);
  ASSERT_TRUE(engine->Seek(39).Ok);
  ASSERT_TRUE(engine->Seek(40).Ok);
  EXPECT_EQ(StatsOf(*engine)["live"], scrubbed["live"]);
  ASSERT_TRUE(engine->Seek(100000 / 10).Ok);  // beyond the end: the last frame
  EXPECT_EQ(engine->Frame(), 120);
  ASSERT_TRUE(engine->Seek(31).Ok);

  // Paused: frame 31 again, as if the rate had always been 45.
  ASSERT_TRUE(engine->Edit(LinkPath("Births Per Second"), 45).Ok);
  EXPECT_EQ(engine->Frame(), 31);
  EXPECT_LT(StatsOf(*engine)["live"].get<int>(), live_before / 5);
}

// Frames of the saved file, rendered afresh as ape-render does, are the studio's frames.
TEST(StudioEngine, SavedFileRendersTheFramesTheStudioShowed) {
  const TempFolder folder;
  std::string shown, original;
  {
    auto engine = OpenStudio(folder, "fountain.json", "gl");
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->Seek(12).Ok);
    original = Latest(*engine).Jpeg;
    ASSERT_TRUE(engine->Edit(LinkPath("Births Per Second"), 700.5).Ok);
    ASSERT_TRUE(
        engine->Edit({"channels", "sparks", "links", "Green Color Envelope", 1}, {0.5, 20}).Ok);
    ASSERT_TRUE(engine->Edit({"background"}, "#203040").Ok);
    shown = Latest(*engine).Jpeg;
    EXPECT_NE(shown, original);
    EXPECT_FALSE(engine->Save("../escape.json").Ok);
    EXPECT_FALSE(engine->Save("saved.txt").Ok);
    std::filesystem::create_directories(folder.File("folder.json"));
    EXPECT_FALSE(engine->Save("folder.json").Ok);
    EXPECT_FALSE(std::filesystem::exists(folder.File("folder.json.partial")));
    ASSERT_TRUE(engine->Save("saved.json").Ok);
  }
  // The engine and its clock are gone: one test clock at a time.
  TestClock clock;
  PluginLoader loader;
  apescene::SceneSource source;
  std::string error;
  ASSERT_TRUE(apescene::ReadSceneFile(folder.File("saved.json"), &source, &error));
  auto run = SceneRun::Create(source, "gl", loader, clock, &error);
  ASSERT_NE(run, nullptr) << error;
  run->Prime();
  apeplayer::FrameResult frame;
  for (int i = 1; i <= 12; ++i) frame = run->RenderNext();
  ASSERT_TRUE(frame.HasPicture);
  JpegEncoder encoder;
  std::string again;
  ASSERT_TRUE(encoder.Encode(frame.Picture, StudioEngine::kJpegQuality, &again, &error));
  EXPECT_EQ(again, shown);
}

TEST(StudioEngine, ExportWritesFramesSheetAndPreviewThenResumes) {
  const TempFolder folder;
  auto engine = OpenStudio(folder, "fountain.json", "gl");
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->Edit({"duration"}, 0.2).Ok);  // six frames
  ASSERT_TRUE(engine->Seek(4).Ok);
  { std::ofstream(folder.File("a_file")) << "x"; }
  EXPECT_FALSE(engine->StartExport("../out").Ok);
  EXPECT_FALSE(engine->StartExport("a_file").Ok);
  ASSERT_TRUE(engine->StartExport("out").Ok);
  EXPECT_TRUE(engine->Exporting());
  EXPECT_FALSE(engine->Edit(LinkPath("Births Per Second"), 5).Ok) << "edited while exporting";
  ASSERT_TRUE(TickUntil(
      *engine, [&] { return !engine->Exporting(); }, 20));
  const Json progress = engine->ExportProgress();
  EXPECT_EQ(progress["error"], "");
  EXPECT_EQ(progress["done"], 6);
  EXPECT_TRUE(progress["finished"].get<bool>());
  for (const char* file :
       {"frame_0001.png", "frame_0006.png", "contact_sheet.png", "preview.gif", "stats.csv"})
    EXPECT_TRUE(std::filesystem::exists(folder.File(std::string("out/") + file))) << file;
  EXPECT_EQ(engine->Frame(), 4);
  EXPECT_TRUE(engine->Step().Ok);
  EXPECT_EQ(engine->Frame(), 5);
}

// The engine's thread draws the same pictures as the thread that opened it (an OpenGL context
// current on the opening thread once left the engine's thread drawing nothing).
TEST(StudioEngine, ItsOwnThreadDrawsTheSamePictures) {
  const TempFolder folder;
  auto engine = OpenStudio(folder, "fountain.json", "gl");
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->Seek(20).Ok);
  const PublishedFrame opened = Latest(*engine);
  engine->Start();
  PublishedFrame threaded;
  ASSERT_TRUE(engine->WaitFrame(opened.Serial, std::chrono::seconds(60), &threaded));
  EXPECT_EQ(threaded.Jpeg, opened.Jpeg);
  engine->Call([&] { EXPECT_TRUE(engine->Step().Ok); });
  ASSERT_TRUE(engine->WaitFrame(threaded.Serial, std::chrono::seconds(60), &threaded));
  EXPECT_EQ(Json::parse(threaded.Stats)["frame"], 21);
  EXPECT_NE(threaded.Jpeg, opened.Jpeg);
  engine->Stop();
}

TEST(StudioEngine, OpensOnlySceneFilesOfItsFolder) {
  const TempFolder folder;
  auto engine = OpenStudio(folder, "fountain.json", "null");
  ASSERT_NE(engine, nullptr);
  { std::ofstream(folder.File("broken.json")) << "{\"fps\": }"; }
  for (const char* name :
       {"../fountain.json", "/etc/hostname.json", "missing.json", "fountain.txt", "broken.json"})
    EXPECT_FALSE(engine->OpenFile(name).Ok) << name;
  ASSERT_TRUE(engine->Edit(LinkPath("Births Per Second"), 10).Ok);
  ASSERT_TRUE(engine->OpenFile("fountain.json").Ok);
  EXPECT_EQ(engine->Document()["channels"]["sparks"]["links"]["Births Per Second"], 450);
  EXPECT_EQ(engine->State()["undo"], 0);
}

}  // namespace
}  // namespace apestudio

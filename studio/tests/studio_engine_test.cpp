// The running effect behind the page: edits and their refusals, undo, live changes while playing,
// scrubbing, saving (the saved file renders what the studio showed) and exporting.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "host/plugin_loader.h"
#include "platform/windows_types.h"
#include "scene/png_io.h"
#include "scene/procedural_images.h"
#include "studio/tests/studio_fixture.h"

namespace apestudio {
namespace {

using apescene::Json;
using ::testing::HasSubstr;
using ::testing::Not;
using StudioEngineTest = studiotest::StudioTest;

Json LinkPath(const char* link) {
  return Json::array({"channels", "sparks", "links", link});
}

// Refused edits, paused (the scene would be built afresh) or playing (the key would be copied
// into the running effect), leave the document, its history and the frame shown as they were.
TEST_F(StudioEngineTest, RefusedEditsLeaveTheEffectAsItWas) {
  ASSERT_TRUE(Open("null"));
  ASSERT_TRUE(engine_->Seek(5).Ok);
  const Json key = {"channels", "sparks", "links", "Size Envelope", 0};
  const struct {
    const char* What;
    Json Path;
    Json Value;
    const char* Message;  // part of the refusal
  } cases[] = {
      // clang-format off
      {"a word for a number", LinkPath("Births Per Second"), "lots", "expected a number"},
      {"NaN", LinkPath("Births Per Second"), std::nan(""), "finite"},
      {"a key that is not a number", key, Json::array({"a", 1}), "expected a number"},
      {"a path that leads nowhere", {"channels", "sparks", "links", "Size Envelope", 9}, {1, 1}, "leads nowhere"},
      {"a picture too large to stream", {"resolution"}, {4000, 4000}, "at most"},
      {"an unknown key", {"channels", "floor", "colour"}, "#FFFFFF", "unknown key"},
      {"a device as a mesh", {"channels", "m"}, {{"type", "3D ObjectData"}, {"obj", "/dev/zero"}}, "only files inside the scene's folder"},
      // clang-format on
  };
  for (const bool playing : {false, true}) {
    engine_->SetPlaying(playing);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (playing ? ", playing" : ", paused"));
      const Json before = engine_->Document();
      const PublishedFrame shown = Latest();
      const Outcome outcome = engine_->Edit(c.Path, c.Value);
      EXPECT_FALSE(outcome.Ok);
      // One line, without the place in the text that the page never sees.
      EXPECT_THAT(outcome.Message, AllOf(HasSubstr(c.Message), Not(HasSubstr("\n")),
                                         Not(HasSubstr("fountain.json"))));
      EXPECT_EQ(engine_->Document(), before);
      EXPECT_EQ(std::make_tuple(engine_->State()["undo"], engine_->Frame(), Latest().Serial),
                std::make_tuple(0, 5, shown.Serial));
    }
  }
}

// While playing, a change of one link's value (and its undo and redo, by the edit's path kept in
// the history) reaches the running particles on the next frame without re-simulating, which
// would publish a frame of its own; paused, the frame shown is re-simulated with the change.
TEST_F(StudioEngineTest, EditsReachTheRunningEffect) {
  ASSERT_TRUE(Open("null"));
  engine_->SetPlaying(true);
  ASSERT_TRUE(TickUntil([&] { return engine_->Frame() == 30; }, 40));
  const int live_before = Stats()["live"], births_before = Stats()["births"];
  std::uint64_t shown = Latest().Serial;
  ASSERT_TRUE(engine_->Edit(LinkPath("Births Per Second"), 4500).Ok);
  EXPECT_EQ(Latest().Serial, shown) << "the edit re-simulated";
  engine_->Tick();
  EXPECT_EQ(engine_->Frame(), 31);
  EXPECT_GE(Stats()["births"].get<int>(), births_before * 9);
  EXPECT_GT(Stats()["live"].get<int>(), live_before);
  for (const bool undo : {true, false}) {
    shown = Latest().Serial;
    ASSERT_TRUE((undo ? engine_->Undo() : engine_->Redo()).Ok);
    EXPECT_EQ(Latest().Serial, shown) << (undo ? "the undo" : "the redo") << " re-simulated";
    engine_->Tick();
    EXPECT_EQ(Stats()["births"].get<int>() < births_before * 2, undo);
  }

  // Scrubbing forward from there shows the document's replay, not the run that took the change.
  engine_->SetPlaying(false);
  ASSERT_TRUE(engine_->Seek(40).Ok);
  const Json scrubbed = Stats();
  ASSERT_TRUE(engine_->Seek(39).Ok && engine_->Seek(40).Ok);
  EXPECT_EQ(Stats()["live"], scrubbed["live"]);
  ASSERT_TRUE(engine_->Seek(100000 / 10).Ok);  // beyond the end: the last frame
  EXPECT_EQ(engine_->Frame(), 120);
  ASSERT_TRUE(engine_->Seek(31).Ok);

  // Paused: frame 31 again, as if the rate had always been 45.
  ASSERT_TRUE(engine_->Edit(LinkPath("Births Per Second"), 45).Ok);
  EXPECT_EQ(engine_->Frame(), 31);
  EXPECT_LT(Stats()["live"].get<int>(), live_before / 5);
}

// Several edits are one step of the history, made all together or not at all: a rename adds the
// channel under its new name, removes the old one and rewrites the link that names it.
TEST_F(StudioEngineTest, SeveralEditsAreOneStepAllOrNothing) {
  ASSERT_TRUE(Open("null"));
  ASSERT_TRUE(engine_->Seek(10).Ok);
  const Json original = engine_->Document();
  const Json stats = engine_->State()["stats"];
  const auto edit = [](const Json& path, const Json& value) {
    return Json{{"path", path}, {"value", value}};
  };
  const Json add = edit({"channels", "jet"}, original["channels"]["nozzle"]);
  const Json rename = {add, edit({"channels", "nozzle"}, nullptr),
                       edit(LinkPath("Emitter"), "jet")};
  Json crowd = Json::array();
  for (int i = 0; i < 260; ++i)
    crowd.push_back(edit({"channels", "v" + std::to_string(i)}, {{"type", "Value"}}));
  const struct {
    const char* What;
    Json Edits;
    const char* Message;  // part of the refusal
  } refused[] = {
      // clang-format off
      {"a rename that leaves the link", {rename[0], rename[1]}, "\"nozzle\""},
      {"a path that leads nowhere", {add, edit({"channels", "sparks", "links", "Size Envelope", 9}, {1, 1})}, "edit 2 (channels.sparks.links.\"Size Envelope\"[9]): the path leads nowhere"},
      {"a value out of range", {add, edit(LinkPath("Births Per Second"), std::nan(""))}, "edit 2 (channels.sparks.links.\"Births Per Second\"): "},
      {"an edit without a value", {add, {{"path", {"fps"}}}}, "edit 2: an edit needs"},
      {"no edits", Json::array(), "a list of 1 to"},
      {"more channels than the studio holds", crowd, "256"},
      // clang-format on
  };
  for (const auto& c : refused) {
    const Outcome outcome = engine_->Edits(c.Edits);
    EXPECT_FALSE(outcome.Ok) << c.What;
    EXPECT_THAT(outcome.Message, HasSubstr(c.Message)) << c.What;
    EXPECT_EQ(engine_->Document(), original) << c.What;
    EXPECT_EQ(std::make_tuple(engine_->State()["undo"], engine_->Frame()), std::make_tuple(0, 10))
        << c.What;
  }
  ASSERT_TRUE(engine_->Edits(rename).Ok);
  const Json renamed = engine_->Document();
  EXPECT_EQ(std::make_tuple(renamed["channels"].contains("nozzle"), renamed["channels"]["jet"],
                            renamed["channels"]["sparks"]["links"]["Emitter"]),
            std::make_tuple(false, original["channels"]["nozzle"], "jet"));
  // The same effect at the same frame, and one undo step that brings back every part in place.
  EXPECT_EQ(std::make_tuple(engine_->Frame(), engine_->State()["stats"]),
            std::make_tuple(10, stats));
  EXPECT_EQ(engine_->State()["undo"], 1);
  ASSERT_TRUE(engine_->Undo().Ok);
  EXPECT_EQ(engine_->Document().dump(), original.dump());
  ASSERT_TRUE(engine_->Redo().Ok);
  EXPECT_EQ(engine_->Document().dump(), renamed.dump());

  // The shown frame's counts, per emitter too; a rate only while playing.
  const Json live = Stats()["live"], births = Stats()["births"];
  EXPECT_EQ(
      stats,
      Json({{"live", live},
            {"birthsThisFrame", births},
            {"fps", 0.0},
            {"emitters", {{{"channel", "sparks"}, {"live", live}, {"birthsThisFrame", births}}}}}));
  engine_->SetPlaying(true);
  ASSERT_TRUE(TickUntil([&] { return engine_->Frame() == 14; }, 10));
  EXPECT_GT(engine_->State()["stats"]["fps"].get<double>(), 0.0);
}

// A rename changes only the channel's key, where it stands, and every place naming it (a link, a
// list entry, a mesh collider, also inside a channel written inline): the effect is the same, a
// save changes only those names in the file, and undo and redo take it back and forth in one step.
TEST_F(StudioEngineTest, RenamesKeepTheChannelsPlaceAndItsLinks) {
  ASSERT_TRUE(Open("null"));
  const auto read = [&] {
    std::ifstream file(folder_.File("fountain.json"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  std::string text = read();
  text.insert(text.find("\"nozzle\": {"), "// where the sparks start\n    ");
  text.insert(text.find("\"colliders\""),
              R"("links": {"Collision Objects": ["floor", "nozzle"]},
      )");
  text.insert(text.find("{\"shape\": \"plane\""), R"({"shape": "mesh", "mesh": "nozzle"}, )");
  text.insert(text.find("\"spark\": {"), R"("jet": {"type": "AdvancedParticleEmitter", "links": {
      "Emitter": "nozzle", "ParticleCount": 50, "MultiCollisionManager": {
        "type": "MultiCollisionManager", "colliders": [{"shape": "mesh", "mesh": "nozzle"}]}}},
    )");
  std::ofstream(folder_.File("fountain.json"), std::ios::binary) << text;
  ASSERT_TRUE(engine_->OpenFile("fountain.json", /*discard=*/true).Ok);
  ASSERT_TRUE(engine_->Seek(10).Ok);
  const Json before = engine_->Document();
  const Json stats = engine_->State()["stats"];
  const auto renamed = [](std::string from_text) {
    for (std::size_t at = 0; (at = from_text.find("\"nozzle\"", at)) != std::string::npos;)
      from_text.replace(at, 8, "\"jet nozzle\"");
    return from_text;
  };

  const struct {
    const char* From;
    std::string To;
    const char* Message;  // part of the refusal
  } refused[] = {
      {"nozzle", "floor", "a channel named \"floor\" exists already"},
      {"nozzle", "", "needs a name"},
      {"nozzle", "camera.eye", "reserved for the camera's eye"},
      {"nozzle", std::string(201, 'n'), "at most 200 bytes"},
      {"nozzle", "nozzle", "named \"nozzle\" already"},
      {"nozle", "pipe", "no channel named \"nozle\""},
  };
  for (const auto& c : refused) {
    std::size_t links = 9;
    const Outcome outcome = engine_->RenameChannel(c.From, c.To, &links);
    EXPECT_FALSE(outcome.Ok) << c.Message;
    EXPECT_THAT(outcome.Message, HasSubstr(c.Message));
    EXPECT_EQ(std::make_tuple(links, engine_->State()["undo"], engine_->Document() == before),
              std::make_tuple(0u, 0, true))
        << c.Message;
  }

  std::size_t links = 0;
  ASSERT_TRUE(engine_->RenameChannel("nozzle", "jet nozzle", &links).Ok);
  EXPECT_EQ(links, 5u);
  const std::string after = engine_->Document().dump();
  EXPECT_EQ(after, renamed(before.dump()));
  EXPECT_EQ(std::make_tuple(engine_->Frame(), engine_->State()["stats"], engine_->State()["undo"]),
            std::make_tuple(10, stats, 1));
  ASSERT_TRUE(engine_->Save("").Ok);
  EXPECT_EQ(read(), renamed(text));
  ASSERT_TRUE(engine_->Undo().Ok);
  EXPECT_EQ(engine_->Document().dump(), before.dump());
  ASSERT_TRUE(engine_->Redo().Ok);
  EXPECT_EQ(engine_->Document().dump(), after);
}

// A frame reached by simulating the frames before it without drawing them is the frame played
// through, drawn every frame: with a second emitter born on the first one's particles, and after
// every particle died unseen (the emitter cannot tell the vertices those frames left: the run is
// made again, drawing them).
TEST_F(StudioEngineTest, FramesReachedUndrawnAreTheFramesPlayed) {
  const Json embers = Json::parse(R"({"type": "AdvancedParticleEmitter", "links": {
      "Emitter": "sparks", "Emitter_Active?": 1, "ParticleCount": 400,
      "Logic Updates Per Second": 60, "Births Per Second": 300, "Lifespan_Min": 0.5,
      "Lifespan_Max": 1, "InitialForce_Strength": 0.01, "LookAt": "camera.eye",
      "Size Envelope": [[0, 0.05], [1, 0.02]], "Red Color Envelope": [[0, 90], [1, 255]],
      "Green Color Envelope": [[0, 255], [1, 90]], "Blue Color Envelope": [[0, 255], [1, 90]]}})");
  const struct {
    const char* Name;
    Json Path;
    Json Value;
    int Frame;
    std::size_t Emitters;  // in the scene
    bool LastAlive;        // whether the last emitter has particles then
  } cases[] = {
      {"embers on the sparks", {"channels", "embers"}, embers, 40, 2, true},
      {"every life ended", LinkPath("Births Per Second"),
       Json::parse(R"({"keys": [[0, 450], [0.3, 0]], "interpolation": "hold"})"), 110, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(Open("gl"));
    ASSERT_TRUE(engine_->Edit(c.Path, c.Value).Ok);
    ASSERT_TRUE(engine_->Seek(c.Frame).Ok);
    const PublishedFrame reached = Latest();
    const Json counts = engine_->State()["stats"]["emitters"];
    ASSERT_EQ(counts.size(), c.Emitters);
    EXPECT_EQ(counts.back()["live"].get<int>() > 0, c.LastAlive);
    ASSERT_TRUE(engine_->Restart().Ok);
    while (engine_->Frame() < c.Frame) ASSERT_TRUE(engine_->Step().Ok);
    EXPECT_EQ(engine_->State()["stats"]["emitters"], counts);
    const auto counted = [](const std::string& stats) {
      Json json = Json::parse(stats);
      json.erase("channelMs");  // times
      return json;
    };
    EXPECT_EQ(counted(Latest().Stats), counted(reached.Stats));
    EXPECT_EQ(Latest().Jpeg, reached.Jpeg);
  }
}

// Frames of the saved file, rendered afresh as ape-render does, are the studio's frames.
TEST_F(StudioEngineTest, SavedFileRendersTheFramesTheStudioShowed) {
  ASSERT_TRUE(Open("gl"));
  ASSERT_TRUE(engine_->Seek(12).Ok);
  const std::string original = Latest().Jpeg;
  ASSERT_TRUE(engine_->Edit(LinkPath("Births Per Second"), 700.5).Ok);
  ASSERT_TRUE(
      engine_->Edit({"channels", "sparks", "links", "Green Color Envelope", 1}, {0.5, 20}).Ok);
  ASSERT_TRUE(engine_->Edit({"background"}, "#203040").Ok);
  const std::string shown = Latest().Jpeg;
  EXPECT_NE(shown, original);
  std::filesystem::create_directories(folder_.File("folder.json"));
  for (const char* refused : {"../escape.json", "saved.txt", "folder.json"})
    EXPECT_FALSE(engine_->Save(refused).Ok) << refused;
  ASSERT_TRUE(engine_->Save("saved.json").Ok);
  engine_.reset();  // and its clock: one test clock at a time
  TestClock clock;
  PluginLoader loader;
  apescene::SceneSource source;
  std::string error;
  ASSERT_TRUE(apescene::ReadSceneFile(folder_.File("saved.json"), &source, &error));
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

// An export writes only into a new or empty folder; edits made meanwhile wait and are made after.
TEST_F(StudioEngineTest, ExportWritesFramesSheetAndPreviewThenResumes) {
  ASSERT_TRUE(Open("gl"));
  ASSERT_TRUE(engine_->Edit({"duration"}, 0.2).Ok);  // six frames
  ASSERT_TRUE(engine_->Seek(4).Ok);
  std::ofstream(folder_.File("a_file")) << "x";
  std::filesystem::create_directory(folder_.File("taken"));
  std::ofstream(folder_.File("taken/frame_9999.png")) << "the user's";
  EXPECT_FALSE(engine_->StartExport("../out").Ok);
  EXPECT_FALSE(engine_->StartExport("a_file").Ok);
  const Outcome taken = engine_->StartExport("taken");
  EXPECT_EQ(std::make_pair(taken.Ok, taken.Suggestion),
            std::make_pair(false, std::string("taken_2")));
  EXPECT_TRUE(std::filesystem::exists(folder_.File("taken/frame_9999.png")));
  EXPECT_FALSE(engine_->StartExport("out", false, "avi").Ok);
  ASSERT_TRUE(engine_->SetView({4, 4, 4}, {0, 0, 0}).Ok);
  ASSERT_TRUE(engine_->StartExport("out", /*from_view=*/true, "mp4").Ok);
  EXPECT_TRUE(engine_->Exporting());
  EXPECT_TRUE(engine_->Edit(LinkPath("Births Per Second"), 5).Queued);
  EXPECT_TRUE(engine_->Edit(LinkPath("Emitter"), "nozzle2").Queued);  // refused once made
  EXPECT_FALSE(engine_->Edit(LinkPath("Births Per Second"), std::nan("")).Ok);
  ASSERT_TRUE(TickUntil([&] { return !engine_->Exporting(); }, 20));
  const Json progress = engine_->ExportProgress();
  EXPECT_EQ(progress["error"], "");
  EXPECT_EQ(progress["done"], 6);
  EXPECT_TRUE(progress["finished"].get<bool>());
  for (const char* file : {"frame_0001.png", "frame_0006.png", "contact_sheet.png", "preview.gif",
                           "stats.csv", "video.mp4"})
    EXPECT_TRUE(std::filesystem::exists(folder_.File(std::string("out/") + file))) << file;
  EXPECT_EQ(engine_->Document()["channels"]["sparks"]["links"]["Births Per Second"], 5);
  ASSERT_EQ(progress["refusedEdits"].size(), 1u);
  EXPECT_EQ(progress["refusedEdits"][0]["path"], LinkPath("Emitter"));
  EXPECT_EQ(engine_->Frame(), 4);
  EXPECT_TRUE(engine_->Step().Ok);
  EXPECT_EQ(engine_->Frame(), 5);
}

// Only regular scene files of the folder open, refused at once otherwise; unsaved changes are
// kept unless the user discards them, and the scene opens with its own camera.
TEST_F(StudioEngineTest, OpensOnlySceneFilesOfItsFolder) {
  ASSERT_TRUE(Open("null"));
  std::ofstream(folder_.File("broken.json")) << "{\"fps\": }";
  ASSERT_EQ(mkfifo(folder_.File("pipe.json").c_str(), 0600), 0);
  std::ofstream{folder_.File("huge.json")};
  std::filesystem::resize_file(folder_.File("huge.json"), std::uintmax_t{2} << 30);
  for (const char* name : {"../fountain.json", "/etc/hostname.json", "missing.json", "fountain.txt",
                           "broken.json", "pipe.json", "huge.json"})
    EXPECT_FALSE(engine_->OpenFile(name).Ok) << name;
  const Json file_view = engine_->State()["view"];
  ASSERT_TRUE(engine_->SetView({5, 5, 5}, {0, 0, 0}).Ok);
  ASSERT_TRUE(engine_->Edit(LinkPath("Births Per Second"), 10).Ok);
  const Outcome asked = engine_->OpenFile("fountain.json");
  EXPECT_EQ(std::make_pair(asked.Ok, asked.Confirm), std::make_pair(false, std::string("discard")));
  EXPECT_EQ(engine_->Document()["channels"]["sparks"]["links"]["Births Per Second"], 10);
  ASSERT_TRUE(engine_->OpenFile("fountain.json", /*discard=*/true).Ok);
  EXPECT_EQ(engine_->Document()["channels"]["sparks"]["links"]["Births Per Second"], 450);
  EXPECT_EQ(engine_->State()["undo"], 0);
  EXPECT_EQ(engine_->State()["view"], file_view);
}

// The folder's scenes and pictures are listed; a picture is previewed only when it is a built-in
// one or a regular PNG file inside the folder; a new scene starts from a template, unsaved, under
// a free name, asking first when changes would be lost.
TEST_F(StudioEngineTest, NewScenesStartFromTemplatesAndPicturesAreOnlyTheFolders) {
  ASSERT_TRUE(Open("null"));
  const scenetest::TempFolder outside;
  apescene::Image image;
  ASSERT_TRUE(apescene::MakeProceduralImage("dot", 8, &image));
  std::string error;
  for (const std::string& png : {folder_.File("wood.png"), outside.File("secret.png")})
    ASSERT_TRUE(apescene::WritePng(png, image, true, &error)) << error;
  std::filesystem::create_symlink(outside.File("secret.png"), folder_.File("link.png"));
  std::ofstream(folder_.File("fake.png")) << "not a picture";
  ASSERT_EQ(mkfifo(folder_.File("pipe.png").c_str(), 0600), 0);
  std::filesystem::create_directory(folder_.File("dir.json"));
  std::ofstream(folder_.File("b.json")) << "{}";
  EXPECT_EQ(engine_->Scenes(), Json::parse(R"({"scenes": ["b.json", "fountain.json"],
                                              "current": "fountain.json"})"));
  EXPECT_EQ(engine_->Textures()["files"], Json::parse(R"(["fake.png", "link.png", "wood.png"])"));
  EXPECT_THAT(engine_->Textures()["builtin"].get<std::vector<std::string>>(),
              ::testing::Contains("spark"));
  const struct {
    const char* Name;
    const char* Refusal;  // empty: shown
  } pictures[] = {
      {"spark", ""},
      {"wood.png", ""},
      {"fake.png", "not a PNG picture"},
      {"pipe.png", "not a regular file"},
      {"link.png", "leads out of the scene's folder"},
      {"../secret.png", "are not allowed"},
      {"fountain.json", "a built-in one or a PNG file"},
  };
  for (const auto& picture : pictures) {
    std::string png;
    error.clear();
    const bool shown = engine_->TexturePreview(picture.Name, &png, &error);
    EXPECT_EQ(shown, *picture.Refusal == '\0') << picture.Name << ": " << error;
    if (shown) {
      EXPECT_EQ(png.substr(1, 3), "PNG") << picture.Name;
    } else {
      EXPECT_THAT(error, HasSubstr(picture.Refusal)) << picture.Name;
      EXPECT_EQ(png, "") << picture.Name;
    }
  }

  const Json templates = engine_->Templates()["templates"];
  std::vector<std::string> names;
  for (const Json& t : templates) names.push_back(t["name"]);
  EXPECT_EQ(names.front(), "empty");
  EXPECT_THAT(names, ::testing::Contains("fountain"));
  EXPECT_THAT(names, Not(::testing::Contains("torus_emitter"))) << "it names an OBJ file";
  ASSERT_TRUE(engine_->Edit(LinkPath("Births Per Second"), 10).Ok);
  const Outcome asked = engine_->NewScene("rain");
  EXPECT_EQ(std::make_pair(asked.Ok, asked.Confirm), std::make_pair(false, std::string("discard")));
  EXPECT_FALSE(engine_->NewScene("../fountain", true).Ok);
  EXPECT_EQ(engine_->Document()["channels"]["sparks"]["links"]["Births Per Second"], 10);
  std::ofstream(folder_.File("new_effect.json")) << "{}";
  ASSERT_TRUE(engine_->NewScene("empty", true).Ok);
  const Json state = engine_->State();
  EXPECT_EQ(std::make_tuple(state["saveName"], state["unsaved"], state["undo"]),
            std::make_tuple("new_effect_2.json", true, 0));
  EXPECT_EQ(engine_->Document()["channels"], Json::object());
  EXPECT_FALSE(engine_->NewScene("fountain").Ok) << "a new scene is unsaved";
  ASSERT_TRUE(engine_->Save("").Ok);
  EXPECT_FALSE(engine_->Unsaved());
  EXPECT_TRUE(std::filesystem::exists(folder_.File("new_effect_2.json")));
}

// "Use this view": the viewport's view becomes the scene's camera, in one undo step.
TEST_F(StudioEngineTest, TheViewBecomesTheScenesCamera) {
  ASSERT_TRUE(Open("null"));
  EXPECT_FALSE(engine_->CameraFromView().Ok) << "no view of its own";
  const Json camera = engine_->Document()["camera"];
  ASSERT_TRUE(engine_->SetView({1.23456f, 2, 3}, {0, 1, 0}).Ok);
  ASSERT_TRUE(engine_->CameraFromView().Ok);
  EXPECT_EQ(engine_->Document()["camera"]["eye"], Json::parse("[1.2346, 2, 3]"));
  EXPECT_EQ(engine_->Document()["camera"]["target"], Json::parse("[0, 1, 0]"));
  EXPECT_EQ(engine_->State()["view"]["eye"][0].get<double>(), 1.2346f);
  EXPECT_EQ(engine_->State()["undo"], 1);
  ASSERT_TRUE(engine_->Undo().Ok);
  EXPECT_EQ(engine_->Document()["camera"], camera);
}

// Saving changes only the text of what was edited, replaces the file without writing through any
// name, asks before replacing a file it did not open, and keeps what it replaces as a backup.
TEST_F(StudioEngineTest, SavesKeepTheUsersFiles) {
  ASSERT_TRUE(Open("null"));
  const auto read = [&](const std::string& name) {
    std::ifstream file(name[0] == '/' ? name : folder_.File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  std::string original = read("fountain.json");
  original.insert(original.find("\"ParticleCount\""), "// the pool\n        ");
  std::ofstream(folder_.File("fountain.json"), std::ios::binary) << original;
  ASSERT_TRUE(engine_->OpenFile("fountain.json").Ok);
  const scenetest::TempFolder outside;
  std::ofstream(outside.File("precious.txt")) << "precious";
  for (const char* link : {"fountain.json.partial", "fountain.json.tmp", ".fountain.json.tmp"})
    std::filesystem::create_symlink(outside.File("precious.txt"), folder_.File(link));
  std::ofstream(folder_.File("fountain.json.bak")) << "the user's own backup";

  ASSERT_TRUE(engine_->Save("").Ok);
  EXPECT_EQ(read("fountain.json"), original) << "a save without edits changed the file";
  EXPECT_EQ(read("fountain.json.2.bak"), original);
  ASSERT_TRUE(engine_->Edit(LinkPath("Births Per Second"), 600).Ok);
  ASSERT_TRUE(engine_->Save("").Ok);
  std::string edited = original;
  edited.replace(edited.find("450"), 3, "600");
  EXPECT_EQ(read("fountain.json"), edited);
  EXPECT_FALSE(std::filesystem::is_symlink(folder_.File("fountain.json")));
  EXPECT_EQ(read(outside.File("precious.txt")), "precious");
  EXPECT_EQ(read("fountain.json.bak"), "the user's own backup");
  EXPECT_FALSE(std::filesystem::exists(folder_.File("fountain.json.3.bak")));

  std::ofstream(folder_.File("other.json")) << "{}";
  const Outcome asked = engine_->Save("other.json");
  EXPECT_EQ(std::make_pair(asked.Ok, asked.Confirm),
            std::make_pair(false, std::string("overwrite")));
  EXPECT_EQ(read("other.json"), "{}");
  ASSERT_TRUE(engine_->Save("other.json", /*overwrite=*/true).Ok);
  EXPECT_EQ(read("other.json"), edited);
  EXPECT_EQ(read("other.json.bak"), "{}");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 8)
      << "a temporary file was left";
}

}  // namespace
}  // namespace apestudio

// Edits of the scene document, its history, and writing it back as a scene file.
#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "scene/scene_writer.h"
#include "studio/scene_document.h"
#include "studio/scene_text.h"

namespace apestudio {
namespace {

using apescene::Json;
using ::testing::HasSubstr;

const Json kScene =
    Json::parse(R"({"fps": 30, "channels": {"fx": {"type": "AdvancedParticleEmitter",
    "links": {"Births Per Second": 450, "Size Envelope": [[0, 1], [1, 0]]}}}})");

TEST(SceneDocument, EditsReplaceAddAppendAndRemove) {
  // clang-format off
  const std::tuple<const char*, Json, Json> cases[] = {  // path, value, then there (null: nothing)
      {R"(["channels", "fx", "links", "Births Per Second"])", 600, 600},              // replace a link
      {R"(["channels", "fx", "links", "Lifespan_Max"])", 2.5, 2.5},                   // add a link
      {R"(["channels", "dot", "type"])", "Texture", "Texture"},                       // add a channel
      {R"(["channels", "fx", "links", "Size Envelope", 1])", {1, 0.5}, {1, 0.5}},     // replace a key
      {R"(["channels", "fx", "links", "Size Envelope", 2])", {2, 0}, {2, 0}},         // append a key
      {R"(["fps"])", 60, 60},
      {R"(["channels", "fx", "links", "Births Per Second"])", nullptr, nullptr},      // remove a link
      {R"(["channels", "fx", "links", "Size Envelope", 0])", nullptr, {1, 0}},        // the next key moves up
  };
  // clang-format on
  for (const auto& [path, value, there] : cases) {
    const SceneDocument document(kScene);
    Json result;
    std::string error;
    ASSERT_TRUE(document.WithEdit(Json::parse(path), value, &result, &error)) << path << error;
    std::string pointer;
    for (const Json& step : Json::parse(path))
      pointer += "/" + (step.is_string() ? step.get<std::string>() : step.dump());
    const Json::json_pointer at(pointer);
    EXPECT_EQ(result.contains(at) ? result.at(at) : Json(), there) << path;
    EXPECT_EQ(document.Root(), kScene) << path << ": the document itself changed";
  }
}

TEST(SceneDocument, PathsThatLeadNowhereAreRefused) {
  const Json paths[] = {
      Json::array(),
      "channels",
      Json::array({"channels", -1}),
      Json::array({"channels", 1.5}),
      Json::array({"fps", "x"}),                                        // through a number
      Json::array({"channels", "fx", "links", "Size Envelope", 5}),     // past the end
      Json::array({"channels", "fx", "links", "Size Envelope", "a"}),   // a key into a list
      Json::array({"channels", "fx", "links", "Size Envelope", 9, 0}),  // beyond, deeper
      Json::array({std::string(201, 'k')}),
      Json::parse(
          R"(["a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q"])"),
  };
  for (const Json& path : paths) {
    const SceneDocument document(kScene);
    Json result = "untouched";
    std::string error;
    EXPECT_FALSE(document.WithEdit(path, 1, &result, &error)) << path.dump();
    EXPECT_FALSE(error.empty()) << path.dump();
    EXPECT_EQ(result, "untouched") << path.dump();
  }
}

// The history walks back and forth, each step with the path of the edit it undoes or redoes,
// and restores what an edit added or removed in its place among its neighbours.
TEST(SceneDocument, UndoAndRedoWalkTheHistory) {
  SceneDocument document(Json::parse(R"({"v": 0, "w": [1, 2]})"));
  Json root, path;
  EXPECT_FALSE(document.UndoPreview(&root, &path));
  EXPECT_FALSE(document.Undo());
  const Json kStates[] = {Json::parse(R"({"v": 1, "w": [1, 2]})"),      // replaced
                          Json::parse(R"({"w": [1, 2]})"),              // removed
                          Json::parse(R"({"w": [1, 2], "v": 3})"),      // added at the end
                          Json::parse(R"({"w": [1, 2, 4], "v": 3})")};  // appended
  const Json kPaths[] = {{"v"}, {"v"}, {"v"}, {"w", 2}};
  for (int i = 0; i < 4; ++i) document.Commit(kStates[i], kPaths[i]);
  for (int i = 3; i >= 0; --i) {
    ASSERT_TRUE(document.UndoPreview(&root, &path));
    EXPECT_EQ(path, kPaths[i]);
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Root().dump(),
              (i ? kStates[i - 1] : Json::parse(R"({"v": 0, "w": [1, 2]})")).dump());
    EXPECT_EQ(root, document.Root());
  }
  ASSERT_TRUE(document.RedoPreview(&root, &path) && document.Redo());
  EXPECT_EQ(path, kPaths[0]);
  EXPECT_EQ(document.Root(), kStates[0]);
  // A new edit drops what could have been redone.
  document.Commit(Json::object({{"v", 9}}), Json::array({"v"}));
  EXPECT_FALSE(document.Redo());
  EXPECT_EQ(document.UndoDepth(), 2u);
  for (std::size_t i = 1; i <= SceneDocument::kHistoryLimit + 5; ++i)
    document.Commit(Json::object({{"v", i}}), Json::array({"v"}));
  EXPECT_EQ(document.UndoDepth(), SceneDocument::kHistoryLimit);
}

// Large edits keep only as much history as its memory bound holds, dropping the oldest first.
TEST(SceneDocument, HistoryIsBoundedByItsMemory) {
  SceneDocument document(Json::object({{"description", ""}}));
  const std::size_t edits = 100;
  for (std::size_t i = 0; i < edits; ++i)
    document.Commit(Json::object({{"description", std::string(1 << 20, char('a' + i % 26))}}),
                    Json::array({"description"}));
  EXPECT_LE(document.HistoryBytes(), SceneDocument::kHistoryBytes);
  EXPECT_GT(document.UndoDepth(), 10u);
  EXPECT_LT(document.UndoDepth(), edits);
  while (document.Undo()) continue;  // back to the oldest kept: a megabyte of its own letter
  EXPECT_EQ(document.Root()["description"].get<std::string>()[0],
            char('a' + (edits - 1 - document.RedoDepth()) % 26));
}

// A save rewrites only what changed: each row's edit changes the text by its replacements only.
TEST(SceneText, SavesChangeOnlyTheEditedText) {
  const std::string text = R"(// a test scene
{
  "fps": 30,  // frames a second
  "camera": {"eye": [0, 1, -5], "fov": 45},
  "channels": {
    "fx": {
      "type": "AdvancedParticleEmitter",
      "links": {
        "Births Per Second": 450,  // busy
        "Lifespan_Max": 2.5e0,
        "Size Envelope": [[0, 1], [1, 0]]
      }
    }
  }
}
)";
  const Json links = {"channels", "fx", "links"};
  const auto at = [&](std::initializer_list<Json> more) {
    Json path = links;
    for (const Json& step : more) path.push_back(step);
    return path;
  };
  struct Case {
    const char* What;
    Json Path, Value;
    std::vector<std::pair<std::string, std::string>> Replaced;  // old text, new text
  };
  // clang-format off
  const Case cases[] = {
      {"a number", {"fps"}, 60, {{"30,", "60,"}}},
      {"inside a line", {"camera", "fov"}, 50, {{"45}", "50}"}}},
      {"a key of a list", at({"Size Envelope", 1}), {1, 0.5}, {{"[1, 0]]", "[1, 0.5]]"}}},
      {"a member with its comment", at({"Births Per Second"}), nullptr, {{"        \"Births Per Second\": 450,  // busy\n", ""}}},
      {"the last member", at({"Size Envelope"}), nullptr, {{"2.5e0,\n        \"Size Envelope\": [[0, 1], [1, 0]]\n", "2.5e0\n"}}},
      {"a new member on its own line", at({"Emitter_Active?"}), 1, {{"[1, 0]]\n", "[1, 0]],\n        \"Emitter_Active?\": 1\n"}}},
      {"a new member in a line", {"camera", "up"}, {0, 1, 0}, {{"45}", "45, \"up\": [0, 1, 0]}"}}},
  };
  // clang-format on
  const Json before = Json::parse(text, nullptr, true, /*ignore_comments=*/true);
  std::string patched;
  ASSERT_TRUE(PatchSceneText(text, before, before, &patched));
  EXPECT_EQ(patched, text) << "a save without edits";
  for (const Case& c : cases) {
    Json after;
    std::string error;
    ASSERT_TRUE(SceneDocument(before).WithEdit(c.Path, c.Value, &after, &error)) << c.What;
    std::string expected = text;
    for (const auto& [old_text, new_text] : c.Replaced)
      expected.replace(expected.find(old_text), old_text.size(), new_text);
    ASSERT_TRUE(PatchSceneText(text, before, after, &patched)) << c.What;
    EXPECT_EQ(patched, expected) << c.What;
  }
}

// Every example scene reads back from what the writer makes as the same document, keys in their
// order and every number with its bits.
TEST(SceneWriter, ExampleScenesReadBackTheSame) {
  int scenes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(APE_SCENE_DIR)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream file(entry.path());
    const Json root = Json::parse(file, nullptr, true, /*ignore_comments=*/true);
    const std::string written = apescene::WriteSceneText(root);
    EXPECT_EQ(Json::parse(written).dump(), root.dump()) << entry.path();
    // Laid out as people write scenes: short lists on one line.
    EXPECT_THAT(written, HasSubstr("\"resolution\": [" + root["resolution"][0].dump() + ", "));
    ++scenes;
  }
  EXPECT_GE(scenes, 5);

  // Numbers that have no short decimal form keep every bit.
  const double awkward[] = {0.1 + 0.2, 1.0 / 3.0, 0.11f, -2.8e-3f, 1e-300, 123456789.123456789};
  for (const double number : awkward) {
    const double read =
        Json::parse(apescene::WriteSceneText(Json::object({{"x", number}})))["x"].get<double>();
    EXPECT_EQ(std::memcmp(&read, &number, sizeof read), 0) << number;
  }
}

}  // namespace
}  // namespace apestudio

// Every kind of fault in a scene file gives one message naming the file, the line and the place
// in the document.
#include <gtest/gtest.h>

#include <fstream>

#include "scene/tests/scene_test_host.h"

namespace scenetest {
namespace {

// One scene document and the single error it must produce; a case whose text loads instead is
// reported as "(loaded)", so it fails against any Message.
struct ErrorCase {
  const char* Name;
  std::string Text;
  std::string Message;  // after the file's name; DIR stands for the scene's folder
};

// A document whose "description" holds `levels` arrays, each inside the next, e.g. Nested(2) gives
// {"description": [[]]}; with the enclosing object the nesting is levels + 1 deep, so Nested(200)
// is 201 levels and Nested(100000) is far past 256.
std::string Nested(int levels) {
  return "{\"description\": " + std::string(levels, '[') + std::string(levels, ']') + "}";
}

// Ends four expected messages: two use it as is (no rate link, a rate of 0), and two, whose rate
// is keyed, follow it with ", not animated".
const std::string kNeedsRate =
    "a per-second value needs the emitter's \"Logic Updates Per Second\" as a number above 0 "
    "among its links";
// The closing alternative offered when an attractor's or smoke settings' per-second value has no
// single emitter rate to convert with, either because no emitter links it or because emitters of
// 30 and 60 steps a second share it.
const std::string kOrPerStep =
    "or write the value per logic step (divided by the emitter's \"Logic Updates Per Second\", "
    "squared for a force)";

// Each case is loaded on its own through the same host and folder, and the whole error string must
// match, so a change to any message's wording, key path or line number fails the named case. Line
// numbers count the document's own line breaks, including those inside comments, and the key path
// quotes names with spaces, dots or control characters, e.g. links."Bounce Rate", while plain
// names and indices stay bare, e.g. links.54.
TEST(SceneErrors, EachFaultGivesItsExactMessage) {
  // clang-format off
  const ErrorCase cases[] = {
      {"SyntaxErrorGivesLineAndColumn", "{\n  \"fps\": 30,,\n}",
       ":2:13: syntax error while parsing object key - unexpected ','; expected string literal"},
      {"CommentsStillCountLines", "{\n// a comment\n/* a block\ncomment */ \"fps\": \"fast\"}",
       ":4: fps: expected a number, got a string"},
      {"UnknownLinkSuggestsTheNearOne", WithEmitterLinks("{\n\"Births per second\": 10}"),
       ":2: channels.fx.links.\"Births per second\": unknown link name for AdvancedParticleEmitter "
       "(did you mean \"Births Per Second\"?); ape-render --list-links AdvancedParticleEmitter lists them all"},
      {"LinkIndexOutOfRange", WithEmitterLinks(R"({"54": 1})"),
       ":1: channels.fx.links.54: no link at index 54 (AdvancedParticleEmitter has links 0 to 53)"},
      {"UnknownChannelName", WithEmitterLinks(R"({"Emitter": "nozle"})", R"("nozzle": {"type": "3D ObjectData", "shape": "disc"})"),
       ":1: channels.fx.links.Emitter: no channel is named \"nozle\" (did you mean \"nozzle\"?)"},
      {"ChannelOfTheWrongType", WithEmitterLinks(R"({"Emitter": "tex"})", R"("tex": {"type": "Texture", "image": "dot", "size": 4})"),
       ":1: channels.fx.links.Emitter: channel \"tex\" (Texture) cannot be linked here: the link takes 3D ObjectData channels"},
      {"UnknownChannelType", WithChannel(R"({"type": "Emiter"})"),
       ":1: channels.thing.type: unknown channel type \"Emiter\"; did you mean \"AdvancedParticleEmitter\"? (known: "
       "Value, Value Vector, Matrix, Texture, DX8 Device, AdvancedParticleEmitter, 3D ObjectData, EnvelopeStorage, "
       "MultiCollisionManager, AdvPE_Attractor, AdvPE_SmokeSettings)"},
      {"MissingType", "{\"channels\": {\n\"thing\": {\"value\": 1}}}", ":2: channels.thing: missing key \"type\""},
      {"UnknownKey", WithChannel("{\"type\": \"Value\",\n \"valeu\": 1}"),
       ":2: channels.thing.valeu: unknown key (expected one of: type, value)"},
      {"DuplicateKey", WithEmitterLinks("{\"Bounce Rate\": 1,\n\"Bounce Rate\": 0}"),
       ":2: channels.fx.links.\"Bounce Rate\": this key is given twice in the same object"},
      {"DurationAndFrames", "{\"duration\": 2, \"frames\": 10}", ":1: frames: give either \"duration\" or \"frames\", not both"},
      {"NoFramesPerSecond", "{\"fps\": 0}", ":1: fps: expected frames per second from above 0 to 1000, got 0"},
      {"FractionalFrames", "{\"frames\": 2.5}", ":1: frames: expected a whole number from 1 to 1000000, got 2.5"},
      {"ResolutionTooLarge", "{\"resolution\": [640, 9000]}", ":1: resolution[1]: expected a whole number from 1 to 8192, got 9000"},
      {"BadColourText", "{\"background\": \"#12345\"}",
       ":1: background: expected a colour, [r, g, b], [r, g, b, a] from 0 to 1, or \"#RRGGBB\", got \"#12345\""},
      {"KeyTimesMustIncrease", WithChannel(R"({"type": "Value", "value": {"keys": [[1, 0], [1, 5]]}})"),
       ":1: channels.thing.value.keys[1][0]: key times must increase, got 1 after 1"},
      {"CameraTargetOnEye", R"({"camera": {"eye": [1, 2, 3], "target": [1, 2, 3]}})",
       ":1: camera.target: the camera's target lies on its eye"},
      {"ReservedName", WithEmitterLinks("{}", R"("camera.eye": {"type": "Value"})"),
       ":1: channels.\"camera.eye\": the name \"camera.eye\" is reserved for the camera's eye position"},
      {"NameWithANul", WithEmitterLinks("{}", R"("a\u0000b": {"type": "Value"})"),
       ":1: channels.\"a\\x00b\": a channel name cannot hold control characters (line breaks, tabs, NUL)"},
      {"UnknownImage", WithChannel(R"({"type": "Texture", "image": "star"})"),
       ":1: channels.thing.image: unknown built-in image \"star\" (known: dot, spark, ring, puff, streak)"},
      {"ShapeParameterOfAnotherShape", WithChannel(R"({"type": "3D ObjectData", "shape": "box", "radius": 1})"),
       ":1: channels.thing.radius: does not apply to a box"},
      {"NumberTooLargeForAFloat", WithChannel(R"({"type": "Value", "value": 1e300})"),
       ":1: channels.thing.value: expected a number, got one too large for a float"},
      // Refused without exhausting the stack; 200 levels are within the limit.
      {"DeepNesting", Nested(100000), ": the document nests deeper than 256 levels"},
      {"NestingWithinTheLimit", Nested(200), ":1: description: expected a string, got an array of 1"},
      // Per-second values: only where the emitter's logic rate converts them.
      {"PerSecondWhereTheUnitIsSquared", WithEmitterLinks(R"({"Logic Updates Per Second": 60, "GlobalForce": {"per_second": [0, 1, 0]}})"),
       ":1: channels.fx.links.GlobalForce: this link's unit is units per logic step per logic step "
       "(added to the velocity each step): write {\"per_second_squared\": ...}"},
      {"PerSecondWithoutALogicRate", WithEmitterLinks(R"({"GlobalForce": {"per_second_squared": [0, -9.8, 0]}})"),
       ":1: channels.fx.links.GlobalForce: " + kNeedsRate},
      {"PerSecondWithAZeroLogicRate", WithEmitterLinks(R"({"Logic Updates Per Second": 0, "InitialForce_Strength": {"per_second": 1}})"),
       ":1: channels.fx.links.InitialForce_Strength: " + kNeedsRate},
      {"PerSecondWithAnAnimatedLogicRate",
       WithEmitterLinks("{\"Logic Updates Per Second\": {\"keys\": [[0, 30], [1, 60]]},\n\"InitialForce_Strength\": {\"per_second\": 1}}"),
       ":2: channels.fx.links.InitialForce_Strength: " + kNeedsRate + ", not animated"},
      {"PerSecondOfALinkWithoutASteppedUnit", WithEmitterLinks(R"({"Logic Updates Per Second": 60, "Lifespan_Min": {"per_second": 1}})"),
       ":1: channels.fx.links.Lifespan_Min: this link's unit is seconds, not per logic step: write the value itself "
       "(docs/links.md lists the units)"},
      // Attractor and smoke settings take the rate of the emitters that use them.
      {"PerSecondOfAnAttractorNoEmitterUses", WithChannel(R"({"type": "AdvPE_Attractor", "links": {"Strength": {"per_second_squared": 1}}})"),
       ":1: channels.thing.links.Strength: a per-second value needs the logic rate of the emitter that uses this "
       "AdvPE_Attractor, but no emitter links it: link it from an emitter, " + kOrPerStep},
      {"PerSecondSharedByEmittersOfTwoRates", WithEmitterLinks(R"({"Logic Updates Per Second": 60, "SmokeSettings": "s"})",
       R"("s": {"type": "AdvPE_SmokeSettings", "links": {"Repulsion Envelope": {"per_second_squared": [[0, 1], [1, 0]]}}},
          "fx0": {"type": "AdvancedParticleEmitter", "links": {"5": 30, "SmokeSettings": "s"}})"),
       ":1: channels.s.links.\"Repulsion Envelope\": emitters \"fx0\" (30 logic steps a second) and \"fx\" (60 logic steps "
       "a second) both use this AdvPE_SmokeSettings, so no one per-step value fits both: give each emitter its own, " + kOrPerStep},
      {"PerSecondOfAnAttractorWhoseEmitterRateIsAnimated",
       WithEmitterLinks(R"({"Logic Updates Per Second": {"keys": [[0, 30], [1, 60]]}, "Attractors": {"strength": {"per_second_squared": 1}}})"),
       ":1: channels.fx.links.Attractors.strength: " + kNeedsRate + ", not animated (emitter \"fx\" uses this AdvPE_Attractor)"},
      {"PerSecondSettingOfTheWrongForm", WithChannel(R"({"type": "AdvPE_Attractor", "vortex_strength": {"per_second": 1}})"),
       ":1: channels.thing.vortex_strength: this setting's unit is units per logic step per logic step (added to the "
       "velocity each step): write {\"per_second_squared\": ...}"},
      {"PerSecondBeyondAFloat",
       WithEmitterLinks("{\"Logic Updates Per Second\": 1e-30,\n\"GlobalForce\": {\"per_second_squared\": [0, 1e30, 0]}}"),
       ":2: channels.fx.links.GlobalForce.per_second_squared: per logic step this value is beyond the range of a float"},
      // Names given by their words rather than their spelling.
      {"LinkByItsWords", WithEmitterLinks(R"({"Multiplicative Size Offset Max": 2})"),
       ":1: channels.fx.links.\"Multiplicative Size Offset Max\": unknown link name for AdvancedParticleEmitter (did you "
       "mean \"Mulitplicative Size Offset Max (a multiplier between 1 and this is generated)\"?); ape-render --list-links "
       "AdvancedParticleEmitter lists them all"},
      {"SuggestionOfTheLinksTypeOnly", WithEmitterLinks(R"({"Attractors": ["swirl"]})",
       R"("swirm": {"type": "3D ObjectData", "shape": "disc"}, "twirl": {"type": "AdvPE_Attractor"})"),
       ":1: channels.fx.links.Attractors[0]: no channel is named \"swirl\" (did you mean \"twirl\"?)"},
      {"ChannelByItsWords", WithEmitterLinks(R"({"Particle Texture": "glow"})", R"("glow dot": {"type": "Texture", "image": "dot"})"),
       ":1: channels.fx.links.\"Particle Texture\": no channel is named \"glow\" (did you mean \"glow dot\"?)"},
      {"BuiltInImageAsAChannel", WithEmitterLinks(R"({"Particle Texture": "spark"})"),
       ":1: channels.fx.links.\"Particle Texture\": no channel is named \"spark\"; \"spark\" is a built-in image: make a "
       "Texture channel of it, e.g. \"spark\": {\"type\": \"Texture\", \"image\": \"spark\"}, or write {\"image\": \"spark\"} here"},
      {"SiblingLinkByItsWords", WithChannel(R"({"type": "AdvPE_SmokeSettings", "links": {"Strength Envelope": [[0, 1]]}})"),
       ":1: channels.thing.links.\"Strength Envelope\": unknown link name for AdvPE_SmokeSettings (did you mean "
       "\"Force Strength Envelope\"?); ape-render --list-links AdvPE_SmokeSettings lists them all"},
      // Files the scene refers to, read relative to the scene's folder.
      {"MissingPng", WithChannel(R"({"type": "Texture", "file": "missing.png"})"),
       ":1: channels.thing.file: cannot read PNG file \"DIR/missing.png\": No such file or directory"},
      {"ObjWithoutTriangles", WithChannel(R"({"type": "3D ObjectData", "obj": "empty.obj"})"),
       ":1: channels.thing.obj: OBJ file \"DIR/empty.obj\" holds no triangles"},
      {"ObjIndexOutOfRange", WithChannel(R"({"type": "3D ObjectData", "obj": "bad.obj"})"),
       ":1: channels.thing.obj: OBJ file \"DIR/bad.obj\" refers to a vertex, normal or texture coordinate it does not have"},
  };
  // clang-format on
  TestHost host;
  // The base folder for the relative file names; missing.png is never written there, so its read
  // fails with the system's "No such file or directory".
  TempFolder folder;
  // A vertex but no face line, so the OBJ holds no triangles.
  std::ofstream(folder.File("empty.obj")) << "# nothing\nv 0 0 0\n";
  // The face's corners are vertex//normal pairs, and the third names normal 7 while the file has
  // only one normal, giving the out-of-range reference.
  std::ofstream(folder.File("bad.obj"))
      << "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//7\n";
  // Each loaded scene is dropped at once, so no case depends on an earlier one.
  for (const ErrorCase& c : cases) {
    // Messages hold only what follows the file's name, because TestHost::Load names every source
    // "test.json"; DeepNesting's starts with ": " since its message has no line.
    std::string message = "test.json" + c.Message;
    // Only the first "DIR/" is looked for, and three characters are replaced so its slash stays:
    // e.g. "DIR/empty.obj" becomes folder.Path() + "/empty.obj".
    if (const std::size_t dir = message.find("DIR/"); dir != std::string::npos)
      message.replace(dir, 3, folder.Path());
    std::string error;
    // A scene that loads when it should not yields "(loaded)" rather than an empty error, so the
    // mismatch shows what happened.
    const bool loaded = host.Load(c.Text, &error, folder.Path()) != nullptr;
    // All cases share one test, so the case name tells which one failed; an EXPECT failure does
    // not stop the remaining cases.
    EXPECT_EQ(loaded ? "(loaded)" : error, message) << c.Name;
  }
}

// Files read from disk are named by the path given, not "test.json", both when the path is missing
// and when it is a folder.
TEST(SceneErrors, SceneFilesAreNamed) {
  TestHost host;
  TempFolder folder;
  std::string error;
  // The system's reason follows the message in brackets.
  EXPECT_EQ(apescene::LoadSceneFile("/nonexistent/scene.json", host.Loader, &error), nullptr);
  EXPECT_EQ(error,
            "/nonexistent/scene.json: cannot open the scene file (No such file or directory)");
  // The fresh temporary folder exists, so opening fails for being a folder rather than for being
  // absent.
  EXPECT_EQ(apescene::LoadSceneFile(folder.Path(), host.Loader, &error), nullptr);
  EXPECT_EQ(error, folder.Path() + ": cannot open the scene file (it is a folder)");
}

}  // namespace
}  // namespace scenetest

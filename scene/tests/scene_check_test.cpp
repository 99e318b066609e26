// The scene check: each likely mistake gives its one warning at the right place, a scene
// without mistakes (and every example scene) gives none.
#include <gtest/gtest.h>

#include <filesystem>

#include "scene/json_values.h"
#include "scene/scene_check.h"
#include "scene/tests/scene_test_host.h"

namespace scenetest {
namespace {

// An emitter that is fine as it is; each case below spoils it in one way.
const char* const kSoundLinks = R"({
  "Emitter": {"shape": "disc", "radius": 0.1}, "Emitter_Active?": 1, "ParticleCount": 200,
  "Logic Updates Per Second": 60, "Births Per Second": 50, "Lifespan_Min": 1, "Lifespan_Max": 2,
  "InitialForce_Strength": 0.05, "GlobalForce": [0, -0.0027, 0], "LookAt": "camera.eye",
  "Size Envelope": [[0, 0.1], [1, 0.05]], "Use Vertex Alpha Fading?": 1,
  "Vertex Alpha Envelope": [[0, 255], [1, 0]], "Red Color Envelope": [[0, 255], [1, 255]],
  "Green Color Envelope": [[0, 200], [1, 100]], "Blue Color Envelope": [[0, 100], [1, 50]]
})";

// The sound emitter's links with `links` (a JSON object) put in, replaced, or taken out by null,
// on top of a floor to collide with.
std::string OnFloor(const std::string& links) {
  // Puts an upward-facing plane at the origin into a MultiCollisionManager link, then the given
  // links after a comma. With no links the patch holds only the collider.
  return R"({"MultiCollisionManager": {"colliders": [{"shape": "plane", "point": [0, 0, 0],
             "normal": [0, 1, 0]}]})" +
         (links.empty() ? "" : ", " + links) + "}";
}

// One case: a name for the trace, how the links differ from the sound emitter, the warnings
// expected, and any channels added beside it.
struct CheckCase {
  const char* Name;
  std::string Links;     // a merge patch of the sound links: put in, replaced, or out by null
  std::string Warnings;  // exactly these, in order, each "<path after channels.>: <excerpt>\n"
  // Channel definitions placed beside fx. This is empty for most cases.
  const char* ExtraChannels = "";
};

// The numbers in these cases follow from the sound emitter's 60 logic steps a second. A force of
// -9.8 per step is 9.8 × 60 × 60 = 35280 units/s^2. A strength of 5 per step is 300 units/s, and
// 0.5 per step is 30. A spin of 6 per step is 6 × 60 / 2π ≈ 57.2958 turns a second. At 50 births a
// second, the longest 2 s life fills about 100 records.
TEST(SceneCheck, EachMistakeGivesExactlyItsWarnings) {
  // clang-format off
  const CheckCase cases[] = {
      {"Sound", "{}", ""},
      {"AnimatedActivityCanBeYes", R"({"Emitter_Active?": {"keys": [[0, 0], [1, 1]], "interpolation": "hold"}})", ""},
      {"NoColourEnvelopes", R"({"Red Color Envelope": null, "Green Color Envelope": null, "Blue Color Envelope": null})",
       "fx: every particle is black\n"},
      {"ColourEnvelopeInZeroToOne", R"({"Red Color Envelope": [[0, 1], [1, 0.5]]})", "fx.links.\"Red Color Envelope\": run 0..255\n"},
      {"AlphaEnvelopeInZeroToOne", R"({"Vertex Alpha Envelope": [[0, 1], [1, 0]]})", "fx.links.\"Vertex Alpha Envelope\": run 0..255\n"},
      {"NoEmitterMesh", R"({"Emitter": null})", "fx: no \"Emitter\" link\n"},
      {"LifespanMinAboveMax", R"({"Lifespan_Min": 3, "Lifespan_Max": 1})", "fx.links.Lifespan_Min: 3 s is above \"Lifespan_Max\" (1 s)\n"},
      {"NegativeLifespans", R"({"Lifespan_Min": -2, "Lifespan_Max": -1})", "fx.links.Lifespan_Min: 0 s or less\n"},
      {"NegativeMinimumLifespan", R"({"Lifespan_Min": -1, "Lifespan_Max": 2})", "fx.links.Lifespan_Min: negative\n"},
      {"NoLifespans", R"({"Lifespan_Min": null, "Lifespan_Max": null})", "fx: dies in its first logic step\n"},
      {"NoLogicSteps", R"({"Logic Updates Per Second": 0})", "fx.links.\"Logic Updates Per Second\": frozen\n"},
      {"SimulationLinkMissing", R"({"Births Per Second": null})", "fx: \"Births Per Second\" not linked\n"},
      {"AlwaysPaused", R"({"Simulation Scaler": 0})", "fx.links.\"Simulation Scaler\": paused for the whole shot\n"},
      {"ScalerAboveItsRange", R"({"Simulation Scaler": 5})", "fx.links.\"Simulation Scaler\": runs at 1\n"},
      {"NeverActive", R"({"Emitter_Active?": 0})", "fx.links.\"Emitter_Active?\": never\n"},
      {"NoPool", R"({"ParticleCount": null})", "fx: the pool is empty\n"},
      {"PoolFarLargerThanBirthsFill", R"({"ParticleCount": 1000000})",
       "fx.links.ParticleCount: births fill at most about 100 (50 a second for 2 s\n"},
      {"MoreBirthsAFrameThanAllowed", R"({"Births Per Second": 40000, "ParticleCount": 100000})",
       "fx.links.\"Births Per Second\": 1001 births\n"},
      {"AttachRateWithoutCollisionManager", R"({"Attach Rate": 0.5, "Attached Lifespan": 1})",
       "fx.links.\"Attach Rate\": without a \"MultiCollisionManager\"\nfx.links.\"Attached Lifespan\": no particle ever attaches\n"},
      {"CollisionManagerWithoutRates", OnFloor(""), "fx.links.MultiCollisionManager: pass through\n"},
      {"RateAboveOne", OnFloor(R"("Bounce Rate": 50)"), "fx.links.\"Bounce Rate\": 50 acts as 1\n"},
      {"StuckParticlesNeverEnd", OnFloor(R"("Attach Rate": 1)"), "fx.links.\"Attach Rate\": never end\n"},
      {"SlidingWithoutSlidingSizeEnvelope", OnFloor(R"("Attach Rate": 1, "Attached_SlideRate": 1)"),
       "fx.links.Attached_SlideRate: about 1.1 world units against 0.1 in flight\n"},
      {"SlidingWithItsEnvelope",
       OnFloor(R"("Attach Rate": 1, "Attached_SlideRate": 1, "Sliding Size Offset Envelope": [[0, -1], [1, -1]])"), ""},
      {"SmokeWithoutSettings", R"({"Smoke?": 1})", "fx.links.\"Smoke?\": SmokeSettings\n"},
      {"SmokeSettingsWithoutSmoke", R"({"SmokeSettings": {"links": {"Drag": 0.9}}})", "fx.links.SmokeSettings: not on\n"},
      {"SmokeForcesWithoutStrength", R"({"Smoke?": 1, "SmokeSettings": {"links": {"Repulsion Envelope": [[0, 0.001], [1, 0]]}}})",
       "fx.links.SmokeSettings: multiplied by 0\n"},
      {"AlphaEnvelopeWithoutFading", R"({"Use Vertex Alpha Fading?": null})", "fx.links.\"Vertex Alpha Envelope\": does nothing\n"},
      {"FadingWithoutAlphaEnvelope", R"({"Vertex Alpha Envelope": null})", "fx.links.\"Use Vertex Alpha Fading?\": invisible\n"},
      {"TextureWithoutFading",
       R"({"Use Vertex Alpha Fading?": null, "Vertex Alpha Envelope": null, "Particle Texture": {"image": "dot"}})",
       "fx.links.\"Particle Texture\": opaque squares\n"},
      {"NoSizeEnvelope", R"({"Size Envelope": null})", "fx: 1 world unit wide\n"},
      {"NoLookAt", R"({"LookAt": null})", "fx: camera.eye\n"},
      {"GravityPerSecondWrittenPerStep", R"({"GlobalForce": [0, -9.8, 0]})", "fx.links.GlobalForce: 35280 units/s^2\n"},
      {"SpeedPerSecondWrittenPerStep", R"({"InitialForce_Strength": 5})", "fx.links.InitialForce_Strength: 300 units/s\n"},
      {"SpinWithOneSpeed", R"({"SpinSpeed_Min": 0.1})", "fx.links.SpinSpeed_Min: both\n"},
      {"EnvelopeKeysInSeconds", R"({"Size Envelope": [[0, 0.1], [5, 0.05]]})", "fx.links.\"Size Envelope\": keys reach x = 5\n"},
      {"EnvelopeKeysOutOfOrder", R"({"Size Envelope": [[1, 0.05], [0, 0.1]]})", "fx.links.\"Size Envelope\"[1]: comes after x = 1\n"},
      {"EnvelopeKeyRepeated", R"({"Size Envelope": [[0, 0.1], [0, 0.1], [1, 0.05]]})", "fx.links.\"Size Envelope\"[1]: given twice\n"},
      {"EnvelopeJumpIsFine", R"({"Size Envelope": [[0, 0.1], [0.5, 0.1], [0.5, 0.05]]})", ""},
      {"ThreeKeysAtOneX", R"({"Size Envelope": [[0, 0.1], [0, 0.2], [0, 0.3], [1, 0]]})", "fx.links.\"Size Envelope\"[1]: never read\n"},
      {"ChannelLinkedNowhere", "{}", "glow: linked nowhere\n", R"("glow": {"type": "Texture", "image": "dot"})"},
      {"NegativeSizeEnvelope", R"({"Size Envelope": [[0, -0.1], [1, -0.05]]})", "fx.links.\"Size Envelope\": none is seen\n"},
      {"SizeEnvelopeDippingBelowZero", R"({"Size Envelope": [[0, 0.1], [1, -0.1]]})", "fx.links.\"Size Envelope\": below 0 at some ages\n"},
      {"ParticleCountNotWhole", R"({"ParticleCount": 2.5})", "fx.links.ParticleCount: 2.5 is cut to its whole part\n"},
      {"ParticleCountZero", R"({"ParticleCount": 0})", "fx.links.ParticleCount: a pool of 1 record\n"},
      {"SpinOnPointSprites", R"({"Hardware Particles?": 1, "SpinSpeed_Min": 0.01, "SpinSpeed_Max": 0.02})",
       "fx.links.SpinSpeed_Min: point sprites never spin\n"},
      {"SpinPerSecondWrittenPerStep", R"({"SpinSpeed_Min": 3, "SpinSpeed_Max": 6})", "fx.links.SpinSpeed_Max: 57.2958 turns a second\n"},
      // 30 units/s: out of the default camera's view, 3.4 units away, within 4 frames of a 2 s life.
      {"SpeedModeratelyTooFast", R"({"InitialForce_Strength": 0.5})", "fx.links.InitialForce_Strength: 30 units/s, so particles cross\n"},
      {"MeshEmitterMovedByItsTransform", R"({"Emitter": {"shape": "disc", "radius": 0.1, "transform": {"translation": [0, 2, 0]}}})",
       "fx.links.Emitter: {\"translation\": [0, 2, 0]}\n"},
      {"MeshEmitterTurnedByItsTransform", R"({"Emitter": {"shape": "disc", "radius": 0.1, "transform": {"rotation": [90, 0, 0]}}})",
       "fx.links.Emitter: turns or scales it\n"},
      {"BurstInOneFrame", R"({"Births Per Second": 30000, "ParticleCount": 1000,
                             "Emitter_Active?": {"keys": [[0, 1], [0.05, 0]], "interpolation": "hold"}})",
       "fx.links.\"Births Per Second\": a burst: about 1000 particles are born in the frame at 0.0333333 s\n"},
      {"WholePoolBornAtOnce", R"({"Births Per Second": 6000})", "fx.links.\"Births Per Second\": a burst: about 200 particles\n"},
      // Particles rise from 1 unit up and fall onto a floor turned upside down.
      {"MeshColliderFacingAway", R"({"Emitter Motion": {"translation": [0, 1, 0]}, "MultiCollisionManager": "floor", "Bounce Rate": 1})",
       "floor.colliders[0].mesh: reach its back first\n",
       R"("floor": {"type": "MultiCollisionManager", "colliders": [{"shape": "mesh", "mesh": {"shape": "quad", "size": [6, 6],
                                                                   "transform": {"rotation": [180, 0, 0]}}}]})"},
      {"MeshColliderFacingThem", R"({"Emitter Motion": {"translation": [0, 1, 0]}, "MultiCollisionManager": "floor", "Bounce Rate": 1})", "",
       R"("floor": {"type": "MultiCollisionManager", "colliders": [{"shape": "mesh", "mesh": {"shape": "quad", "size": [6, 6]}}]})"},
      {"PlaneColliderFacingAway", R"({"Emitter Motion": {"translation": [0, 1, 0]}, "MultiCollisionManager": "floor", "Bounce Rate": 1})",
       "floor: a plane with normal [0, -1, 0]: particles of \"fx\" reach its back first\n",
       R"("floor": {"type": "MultiCollisionManager", "colliders": [{"shape": "plane", "point": [0, 0, 0], "normal": [0, -1, 0]}]})"},
  };
  // clang-format on
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from the sound links and applies its patch by JSON merge patch rules. A key
    // set to null is removed, other keys are added or replaced, and nested objects are merged.
    apescene::Json links = apescene::Json::parse(kSoundLinks);
    links.merge_patch(apescene::Json::parse(c.Links));
    TestHost host;
    std::string error;
    // The links are dumped indented over several lines, and every warning is then required to
    // carry a line above 0.
    const auto scene = host.Load(WithEmitterLinks(links.dump(2), c.ExtraChannels), &error);
    ASSERT_NE(scene, nullptr) << error;
    // expected is used up one line per warning, while all gathers the formatted warnings for the
    // failure messages.
    std::string all, expected = c.Warnings;
    for (const apescene::SceneWarning& w : scene->Warnings) {
      all += FormatWarning("test.json", w) + "\n";
      EXPECT_GT(w.Line, 0) << all;
      // Each warning takes the next expected line: its path, and the excerpt in its message.
      const std::size_t end = expected.find('\n'), colon = expected.find(": ");
      // Once expected is used up, both finds return npos and colon < end fails, which reports an
      // extra warning. A line without ": " fails the same way.
      ASSERT_LT(colon, end) << "more warnings than expected:\n" << all;
      // Expected paths leave out the "channels." prefix, as in fx.links.Lifespan_Min.
      EXPECT_EQ(w.Path.Text(), "channels." + expected.substr(0, colon)) << all;
      // The message need only contain the excerpt, the text after the first ": " up to the
      // newline. For "fx: the pool is empty" the excerpt is "the pool is empty".
      EXPECT_NE(w.Message.find(expected.substr(colon + 2, end - colon - 2)), std::string::npos)
          << all;
      // Drops the matched line and its newline, so the next warning meets the next expected line.
      expected.erase(0, end + 1);
    }
    // Anything left over means fewer warnings came than were expected.
    EXPECT_EQ(expected, "") << "warnings missing:\n" << all;
    // The check gives the same again when called on the loaded scene.
    EXPECT_EQ(apescene::CheckScene(*scene).size(), scene->Warnings.size());
  }
}

// A warning about the whole scene has neither line nor path (a located one's form is in the
// ape-render --check test).
TEST(SceneCheck, SceneWideWarningHasNoPlace) {
  TestHost host;
  std::string error;
  // A scene whose channels object is empty, split over two lines, still loads. It gives the single
  // scene-wide warning that there is no emitter.
  const auto scene = host.Load("{\"channels\": {\n}}", &error);
  ASSERT_NE(scene, nullptr) << error;
  ASSERT_EQ(scene->Warnings.size(), 1u);
  EXPECT_EQ(FormatWarning("test.json", scene->Warnings[0]),
            "test.json: warning: the scene has no \"AdvancedParticleEmitter\" channel: no "
            "particle will be drawn");
}

// The scenes of the docs' pictures load too; those that show a mistake warn about it.
TEST(SceneCheck, EveryExampleSceneLoadsWithoutWarnings) {
  int scenes = 0;
  // Both folders in the source tree are scanned, and only .json files count as scenes.
  for (const char* folder : {"/scenes", "/docs/images/scenes"}) {
    for (const auto& entry :
         std::filesystem::directory_iterator(APE_SOURCE_DIR + std::string(folder))) {
      if (entry.path().extension() != ".json") continue;
      ++scenes;
      TestHost host;
      std::string error;
      // Each scene is loaded from its own file with a fresh host, so its SourceName is the file
      // path that the failure text is formatted with.
      const auto scene = apescene::LoadSceneFile(entry.path().string(), host.Loader, &error);
      ASSERT_NE(scene, nullptr) << error;
      const std::string name = entry.path().stem();
      // burst_spread and collider_faces show a mistake on purpose, so each must give exactly one
      // warning and every other scene none. On failure the first warning is printed.
      EXPECT_EQ(scene->Warnings.size(),
                name == "burst_spread" || name == "collider_faces" ? 1u : 0u)
          << (scene->Warnings.empty() ? "" : FormatWarning(scene->SourceName, scene->Warnings[0]));
    }
  }
  // At least 12 scenes must be found, so an emptied or moved folder cannot pass with nothing
  // checked.
  EXPECT_GE(scenes, 12);
}

}  // namespace
}  // namespace scenetest

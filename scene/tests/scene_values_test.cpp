// Every kind of value a scene can give, and what it becomes in the host graph.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "channels/attractor/attractor.h"
#include "channels/collision/multi_collision_manager.h"
#include "channels/envelope/envelope_storage.h"
#include "channels/object_data/object_data_channel.h"
#include "emitter/advanced_particle_emitter.h"
#include "emitter/link_table.h"
#include "host/link_channels.h"
#include "scene/png_io.h"
#include "scene/tests/scene_test_host.h"

namespace scenetest {
namespace {

// A channel's kind and value as text, numbers rounded to 1e-7 (so a turn's -4e-8 reads 0).
std::string Describe(Qen_Channel* channel) {
  std::ostringstream text;
  // Rounding to steps of 1e-7 and adding 0.0 turns a rounded -0 into 0, so a tiny negative prints
  // "0", not "-0".
  auto put = [&](float v) { text << ' ' << std::round(v * 1e7) / 1e7 + 0.0; };
  // An unlinked link, e.g. one given null, reads "none".
  if (channel == nullptr) return "none";
  // The casts are tried in turn, and the first kind that matches names the text.
  if (auto* value = dynamic_cast<Qen_ValueChannel*>(channel)) {
    text << "value";
    put(value->GetValue());
  } else if (auto* vector = dynamic_cast<Qen_ValueVectorChannel*>(channel)) {
    text << "vector";
    for (float v : {vector->GetVector().x, vector->GetVector().y, vector->GetVector().z}) put(v);
  } else if (auto* matrix = dynamic_cast<Qen_MatrixChannel*>(channel)) {
    text << "matrix";
    // Printed row by row, so a translation lands in the 13th to 15th numbers, e.g. "... 0 5 0 1"
    // for translation [0, 5, 0].
    const D3DXMATRIX m = matrix->GetMatrix();
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column) put(m.m[row][column]);
  } else if (auto* envelope = dynamic_cast<Tev_EnvelopeStorage*>(channel)) {
    // Loaded keys are final: the scene prepares each envelope's lookups once.
    const bool prepared = envelope->GetSampler().GetLookup() != EnvelopeSampler::Lookup::General;
    // A smooth envelope still reads "envelope" after loading, as the SmoothEnvelope case expects.
    text << (prepared ? "prepared envelope" : "envelope");
    // Two sample points, e.g. keys [0, 0] and [1, 10] blended linearly read 2.5 and 5.
    for (float x : {0.25f, 0.5f}) put(envelope->GetEnvelopeValue(x));
  } else {
    text << "other";
  }
  return text.str();
}

// Each test gets its own host; each Load replaces scene_, so a test may load several scenes in
// turn.
class SceneValueTest : public ::testing::Test {
 protected:
  // Loads `text` into scene_; false, with the loader's message added as a failure, when it fails.
  bool Load(const std::string& text, const std::string& base_directory = "") {
    std::string error;
    scene_ = host_.Load(text, &error, base_directory);
    // EXPECT rather than ASSERT lets the loader's message be printed and the bool be returned, so
    // callers choose whether to ASSERT on it.
    EXPECT_NE(scene_, nullptr) << error;
    return scene_ != nullptr;
  }
  Tev_AdvancedParticleEmitter* Emitter() {
    // Unchecked cast: every scene built by WithEmitterLinks names its emitter "fx".
    return static_cast<Tev_AdvancedParticleEmitter*>(scene_->Find("fx"));
  }
  template <typename T>
  T* Named(const char* name) {
    // Unchecked too: the caller must name a channel whose type is T.
    return static_cast<T*>(scene_->Find(name));
  }

  // Declared before scene_, so the scene is destroyed first, while the host that loaded it still
  // lives.
  TestHost host_;
  std::unique_ptr<apescene::Scene> scene_;
};

struct ValueCase {
  const char* Name;
  std::string Links;                 // the emitter's links
  int Link;                          // the one looked at
  std::string Expected;              // the link at each of the times, joined by "; "
  std::vector<double> Seconds = {};  // animated to each of these in turn; none: as loaded
};

// Expected numbers trace the loader's rules: PerSecondSquared gives -9.8 / 60² = -0.0027222 per
// step squared; PerSecondRateByIndex takes link "5" as the rate, 6 / 50 = 0.12;
// PerSecondRateFromANamedChannel reads "rate" (40), 10 / 40 = 0.25; PerSecondAnimated at 1 s is 2
// / 100 = 0.02; Linear at 2.5 s lies midway between 100 at 1 and 300 at 3, giving 250, and at 9
// holds its last key, 0.
TEST_F(SceneValueTest, EveryKindOfValueBecomesTheRightChannel) {
  // clang-format off
  const ValueCase cases[] = {
      {"Number", R"({"Births Per Second": 250.5})", kLinkBirthsPerSecond, "value 250.5"},
      // Link 6 is "Births Per Second": the later of the two entries stands.
      {"LaterEntryStands", R"({"Births Per Second": 250.5, "6": 1})", kLinkBirthsPerSecond, "value 1"},
      {"Null", R"({"Maximum Speed": null})", kLinkMaximumSpeed, "none"},
      {"ThreeVector", R"({"GlobalForce": [0.5, -2, 3]})", kLinkGlobalForce, "vector 0.5 -2 3"},
      {"MatrixRowByRow", R"({"Emitter Motion": [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 15, 16]]})",
       kLinkEmitterMotion, "matrix 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"},
      {"ScaleThenTranslate", R"({"Emitter Motion": {"scale": [2, 1, 1], "translation": [0, 5, 0]}})", kLinkEmitterMotion,
       "matrix 2 0 0 0 0 1 0 0 0 0 1 0 0 5 0 1"},
      {"RotationAboutY", R"({"Emitter Motion": {"rotation": [0, 90, 0]}})", kLinkEmitterMotion, "matrix 0 0 -1 0 0 1 0 0 1 0 0 0 0 0 0 1"},
      {"YawIsAboutY", R"({"Emitter Motion": {"rotation": {"yaw": 90}}})", kLinkEmitterMotion, "matrix 0 0 -1 0 0 1 0 0 1 0 0 0 0 0 0 1"},
      {"RotationAboutXTurnsUpToMinusZ", R"({"Emitter Motion": {"rotation": [-90, 0, 0]}})", kLinkEmitterMotion,
       "matrix 1 0 0 0 0 0 -1 0 0 1 0 0 0 0 0 1"},
      {"XThenY", R"({"Emitter Motion": {"rotation": [90, 90, 0]}})", kLinkEmitterMotion, "matrix 0 0 -1 0 1 0 0 0 0 -1 0 0 0 0 0 1"},
      // Keys sorted by x; "step" holds until the next key, and the first key's mode governs its span.
      {"EnvelopeList", R"({"Size Envelope": [[1, 10], [0, 0]]})", kLinkSizeEnvelope, "prepared envelope 2.5 5"},
      {"EnvelopeObject", R"({"Green Color Envelope": {"keys": [[0, 0], [1, 100, "linear"]], "interpolation": "step"}})",
       kLinkGreenColorEnvelope, "prepared envelope 0 0"},
      // Smooth spans are sampled key by key, prepared or not.
      {"SmoothEnvelope", R"({"Sliding Size Offset Envelope": {"keys": [[0, 0], [1, 8]], "interpolation": "smooth"}})",
       kLinkSlidingSizeOffsetEnvelope, "envelope 1.25 4"},
      // Per-second values, converted with the emitter's logic rate (per step, or per step squared
      // for accelerations), at every key when animated.
      {"PerSecondSquared", R"({"Logic Updates Per Second": 60, "GlobalForce": {"per_second_squared": [0, -9.8, 0]}})",
       kLinkGlobalForce, "vector 0 -0.0027222 0"},
      {"PerSecondRateGivenLater", R"({"InitialForce_Strength": {"per_second": 3}, "Logic Updates Per Second": 60})",
       kLinkInitialForceStrength, "value 0.05"},
      {"PerSecondRateByIndex", R"({"5": 50, "SpinSpeed_Max": {"per_second": 6}})", kLinkSpinSpeedMax, "value 0.12"},
      {"PerSecondRateFromANamedChannel", R"({"Logic Updates Per Second": "rate", "Maximum Speed": {"per_second": 10}})",
       kLinkMaximumSpeed, "value 0.25"},
      {"PerSecondVector", R"({"Logic Updates Per Second": 60, "InitialForce_Override": {"per_second": [0, 6, 0]}})",
       kLinkInitialForceOverride, "vector 0 0.1 0"},
      {"PerSecondAnimated", R"({"Logic Updates Per Second": 100, "InitialForce_Strength": {"per_second": {"keys": [[0, 1], [2, 3]]}}})",
       kLinkInitialForceStrength, "value 0.02; value 0.03", {1, 2}},
      // Animated values blend linearly and hold their ends.
      {"Linear", R"({"Births Per Second": {"keys": [[1, 100], [3, 300], [4, 0]]}})", kLinkBirthsPerSecond,
       "value 100; value 100; value 250; value 150; value 0; value 0", {0, 1, 2.5, 3.5, 4, 9}},
      {"Held", R"({"Emitter_Active?": {"keys": [[0, 1], [1, 0], [2, 1]], "interpolation": "hold"}})", kLinkEmitterActive,
       "value 1; value 0; value 0; value 1", {0.999, 1, 1.9, 2}},
      {"Vector", R"({"GlobalForce": {"keys": [[0, [0, 0, 0]], [2, [2, -4, 6]]]}})", kLinkGlobalForce, "vector 0.5 -1 1.5", {0.5}},
      {"NamedChannel", R"({"ParticleCount": "count"})", kLinkParticleCount, "value 15", {0.5}},
      // Half way: a quarter turn (a blend of the two matrices would squash) and half the translation.
      {"Transform", R"({"Emitter Motion": {"keys": [[0, {"rotation": [0, 0, 0], "translation": [0, 0, 0]}],
                                                   [1, {"rotation": [0, 180, 0], "translation": [4, 0, 0]}]]}})",
       kLinkEmitterMotion, "matrix 0 0 -1 0 0 1 0 0 1 0 0 0 2 0 0 1", {0.5}},
  };
  // clang-format on
  const std::string named = R"("count": {"type": "Value", "value": {"keys": [[0, 10], [1, 20]]}},
                               "rate": {"type": "Value", "value": 40})";
  // Every case reloads the whole scene, always with the channels "count" and "rate" beside the
  // emitter, so cases share no state.
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(Load(WithEmitterLinks(c.Links, named)));
    // Without times the link is described once as loaded; with times, only after each Animate, so
    // Expected holds one entry per time.
    std::string seen = c.Seconds.empty() ? Describe(Emitter()->GetChild(c.Link)) : "";
    for (double seconds : c.Seconds) {
      // Animate takes an absolute time in seconds, e.g. NamedChannel at 0.5 reads "count" midway
      // between 10 and 20, giving 15.
      scene_->Animate(seconds);
      seen += (seen.empty() ? "" : "; ") + Describe(Emitter()->GetChild(c.Link));
    }
    // Held shows a held value changing exactly at a key's time: 0.999 still reads 1, while 1 reads
    // 0.
    EXPECT_EQ(seen, c.Expected);
  }
}

// Attractor and smoke settings written per second load as their per-step forms at the rate of the
// emitter that uses them (50 steps a second, given after them).
TEST_F(SceneValueTest, PerSecondAttractorAndSmokeSettingsEqualTheirPerStepForms) {
  // Builds the same attractor "a" and smoke settings "s", linked from an emitter running 50 logic
  // steps a second, from four value texts, animates to 0.5 s and reports the attractor's strength
  // and vortex strength times 1e4, its Strength link and the smoke settings' link 0.
  const auto seen = [&](const std::string& strength, const std::string& vortex,
                        const std::string& link, const std::string& repulsion) {
    // EXPECT, not ASSERT, since gtest's ASSERT macros need a function returning void and this
    // lambda returns text.
    EXPECT_TRUE(Load(WithEmitterLinks(
        R"({"Attractors": ["a"], "SmokeSettings": "s", "Logic Updates Per Second": 50})",
        R"("a": {"type": "AdvPE_Attractor", "strength": )" + strength + R"(, "vortex_strength": )" +
            vortex + R"(, "links": {"Strength": )" + link + R"(}},
           "s": {"type": "AdvPE_SmokeSettings", "links": {"Repulsion Envelope": )" +
            repulsion + "}}")));
    scene_->Animate(0.5);
    auto* a = Named<Tev_AdvPE_Attractor>("a");
    std::ostringstream text;
    text << a->Strength * 1e4f << ' ' << a->VortexStrength * 1e4f << ' '
         << Describe(a->GetChild(Tev_AdvPE_Attractor::kLinkStrength)) << ' '
         << Describe(scene_->Find("s")->GetChild(0));
    return text.str();
  };
  // Per-second-squared values divide by 50² = 2500: 5 and 10 become 0.002 and 0.004, -2.5 becomes
  // -0.001, 7.5 becomes 0.003 and 2.5 becomes 0.001, matching the per-step texts beside them.
  EXPECT_EQ(
      seen(R"({"per_second_squared": {"keys": [[0, 5], [1, 10]]}})",
           R"({"per_second_squared": -2.5})", R"({"per_second_squared": 7.5})",
           R"({"per_second_squared": [[0, 2.5], [1, 0]]})"),
      seen(R"({"keys": [[0, 0.002], [1, 0.004]]})", "-0.001", "0.003", "[[0, 0.001], [1, 0]]"));
  // Pins the numbers themselves: 0.002 × 1e4 = 20, and the envelope from 0.001 at 0 to 0 at 1
  // reads 0.00075 at 0.25 and 0.0005 at 0.5.
  EXPECT_EQ(seen("0.002", "0", "0.003", "[[0, 0.001], [1, 0]]"),
            "20 0 value 0.003 prepared envelope 0.00075 0.0005");
}

TEST_F(SceneValueTest, ChannelsAreLinkedByNameInlineAndInListsInOrder) {
  // insert(1, ...) puts the camera member right after the document's opening brace, ahead of
  // "channels".
  ASSERT_TRUE(Load(
      WithEmitterLinks(R"({"Lifespan_Min": "life", "Lifespan_Max": "life", "LookAt": "camera.eye",
          "Emitter": {"shape": "box", "half_extents": [1, 2, 3]},
          "Attractors": ["b", {"position": [0, 9, 0]}, "a"]})",
                       R"("life": {"type": "Value", "value": 2},
          "a": {"type": "AdvPE_Attractor"}, "b": {"type": "AdvPE_Attractor"})")
          .insert(1, R"("camera": {"eye": [1, 2, -9]}, )")));
  Tev_AdvancedParticleEmitter* fx = Emitter();
  // Two links naming one channel both point at that same object.
  EXPECT_EQ(fx->GetChild(kLinkLifespanMin), scene_->Find("life"));
  EXPECT_EQ(fx->GetChild(kLinkLifespanMax), scene_->Find("life"));
  // The reserved name "camera.eye" links the camera's eye position as a vector.
  EXPECT_EQ(Describe(fx->GetChild(kLinkLookAt)), "vector 1 2 -9");
  // An inline object for Emitter becomes a box channel; half_extents z = 3 gives a bounding-box
  // maximum z of 3.
  auto* box = static_cast<Tev_DX8_ObjectDataChannel*>(fx->GetChild(kLinkEmitter));
  EXPECT_EQ(box->GetBoundingBoxMax().z, 3.0f);
  // The list keeps its written order, mixing named channels with an inline attractor.
  ASSERT_EQ(fx->GetChildLinkPositionCount(kLinkAttractors), 3);
  EXPECT_EQ(fx->GetChildFromLinkPosition(kLinkAttractors, 0), scene_->Find("b"));
  auto* inline_attractor = fx->GetChildFromLinkPosition(kLinkAttractors, 1);
  EXPECT_EQ(static_cast<Tev_AdvPE_Attractor*>(inline_attractor)->Position.y, 9.0f);
  EXPECT_EQ(fx->GetChildFromLinkPosition(kLinkAttractors, 2), scene_->Find("a"));
}

TEST_F(SceneValueTest, CollidersOfEveryShapeAreAdded) {
  ASSERT_TRUE(Load(R"({"channels": {
      "wall": {"type": "3D ObjectData", "shape": "quad", "size": [2, 2]},
      "c": {"type": "MultiCollisionManager", "colliders": [
        {"shape": "plane", "point": [0, 0, 0], "normal": [0, 1, 0]},
        {"shape": "sphere", "centre": [0, 5, 0], "radius": 1},
        {"shape": "box", "half_extents": [1, 1, 1], "transform": {"translation": [5, 0, 0]}},
        {"shape": "mesh", "mesh": "wall"}]}}})"));
  auto* manager = Named<Tev_MultiCollisionManager>("c");
  // One collider for each shape, the mesh collider taken from channel "wall".
  EXPECT_EQ(manager->GetObjectCount(), 4);
  // The test rebuilds the collision objects before querying them.
  manager->RebuildAllCollisionObjects();
  // A ray falling onto the sphere from above hits its top.
  D3DXVECTOR3 origin{0, 8, 0}, ray{0, -4, 0}, point, normal;
  float cosine;
  // The ray from y = 8 runs 4 units down to y = 4, passing the sphere's top at 5 + 1 = 6.
  EXPECT_EQ(manager->GetClosestFrontFaceCollision(&origin, &ray, &point, &normal, &cosine), 1);
  EXPECT_NEAR(point.y, 6.0f, 1e-4f);
}

// An OBJ mesh, made left-handed, and a PNG texture, both read relative to the scene's folder.
TEST_F(SceneValueTest, FilesOfTheSceneFolder) {
  TempFolder folder;
  // One triangle at z = 1, corners in file order.
  std::ofstream(folder.File("tri.obj")) << "v 0 0 1\nv 1 0 1\nv 0 1 1\nf 1 2 3\n";
  // Six pixels of a 3 × 2 image, row by row.
  const apescene::Image image{3, 2, {0xFF102030u, 0x80FFFFFFu, 0u, 1u, 2u, 0xFFABCDEFu}};
  std::string error;
  ASSERT_TRUE(apescene::WritePng(folder.File("t.png"), image, true, &error)) << error;
  ASSERT_TRUE(Load(R"({"channels": {"mesh": {"type": "3D ObjectData", "obj": "tri.obj"},
                        "tex": {"type": "Texture", "file": "t.png"}}})",
                   folder.Path()));
  auto* mesh = Named<Tev_DX8_ObjectDataChannel>("mesh");
  ASSERT_EQ(mesh->GetVertexCount(), 3);
  // z negated, and the winding reversed so that the file's front face stays in front (-z here).
  EXPECT_EQ(mesh->GetVertexPosition(0), D3DXVECTOR3(0, 0, -1));
  EXPECT_EQ(mesh->GetVertexPosition(1), D3DXVECTOR3(0, 1, -1));
  EXPECT_EQ(mesh->GetVertexPosition(2), D3DXVECTOR3(1, 0, -1));
  EXPECT_NEAR(mesh->GetVertexNormals(0).z, -1.0f, 1e-6f);
  auto* texture = Named<Qen_TextureChannel>("tex");
  ASSERT_EQ(std::make_pair(texture->GetWidth(), texture->GetHeight()), std::make_pair(3u, 2u));
  D3DLOCKED_RECT locked;
  // Level 0 must be locked to read its pixels, and it is unlocked afterwards.
  ASSERT_EQ(texture->LockLevel(0, &locked), S_OK);
  const auto* rows = static_cast<const std::uint8_t*>(locked.pBits);
  // The first pixel of row 0 keeps the image's first value.
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(rows)[0], 0xFF102030u);
  // Rows are Pitch bytes apart, so this is the third pixel of row 1, the image's sixth value.
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(rows + locked.Pitch)[2], 0xFFABCDEFu);
  texture->UnlockLevel(0);
}

TEST_F(SceneValueTest, RenderSettingsAndCamera) {
  ASSERT_TRUE(Load(R"({"resolution": [320, 200], "fps": 24, "duration": 2.5, "seed": 42,
           "background": [1, 0, 0.5], "camera": {"eye": [0, 0, -3], "target": [0, 0, 1],
           "fov": 60, "near": 0.5, "far": 50}})"));
  const apescene::RenderSettings& s = scene_->Settings;
  // FrameCount is fps × duration, 24 × 2.5 = 60.
  EXPECT_EQ(std::make_tuple(s.Width, s.Height, s.FrameCount(), s.Seed, s.Background,
                            scene_->View.FovDegrees, scene_->View.Far),
            std::make_tuple(320, 200, 60, 42u, 0xFFFF0080u, 60.0f, 50.0f));
  // Reloading replaces the scene; with "frames" given, the count is 7 whatever the fps.
  ASSERT_TRUE(Load(R"({"frames": 7, "fps": 10})"));
  EXPECT_EQ(scene_->Settings.FrameCount(), 7);
}

TEST_F(SceneValueTest, AnimatedAttractorMeshAndCamera) {
  ASSERT_TRUE(Load(R"({"camera": {"eye": {"keys": [[0, [0, 0, -5]], [2, [0, 4, -5]]]}},
           "channels": {
             "a": {"type": "AdvPE_Attractor", "position": {"keys": [[0, [0, 0, 0]], [1, [1, 0, 0]]]},
                   "strength": {"keys": [[0, 1], [1, 3]]}},
             "m": {"type": "3D ObjectData", "shape": "quad",
                   "transform": {"keys": [[0, {"translation": [0, 0, 0]}], [1, {"translation": [0, 2, 0]}]]}}}})"));
  // At 0.5 s every keyed value lies between its keys: position midway to (1, 0, 0), strength
  // midway from 1 to 3, mesh translation y midway to 2, and the eye a quarter of the way to y = 4,
  // since its keys run to 2 s.
  scene_->Animate(0.5);
  EXPECT_EQ(Named<Tev_AdvPE_Attractor>("a")->Position, D3DXVECTOR3(0.5f, 0, 0));
  EXPECT_EQ(Named<Tev_AdvPE_Attractor>("a")->Strength, 2.0f);
  // _42 is the matrix's row 4, column 2, where D3DX keeps the y translation.
  EXPECT_EQ(Named<Tev_DX8_ObjectDataChannel>("m")->GetWorldMatrix()._42, 1.0f);
  EXPECT_EQ(Describe(scene_->Find("camera.eye")), "vector 0 1 -5");
  // A scene with a keyed mesh transform is expected to report moving geometry.
  EXPECT_TRUE(scene_->MovingGeometry);
}

TEST_F(SceneValueTest, TheDocumentedExampleLoads) {
  std::stringstream text;
  // The document is read from under APE_SOURCE_DIR, which must be defined when this test is built.
  text << std::ifstream(std::string(APE_SOURCE_DIR) + "/docs/scene-format.md").rdbuf();
  const std::string markdown = text.str(), start = "## A complete example\n\n```json\n";
  // The example is the JSON block right after the "## A complete example" heading.
  const std::size_t begin = markdown.find(start);
  ASSERT_NE(begin, std::string::npos);
  // The closing fence is searched for only after the opening one.
  const std::size_t end = markdown.find("```", begin + start.size());
  ASSERT_TRUE(Load(markdown.substr(begin + start.size(), end - begin - start.size())));
  EXPECT_NE(scene_->Find("sparks"), nullptr);
  // The documented example must hold a channel "sparks" and give 90 frames.
  EXPECT_EQ(scene_->Settings.FrameCount(), 90);
}

}  // namespace
}  // namespace scenetest

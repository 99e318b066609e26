// ParticleHost and SceneMaker, as a program embedding the emitter uses them: a scene made in code
// runs as the same scene file does, frames on the program's own clock, mistakes refused by name,
// the scene check, and the host's refusals.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <utility>

#include "player/particle_host.h"

namespace {

using ::testing::HasSubstr;

// An emitter on a disc over a floor, with every kind of link a program makes.
constexpr char kSceneText[] = R"({"channels": {
  "ground": {"type": "MultiCollisionManager",
             "colliders": [{"shape": "plane", "point": [0, 0, 0], "normal": [0, 1, 0]}]},
  "fx": {"type": "AdvancedParticleEmitter", "links": {
    "Emitter": {"shape": "disc", "radius": 0.2, "segments": 12},
    "Emitter Motion": {"translation": [0, 0.5, 0]},
    "Emitter_Active?": 1, "ParticleCount": 400, "Logic Updates Per Second": 60,
    "Births Per Second": 300, "Lifespan_Min": 0.5, "Lifespan_Max": 0.9,
    "InitialForce_Strength": 0.05, "GlobalForce": [0, -0.004, 0],
    "Size Envelope": [[0, 0.1], [1, 0.02]], "MultiCollisionManager": "ground", "Bounce Rate": 0.5,
    "Particle Texture": {"image": "dot", "size": 8}}}}})";

// Builds with SceneMaker the same channels and links that kSceneText declares, so the two routes
// can be compared frame by frame. Any value changed here must be changed in the text too.
void MakeTheSameInCode(apescene::SceneMaker& make) {
  Qen_Channel* ground = make.Colliders("ground");
  make.AddPlane(ground, {0, 0, 0}, {0, 1, 0});
  Qen_Channel* fx = make.Emitter("fx");
  make.Link(fx, "Emitter", make.Disc(0.2f, 12));
  // Only the translation is given, as in the scene file's "Emitter Motion".
  make.LinkMatrix(fx, "Emitter Motion", {.Translation = {0, 0.5f, 0}});
  // clang-format off
  const std::pair<const char*, float> values[] = {{"Emitter_Active?", 1}, {"ParticleCount", 400},
      {"Logic Updates Per Second", 60}, {"Births Per Second", 300}, {"Lifespan_Min", 0.5f},
      {"Lifespan_Max", 0.9f}, {"InitialForce_Strength", 0.05f}};
  // clang-format on
  for (const auto& [link, value] : values) make.LinkValue(fx, link, value);
  make.LinkVector(fx, "GlobalForce", {0, -0.004f, 0});
  make.LinkEnvelope(fx, "Size Envelope", {{0, 0.1f}, {1, 0.02f}});
  // The collider channel is linked directly, where the file links it by the name "ground".
  make.Link(fx, "MultiCollisionManager", ground);
  make.LinkValue(fx, "Bounce Rate", 0.5f);
  make.Link(fx, "Particle Texture", make.Texture("dot", 8));
}

// Target None makes a host that draws nothing, so these tests need no OpenGL context and read only
// particle counts.
std::unique_ptr<apeplayer::ParticleHost> StatisticsHost() {
  apeplayer::HostOptions options;
  options.Target = apeplayer::DrawTarget::None;
  std::string error;
  std::unique_ptr<apeplayer::ParticleHost> host = apeplayer::ParticleHost::Create(options, &error);
  EXPECT_NE(host, nullptr) << error;
  return host;
}

// The file stepped at its own rate and the code stepped on a clock of its own at the same times
// give the same particles frame by frame; the clock then refuses to run backwards.
TEST(ParticleHostTest, MadeInCodeRunsAsTheSceneFileOnEitherClock) {
  // The 45 frames are stepped on the program's clock at n / 30.0 s, the same times the file's own
  // stepping reaches, which lets the counts be compared frame by frame.
  constexpr int kFrames = 45;
  std::vector<apeplayer::ParticleCounts> from_file;
  {
    auto host = StatisticsHost();
    std::string error;
    ASSERT_TRUE(host->LoadSceneText(kSceneText, "test.json", "", &error)) << error;
    for (int n = 1; n <= kFrames; ++n) from_file.push_back(host->NextFrame().Particles);
  }
  auto host = StatisticsHost();
  apescene::SceneMaker make = host->MakeScene();
  MakeTheSameInCode(make);
  int births = 0;
  for (int n = 1; n <= kFrames; ++n) {
    // FrameAt steps to an absolute time on the program's clock rather than advancing by one frame.
    const apeplayer::FrameResult frame = host->FrameAt(n / 30.0);
    EXPECT_EQ(frame.Particles, from_file[n - 1]) << "frame " << n;
    // With a single emitter, its own counts must equal the frame's totals.
    ASSERT_EQ(host->EmitterCounts().size(), 1u);
    EXPECT_EQ(host->EmitterCounts()[0], frame.Particles);
    births += frame.Particles.Births;
  }
  // More than 100 births shows that the comparison saw real particles, not two empty scenes
  // agreeing.
  EXPECT_GT(births, 100);
  // Both 1.0 s (earlier than the last 1.5 s) and NaN are refused as going backwards. Time stays at
  // 45 / 30 s, and no particle is born and no logic step runs.
  for (double backwards : {1.0, std::nan("")}) {
    const apeplayer::FrameResult frame = host->FrameAt(backwards);
    EXPECT_EQ(frame.Seconds, kFrames / 30.0);
    EXPECT_EQ(frame.Particles.Births + frame.Particles.LogicSteps, 0);
  }
}

// Each mistake must throw std::invalid_argument whose message contains the expected text; a call
// that returns normally is reported as a failure.
TEST(ParticleHostTest, MistakesAreRefusedByName) {
  auto host = StatisticsHost();
  apescene::SceneMaker make = host->MakeScene();
  Qen_Channel* fx = make.Emitter("fx");
  // An unnamed collider channel, used only as a valid target for the zero-normal case.
  Qen_Channel* ground = make.Colliders();
  struct Row {
    std::function<void()> mistake;
    std::string message;
  };
  // clang-format off
  const Row rows[] = {
      {[&] { make.LinkValue(fx, "Births per second", 1); }, "did you mean \"Births Per Second\""},
      {[&] { make.Link(fx, "Emitter", make.Value(1)); }, "cannot be linked at \"Emitter\""},
      {[&] { make.Texture("sparkle"); }, "unknown built-in image \"sparkle\""},
      {[&] { make.Texture("dot", 0); }, "1 to 4096 texels a side, not 0"},
      {[&] { make.Add("EnvelopeStorag"); }, "did you mean \"EnvelopeStorage\""},
      {[&] { make.Emitter("fx"); }, "already named \"fx\""},
      {[&] { make.Grid(1, 1, 0, 0); }, "1 to 512 cells a side, not 0"},
      {[&] { apescene::SetValue(make.Vector({}), 1); }, "expected a Value channel, got a Value Vector"},
      {[&] { make.AddPlane(fx, {}, {0, 1, 0}); }, "expected a MultiCollisionManager channel"},
      {[&] { make.AddPlane(ground, {}, {}); }, "a plane's normal must not be zero"},
  };
  // clang-format on
  for (const Row& row : rows) {
    // Each row runs on its own, so one mistake that is not refused does not stop the remaining
    // rows from being checked.
    try {
      row.mistake();
      ADD_FAILURE() << "not refused: " << row.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), HasSubstr(row.message));
    }
  }
}

// Check reports warnings instead of throwing: a Value channel linked nowhere, an emitter with no
// colour envelopes, and a minimum lifespan of 3 s above a maximum of 1 s.
TEST(ParticleHostTest, CheckNamesTheChannelsAndLinksOfLikelyMistakes) {
  auto host = StatisticsHost();
  apescene::SceneMaker make = host->MakeScene();
  make.Value(2, "spare");
  Qen_Channel* fx = make.Emitter("fx");
  for (const char* link : {"Emitter_Active?", "Births Per Second", "Logic Updates Per Second"})
    make.LinkValue(fx, link, 30);
  make.LinkValue(fx, "Lifespan_Min", 3);
  make.LinkValue(fx, "Lifespan_Max", 1);
  std::string all;
  for (const apescene::SceneWarning& warning : make.Check())
    all += apescene::FormatWarning("code", warning) + "\n";
  EXPECT_THAT(all, HasSubstr("code: channels.fx: warning: no colour envelopes"));
  EXPECT_THAT(all, HasSubstr("code: channels.fx.links.Lifespan_Min: warning: 3 s is above"));
  EXPECT_THAT(all, HasSubstr("code: channels.spare: warning: \"spare\" is linked nowhere"));
}

TEST(ParticleHostTest, RefusalsSayWhy) {
  std::string error;
  {
    // This host stays alive through the block, so the second Create below is refused.
    auto host = StatisticsHost();
    EXPECT_EQ(apeplayer::ParticleHost::Create({}, &error), nullptr);
    EXPECT_THAT(error, HasSubstr("another ParticleHost lives"));
    EXPECT_FALSE(host->LoadSceneFile("/no/such/scene.json", &error));
    EXPECT_THAT(error, HasSubstr("/no/such/scene.json: cannot open the scene file"));
    // A host with no scene loaded still steps a frame, with no live particles.
    EXPECT_EQ(host->NextFrame().Particles.Live, 0);  // an empty scene runs
  }
  // Created once the first host is gone, this refusal comes from the draw target instead:
  // CurrentContext needs a current OpenGL context, and the test has none.
  apeplayer::HostOptions options;
  options.Target = apeplayer::DrawTarget::CurrentContext;
  EXPECT_EQ(apeplayer::ParticleHost::Create(options, &error), nullptr);
  EXPECT_THAT(error, HasSubstr("no OpenGL context is current"));
}

}  // namespace

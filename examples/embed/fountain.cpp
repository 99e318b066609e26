// Builds a fountain of sparks in code, runs it for two seconds on an offscreen OpenGL device and
// writes the last frame as a PNG.
//
//   fountain [OUT.png]      (default: fountain.png)
#include <cstdio>
#include <stdexcept>
#include <string>

#include "player/particle_host.h"
#include "scene/png_io.h"
#include "scene/scene_maker.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;  // pixels
constexpr double kSeconds = 2.0;

// Sparks leave a small disc, fall, bounce on the floor and fade from yellow to red.
void MakeFountain(apescene::SceneMaker& make) {
  make.Camera({0.0f, 1.5f, -6.0f}, {0.0f, 1.2f, 0.0f});

  apescene::MeshLook floor;
  floor.Color = 0xFF2A2F3A;
  floor.Draw = true;  // scenery, drawn before the particles
  make.Grid(10.0f, 10.0f, 10, 0xFF1C2029, floor, "floor");
  Qen_Channel* ground = make.Colliders("ground");
  make.AddPlane(ground, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  Qen_Channel* nozzle = make.Disc(0.07f, 24, {}, "nozzle");
  Qen_Channel* spark = make.Texture("spark", 64, "spark");

  // Links by the names docs/links.md lists; speeds and forces are per logic step.
  Qen_Channel* sparks = make.Emitter("sparks");
  make.Link(sparks, "Emitter", nozzle);
  make.LinkMatrix(sparks, "Emitter Motion", {.Translation = {0.0f, 0.25f, 0.0f}});
  make.LinkValue(sparks, "Emitter_Active?", 1.0f);
  make.LinkValue(sparks, "ParticleCount", 3000.0f);
  make.LinkValue(sparks, "Logic Updates Per Second", 60.0f);
  make.LinkValue(sparks, "Births Per Second", 450.0f);
  make.LinkValue(sparks, "Lifespan_Min", 1.6f);
  make.LinkValue(sparks, "Lifespan_Max", 2.6f);
  make.LinkValue(sparks, "InitialForce_Strength", 0.11f);
  make.LinkVector(sparks, "GlobalForce", {0.0f, -0.0028f, 0.0f});
  make.Link(sparks, "LookAt", make.CameraEye());
  make.LinkEnvelope(sparks, "Size Envelope", {{0.0f, 0.16f}, {0.3f, 0.11f}, {1.0f, 0.05f}});
  make.LinkValue(sparks, "Use Vertex Alpha Fading?", 1.0f);
  make.LinkEnvelope(sparks, "Vertex Alpha Envelope", {{0.0f, 255}, {0.7f, 220}, {1.0f, 0}});
  make.LinkEnvelope(sparks, "Red Color Envelope", {{0.0f, 255}, {1.0f, 255}});
  make.LinkEnvelope(sparks, "Green Color Envelope", {{0.0f, 240}, {0.5f, 160}, {1.0f, 70}});
  make.LinkEnvelope(sparks, "Blue Color Envelope", {{0.0f, 170}, {0.4f, 60}, {1.0f, 20}});
  make.Link(sparks, "MultiCollisionManager", ground);
  make.LinkValue(sparks, "Bounce Rate", 0.9f);
  make.Link(sparks, "Particle Texture", spark);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "fountain.png";
  std::string error;
  apeplayer::HostOptions options;  // an offscreen OpenGL context of its own
  options.Width = kWidth;
  options.Height = kHeight;
  std::unique_ptr<apeplayer::ParticleHost> host = apeplayer::ParticleHost::Create(options, &error);
  if (host == nullptr) {
    std::fprintf(stderr, "fountain: %s\n", error.c_str());
    return 1;
  }

  try {
    apescene::SceneMaker make = host->MakeScene();
    MakeFountain(make);
    for (const apescene::SceneWarning& warning : make.Check())
      std::fprintf(stderr, "fountain: %s\n", apescene::FormatWarning("fountain", warning).c_str());
  } catch (const std::invalid_argument& mistake) {
    std::fprintf(stderr, "fountain: %s\n", mistake.what());
    return 1;
  }
  apescene::Scene& scene = host->GetScene();
  scene.Settings.Background = 0xFF0B0D14;
  scene.Settings.Fps = 30.0;

  // Frame n shows n / 30 s; only the last picture is read back.
  const int frames = static_cast<int>(kSeconds * scene.Settings.Fps);
  apeplayer::FrameResult frame;
  int births = 0;
  for (int n = 1; n <= frames; ++n) {
    frame = host->NextFrame(n == frames);
    births += frame.Particles.Births;
  }
  std::printf("fountain: %.1f s on %s with the plug-ins of %s: %d births, %d particles live\n",
              frame.Seconds, host->DeviceDescription().c_str(), host->PluginFolder().c_str(),
              births, frame.Particles.Live);

  if (!apescene::WritePng(out, frame.Picture, false, &error)) {
    std::fprintf(stderr, "fountain: %s\n", error.c_str());
    return 1;
  }
  std::printf("fountain: wrote %s (%dx%d)\n", out.c_str(), frame.Picture.Width,
              frame.Picture.Height);
  return 0;
}

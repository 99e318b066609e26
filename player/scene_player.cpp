#include "player/scene_player.h"

#include <chrono>

#include "channels/object_data/object_data_channel.h"
#include "emitter/advanced_particle_emitter.h"
#include "host/host_context.h"
#include "host/qen_channel.h"
#include "host/type_guids.h"
#include "platform/windows_types.h"
#include "scene/camera.h"

namespace apeplayer {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Device states the mesh pass changes, put back afterwards so that the emitters find the
// device as they left it.
struct SavedStates {
  static constexpr D3DRENDERSTATETYPE kRender[] = {D3DRS_ALPHABLENDENABLE, D3DRS_ZENABLE,
                                                   D3DRS_ZWRITEENABLE, D3DRS_CULLMODE};
  static constexpr D3DTEXTURESTAGESTATETYPE kStage[] = {D3DTSS_COLOROP, D3DTSS_COLORARG1,
                                                        D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1};
  DWORD Render[4];
  DWORD Stage[4];
};

}  // namespace

ScenePlayer::ScenePlayer(apescene::Scene& scene, RenderDevice& device, Qen_HostContext& context,
                         TestClock& clock, int width, int height, double fps, unsigned seed)
    : scene_(scene),
      device_(device),
      context_(context),
      stepper_(scene, context, clock, fps),
      width_(width),
      height_(height),
      fps_(fps),
      seed_(seed) {
  for (const auto& channel : scene_.Channels)
    if (channel->GetChannelType().TypeGuid == kAdvancedParticleEmitterGuid)
      emitters_.push_back(static_cast<Tev_AdvancedParticleEmitter*>(channel.get()));
  census_.resize(emitters_.size());
  counts_each_.resize(emitters_.size());
}

void ScenePlayer::Prime() {
  for (Tev_DX8_ObjectDataChannel* mesh : scene_.DrawnMeshes)
    if (mesh->GetVertexBuffer() == nullptr) mesh->CreateVertexBuffer();
  stepper_.Prime(seed_);
  device_.ForgetCalls();
}

FrameResult ScenePlayer::RenderFrame(int frame, bool read_back) {
  const double seconds = frame / fps_;
  return Render(frame, seconds, read_back, [&](const apescene::SceneStepper::Hooks& hooks) {
    stepper_.Step(frame, seconds, hooks);
  });
}

FrameResult ScenePlayer::SimulateFrame(int frame) {
  struct NotShown {
    TimingDevice* Device;
    Qen_HostContext& Context;
    NotShown(TimingDevice* device, Qen_HostContext& context) : Device(device), Context(context) {
      Device->SetDrawing(false);
      Context.SetFrameShown(false);
    }
    ~NotShown() {
      Device->SetDrawing(true);
      Context.SetFrameShown(true);
    }
    NotShown(const NotShown&) = delete;
    NotShown& operator=(const NotShown&) = delete;
  } off(device_.Device(), context_);
  return RenderFrame(frame, /*read_back=*/false);
}

FrameResult ScenePlayer::RenderFrameAt(int frame, double seconds, bool read_back) {
  const double at = stepper_.TimeOf(seconds);
  return Render(frame, at, read_back,
                [&](const apescene::SceneStepper::Hooks& hooks) { stepper_.StepAt(at, hooks); });
}

FrameResult ScenePlayer::Render(
    int frame, double seconds, bool read_back,
    const std::function<void(const apescene::SceneStepper::Hooks&)>& step) {
  FrameResult result;
  result.Frame = frame;
  result.Seconds = seconds;

  IDirect3DDevice9* device = device_.Device();
  Clock::time_point calls;
  result.ChannelMsEach.reserve(scene_.Channels.size());
  apescene::SceneStepper::Hooks hooks;
  // Nobody reads the counts of a frame that is not shown: its census is spared.
  const bool shown = context_.IsFrameShown();
  hooks.BeforeChannels = [&] {
    if (shown)
      for (std::size_t i = 0; i < emitters_.size(); ++i) census_[i].Before(*emitters_[i]);
    StartPicture(result.Seconds);
    device_.Device()->ResetTimes();
    calls = Clock::now();
  };
  hooks.Call = [&](Qen_Channel& channel) {
    const Clock::time_point start = Clock::now();
    // Blended particles are tested against the depth of what is drawn but do not write it, as
    // hosts draw transparent effects; otherwise each quad's clear corners would hide the
    // particles behind it. The emitter turns depth writing back on after its pass, so this is
    // set again before each channel.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    channel.CallChannel();
    result.ChannelMsEach.push_back(MsSince(start));
  };
  step(hooks);
  result.ChannelMs = MsSince(calls);
  result.Inexact = context_.TakeInexactFrame();
  result.DrawMs = device_.Device()->DrawMs();

  const Clock::time_point readback = Clock::now();
  device->EndScene();
  result.HasPicture = read_back && device_.ReadPixels(&result.Picture);
  result.ReadbackMs = MsSince(readback);
  device_.ForgetCalls();

  for (std::size_t i = 0; shown && i < emitters_.size(); ++i) {
    const ParticleCounts counts = census_[i].After(*emitters_[i]);
    counts_each_[i] = counts;
    result.Particles.Live += counts.Live;
    result.Particles.Attached += counts.Attached;
    result.Particles.Sliding += counts.Sliding;
    result.Particles.Births += counts.Births;
    result.Particles.Deaths += counts.Deaths;
    result.Particles.LogicSteps += counts.LogicSteps;
  }
  return result;
}

void ScenePlayer::StartPicture(double seconds) {
  IDirect3DDevice9* device = device_.Device();
  if (clear_)
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, scene_.Settings.Background, 1.0f,
                  0);
  device->BeginScene();
  const D3DVIEWPORT9 viewport{0,    0,   static_cast<DWORD>(width_), static_cast<DWORD>(height_),
                              0.0f, 1.0f};
  device->SetViewport(&viewport);
  // The scene has no lights: everything shows its vertex colours. (Direct3D lights by default,
  // which without lights draws black, and the emitter's blended passes leave lighting alone.)
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  const D3DXMATRIX view = apescene::CameraView(scene_.View, seconds);
  const D3DXMATRIX projection = apescene::CameraProjection(scene_.View, width_, height_);
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  DrawMeshes();
}

void ScenePlayer::DrawMeshes() {
  if (scene_.DrawnMeshes.empty()) return;
  IDirect3DDevice9* device = device_.Device();
  SavedStates saved;
  for (int i = 0; i < 4; ++i) {
    device->GetRenderState(SavedStates::kRender[i], &saved.Render[i]);
    device->GetTextureStageState(0, SavedStates::kStage[i], &saved.Stage[i]);
  }
  // Opaque, vertex colour only, seen from both sides (a wall or an OBJ may face away).
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetTexture(0, nullptr);
  for (Tev_DX8_ObjectDataChannel* mesh : scene_.DrawnMeshes) mesh->StreamVertexData();
  for (int i = 0; i < 4; ++i) {
    device->SetRenderState(SavedStates::kRender[i], saved.Render[i]);
    device->SetTextureStageState(0, SavedStates::kStage[i], saved.Stage[i]);
  }
}

}  // namespace apeplayer

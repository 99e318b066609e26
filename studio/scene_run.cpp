/*
 * A run is built in a fixed order: settings, then the device, its channel, the scene and finally
 * the player. Each step that touches the engine runs with the run's host context made current.
 * Teardown goes in the reverse order under that same context. Frame numbers are kept here and
 * handed to the player, counting from 1.
 */
#include "studio/scene_run.h"

namespace apestudio {
namespace {

constexpr char kNoDevice[] = "no device: ";

}  // namespace

std::unique_ptr<SceneRun> SceneRun::Create(const apescene::SceneSource& source,
                                           const std::string& device_kind, PluginLoader& loader,
                                           TestClock& clock, std::string* error) {
  apescene::RenderSettings settings;
  if (!apescene::ReadSceneSettings(source, &settings, error)) return nullptr;
  std::unique_ptr<SceneRun> run(new SceneRun());
  Qen_HostContext::ScopedCurrent current(&run->context_);
  // Debug and overload messages both go to this run's own MessageLog, which Messages() returns.
  auto collect = [messages = &run->messages_](const char* text) { messages->Add(text); };
  run->context_.DebugMessages.SetSink(collect);
  run->context_.OverloadMessages.SetSink(collect);
  run->device_ =
      apeplayer::RenderDevice::Create(device_kind, settings.Width, settings.Height, error);
  if (run->device_ == nullptr) {
    *error = kNoDevice + *error;
    return nullptr;
  }
  run->device_channel_ = std::make_unique<Tev_DX8_DeviceChannel>(run->device_->Device());
  run->scene_ = apescene::LoadScene(source, loader, error);
  if (run->scene_ == nullptr) return nullptr;
  run->renderer_ = std::make_unique<apeplayer::ScenePlayer>(
      *run->scene_, *run->device_, run->context_, clock, settings.Width, settings.Height,
      settings.Fps, settings.Seed);
  return run;
}

SceneRun::~SceneRun() {
  Qen_HostContext::ScopedCurrent current(&context_);
  renderer_.reset();
  scene_.reset();  // the channels go while their context is current, before the device
  device_channel_.reset();
  device_.reset();
}

void SceneRun::Prime() {
  Qen_HostContext::ScopedCurrent current(&context_);
  renderer_->Prime();
}

apeplayer::FrameResult SceneRun::RenderNext(bool picture) {
  Qen_HostContext::ScopedCurrent current(&context_);
  return renderer_->RenderFrame(++frame_, picture);
}

apeplayer::FrameResult SceneRun::SimulateNext() {
  Qen_HostContext::ScopedCurrent current(&context_);
  return renderer_->SimulateFrame(++frame_);
}

void SceneRun::SetView(const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
  scene_->View.Eye = {{{0.0, eye}}, false};
  scene_->View.Target = {{{0.0, target}}, false};
}

std::string ChannelName(const apescene::Scene& scene, const Qen_Channel* channel) {
  for (const apescene::Scene::NamedChannel& named : scene.Named)
    if (named.Channel == channel) return named.Name;
  return "";
}

bool IsDeviceError(const std::string& error) {
  // rfind from position 0 only tests whether the text starts with the prefix.
  return error.rfind(kNoDevice, 0) == 0;
}

}  // namespace apestudio

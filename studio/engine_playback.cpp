// Playback: the current run of the document, played, stepped and scrubbed, each frame shown
// published as a JPEG with its statistics.
#include <algorithm>
#include <cmath>

#include "host/type_guids.h"
#include "studio/studio_engine.h"

namespace apestudio {

using apescene::Json;

// The root is dumped as one line of JSON; this is why WithoutPlace drops the line and column from
// loader messages.
apescene::SceneSource StudioEngine::SourceOf(const Json& root) const {
  return {root.dump(), options_.Source.DisplayName, folder_.Path().string(),
          /*ConfineToBaseDirectory=*/true};
}

// loads reports whether the scene itself loads. When the device alone fails, a null-device load
// decides it, and error keeps the device message. The run then stays null even though loads is
// true.
std::unique_ptr<SceneRun> StudioEngine::BuildRun(const apescene::SceneSource& source,
                                                 std::string* error, bool* loads) {
  std::unique_ptr<SceneRun> run =
      SceneRun::Create(source, options_.DeviceKind, loader_, clock_, error);
  *loads = run != nullptr;
  if (run == nullptr && IsDeviceError(*error)) {
    std::string load_error;
    *loads = SceneRun::Create(source, "null", loader_, clock_, &load_error) != nullptr;
    if (!*loads) *error = load_error;
  }
  return run;
}

int StudioEngine::Frame() const {
  // Frame() returns resume_frame_ while no run exists, as during an export.
  return run_ != nullptr ? run_->Frame() : resume_frame_;
}

Outcome StudioEngine::RunTo(int frame) {
  // The old run is dropped before the new one is created, since only one run may use rand and the
  // clock at a time.
  run_.reset();
  std::string error;
  std::unique_ptr<SceneRun> run =
      SceneRun::Create(SourceOf(document_->Root()), options_.DeviceKind, loader_, clock_, &error);
  return Adopt(std::move(run), error, frame);
}

// A null run records last_error_ and refuses. Otherwise the run gets the viewport's view, the
// changed-while-running mark is cleared, the run is primed, and the requested frame is shown.
Outcome StudioEngine::Adopt(std::unique_ptr<SceneRun> run, const std::string& error, int frame,
                            bool draw_passed) {
  run_ = std::move(run);
  if (run_ == nullptr) {
    last_error_ = error;
    return Outcome::Refused(error);
  }
  if (view_) run_->SetView(view_->first, view_->second);
  changed_while_running_ = false;
  run_->Prime();
  ShowFrame(frame, draw_passed);
  return {};
}

void StudioEngine::ShowFrame(int frame, bool draw_passed) {
  // For example, frame 0 becomes 1, and frame 500 of a 120-frame scene becomes 120.
  const int target = std::clamp(frame, 1, run_->Settings().FrameCount());
  // The frames on the way are only simulated unless asked: drawing them would cost far more and
  // show nothing.
  while (run_->Frame() < target - 1) {
    if (draw_passed)
      run_->RenderNext(/*picture=*/false);
    else
      run_->SimulateNext();
  }
  const apeplayer::FrameResult result = run_->RenderNext();
  // On an inexact result, a fresh run is adopted with draw_passed set. If that run cannot be
  // built, the inexact result is published as it is.
  if (result.Inexact) {
    // The run is made again, drawing the frames on the way; should it no longer load, the frame
    // shown is the near one.
    std::string error;
    std::unique_ptr<SceneRun> again =
        SceneRun::Create(SourceOf(document_->Root()), options_.DeviceKind, loader_, clock_, &error);
    if (again != nullptr) {
      Adopt(std::move(again), error, target, /*draw_passed=*/true);
      return;
    }
  }
  PublishResult(result);
}

void StudioEngine::RenderAndPublish() {
  PublishResult(run_->RenderNext());
}

void StudioEngine::PublishResult(const apeplayer::FrameResult& result) {
  const apescene::RenderSettings& settings = run_->Settings();
  PublishedFrame frame;
  std::string error;
  if (result.HasPicture) {
    jpeg_.Encode(result.Picture, kJpegQuality, &frame.Jpeg, &error);
  } else {
    // The reference device draws nothing: a blank picture of the scene's size stands in.
    apescene::Image blank;
    blank.Width = settings.Width;
    blank.Height = settings.Height;
    // At 640×360 the blank picture is 230400 pixels, all in the scene's background colour.
    blank.Argb.assign(static_cast<std::size_t>(blank.Width) * blank.Height, settings.Background);
    jpeg_.Encode(blank, kJpegQuality, &frame.Jpeg, &error);
  }
  Json channel_ms = Json::array();
  for (const double ms : result.ChannelMsEach)
    channel_ms.push_back(std::round(ms * 1000.0) / 1000.0);
  const Json stats = {{"frame", result.Frame},
                      {"frames", settings.FrameCount()},
                      {"seconds", result.Seconds},
                      {"live", result.Particles.Live},
                      {"births", result.Particles.Births},
                      {"attached", result.Particles.Attached},
                      {"sliding", result.Particles.Sliding},
                      {"channelMs", channel_ms},
                      {"messages", run_->Messages().Total()}};
  frame.Stats = stats.dump();
  // The counts of the frame just published are kept for Stats, which reports what is on screen
  // rather than what the run last simulated.
  shown_counts_ = result.Particles;
  shown_counts_each_ = run_->CountsEach();
  Publish(std::move(frame));
}

Json StudioEngine::Stats() const {
  double fps = 0.0;
  if (playing_ && played_at_.size() >= 2) {
    const double seconds =
        std::chrono::duration<double>(played_at_.back() - played_at_.front()).count();
    // The rate is intervals over time span: 31 timestamps spread over 1.0 s give 30 intervals, so
    // 30.0 fps.
    if (seconds > 0.0) fps = std::round(10.0 * (played_at_.size() - 1) / seconds) / 10.0;
  }
  Json emitters = Json::array();
  if (run_ != nullptr) {
    std::size_t each = 0;
    // Emitter channels are matched to shown_counts_each_ by order among advanced particle emitters
    // only; the loop stops when the counts run out.
    for (const auto& channel : run_->GetScene().Channels) {
      if (!(channel->GetChannelType().TypeGuid == kAdvancedParticleEmitterGuid)) continue;
      if (each >= shown_counts_each_.size()) break;
      const apeplayer::ParticleCounts& counts = shown_counts_each_[each++];
      emitters.push_back({{"channel", ChannelName(run_->GetScene(), channel.get())},
                          {"live", counts.Live},
                          {"birthsThisFrame", counts.Births}});
    }
  }
  return {{"live", shown_counts_.Live},
          {"birthsThisFrame", shown_counts_.Births},
          {"fps", fps},
          {"emitters", emitters}};
}

Outcome StudioEngine::Step() {
  if (Exporting() || run_ == nullptr) return Outcome::Refused("an export is running");
  playing_ = false;
  // Stepping past the last frame starts over at frame 1.
  if (run_->Frame() >= run_->Settings().FrameCount()) return RunTo(1);
  RenderAndPublish();
  return {};
}

Outcome StudioEngine::Restart() {
  if (Exporting()) return Outcome::Refused("an export is running");
  return RunTo(1);
}

Outcome StudioEngine::Seek(int frame) {
  if (Exporting() || run_ == nullptr) return Outcome::Refused("an export is running");
  // Going on from the run is only the document's replay when nothing changed it while running.
  if (std::clamp(frame, 1, run_->Settings().FrameCount()) <= run_->Frame() ||
      changed_while_running_)
    return RunTo(frame);
  ShowFrame(frame);
  return {};
}

Outcome StudioEngine::SetView(const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
  if (Exporting()) return Outcome::Refused("an export is running");
  view_ = std::make_pair(eye, target);
  // While playing, the view goes into the running run and marks it changed, so a later Seek
  // rebuilds. When not playing, the run is rebuilt at the current frame.
  if (playing_ && run_ != nullptr) {
    run_->SetView(eye, target);
    changed_while_running_ = true;
    return {};
  }
  return RunTo(Frame());
}

Outcome StudioEngine::ResetView() {
  if (Exporting()) return Outcome::Refused("an export is running");
  view_.reset();
  return RunTo(Frame());
}

void StudioEngine::Tick() {
  // While an export runs, every tick goes to it and playback waits.
  if (Exporting()) return TickExport();
  if (!playing_ || run_ == nullptr) {
    // Stopping clears the rate history, so fps starts fresh when play resumes.
    played_at_.clear();
    return;
  }
  if (run_->Frame() >= run_->Settings().FrameCount()) {
    // At the end of the timeline, play loops back to frame 1.
    RunTo(1);
  } else {
    RenderAndPublish();
  }
  // The rate over the last kRateFrames frames played one after another.
  played_at_.push_back(std::chrono::steady_clock::now());
  while (played_at_.size() > kRateFrames) played_at_.pop_front();
}

}  // namespace apestudio

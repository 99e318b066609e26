// Export: the document rendered from frame 1 into a folder as ape-render writes it, by a run of
// its own; the live run waits until it is done and then resumes where it was, and the edits made
// meanwhile are made then.
#include "studio/studio_engine.h"

namespace apestudio {
namespace {

// A path that does not exist counts, and so does an existing folder with nothing in it; is_empty
// is asked only once exists has said yes.
bool EmptyOrMissing(const std::filesystem::path& path) {
  std::error_code ec;
  return !std::filesystem::exists(path, ec) || std::filesystem::is_empty(path, ec);
}

}  // namespace

// The checks run in order: a running export, the video kind, the device, the folder, then its
// contents. Only after all pass is the live run dropped. Each failure after that point rebuilds
// the live run at resume_frame_, so a refused export leaves the viewport where it was.
Outcome StudioEngine::StartExport(const std::string& folder, bool from_view,
                                  const std::string& video) {
  if (Exporting()) return Outcome::Refused("an export is running already");
  if (video != "none" && video != "mp4" && video != "webm")
    return Outcome::Refused("a video is \"none\", \"mp4\" or \"webm\"");
  if (video != "none" && options_.DeviceKind != "gl")
    return Outcome::Refused("a video needs pictures: this studio runs without OpenGL");
  std::string error;
  // Resolve gives an empty path, with the reason in error, for any folder it refuses.
  const std::filesystem::path path = folder_.Resolve(folder, &error);
  if (path.empty()) return Outcome::Refused(error);
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec))
    return Outcome::Refused(folder + " exists and is not a folder");
  if (!EmptyOrMissing(path)) {
    // Only into a new or empty folder: frames, sheet and stats of the same names are the user's.
    Outcome refused = Outcome::Refused(
        folder + " holds files already: an export writes only into a new or empty folder");
    // The loop tries folder_2 up to folder_999 and stops at the first that resolves and is missing
    // or empty. For example, if out_2 holds files and out_3 does not exist, "out_3" is suggested.
    // If none qualifies, the Suggestion stays empty.
    for (int n = 2; n < 1000 && refused.Suggestion.empty(); ++n) {
      const std::string candidate = folder + "_" + std::to_string(n);
      std::string ignored;
      const std::filesystem::path other = folder_.Resolve(candidate, &ignored);
      if (!other.empty() && EmptyOrMissing(other)) refused.Suggestion = candidate;
    }
    return refused;
  }
  // The live run goes first: rand and the clock serve one run at a time.
  resume_frame_ = Frame();
  // Frame() was saved into resume_frame_ just before this reset. While run_ is null, Frame()
  // returns resume_frame_, so the page still reports the frame the live run stood at.
  run_.reset();
  export_run_ =
      SceneRun::Create(SourceOf(document_->Root()), options_.DeviceKind, loader_, clock_, &error);
  if (export_run_ == nullptr) {
    RunTo(resume_frame_);
    return Outcome::Refused(error);
  }
  export_output_ = std::make_unique<apeplayer::RenderOutput>();
  // TickExport compares export_done_ against this count to know when the last frame has been
  // written.
  export_frames_ = export_run_->Settings().FrameCount();
  if (!export_output_->Open(path.string(), export_frames_, export_run_->Settings().Fps,
                            options_.DeviceKind == "gl", &error)) {
    export_run_.reset();
    export_output_.reset();
    RunTo(resume_frame_);
    return Outcome::Refused(error);
  }
  // The viewport's own view is used only when asked for and when one is set; otherwise the scene's
  // camera is used.
  if (from_view && view_) export_run_->SetView(view_->first, view_->second);
  if (video != "none") {
    export_video_ = std::make_unique<apeplayer::VideoWriter>();
    const apescene::RenderSettings& settings = export_run_->Settings();
    // The video is written as video.mp4 or video.webm inside the export folder, never replacing a
    // file.
    if (!export_video_->Open((path / ("video." + video)).string(), settings.Width, settings.Height,
                             settings.Fps, /*replace=*/false, &error)) {
      export_video_.reset();
      export_run_.reset();
      export_output_.reset();
      RunTo(resume_frame_);
      return Outcome::Refused("the video cannot be made: " + error);
    }
  }
  // Priming comes before the first RenderNext. queued_refusals_ is emptied so that progress shows
  // only the edits refused after this export.
  export_run_->Prime();
  export_done_ = 0;
  export_folder_ = folder;
  export_error_.clear();
  export_finished_ = false;
  queued_refusals_ = apescene::Json::array();
  return {};
}

// Tick calls this once per tick while exporting, so each call renders and writes exactly one
// frame.
void StudioEngine::TickExport() {
  std::string error;
  const apeplayer::FrameResult frame = export_run_->RenderNext();
  bool ok = export_output_->AddFrame(frame, &error) &&
            (export_video_ == nullptr || export_video_->AddFrame(frame.Picture, &error));
  if (ok) ++export_done_;
  // The export returns early until every frame is written. A failed AddFrame skips the remaining
  // frames and both Finish calls.
  if (ok && export_done_ < export_frames_) return;
  if (ok) ok = export_output_->Finish(&error);
  if (ok && export_video_ != nullptr) ok = export_video_->Finish(&error);
  export_error_ = ok ? "" : error;
  export_finished_ = true;
  export_run_.reset();
  export_output_.reset();
  export_video_.reset();  // an unfinished video is removed
  // The live run is rebuilt at the saved frame first, so the queued edits are shown against it in
  // the order they arrived.
  RunTo(resume_frame_);
  RunQueuedEdits();
}

void StudioEngine::RunQueuedEdits() {
  // The queue is moved out and then cleared, because a moved-from vector is valid but its contents
  // are unspecified.
  const auto queued = std::move(queued_edits_);
  queued_edits_.clear();
  for (const auto& [edits, single] : queued) {
    const Outcome outcome = MakeEdits(edits, single);
    if (outcome.Ok) continue;
    // A single edit's refusal keeps its path; a batch keeps the whole edit list, since one message
    // covers all of it.
    apescene::Json refusal = {{"error", outcome.Message}};
    if (single) {
      refusal["path"] = edits[0]["path"];
    } else {
      refusal["edits"] = edits;
    }
    queued_refusals_.push_back(std::move(refusal));
  }
}

apescene::Json StudioEngine::ExportProgress() const {
  return {{"running", Exporting()},
          {"finished", export_finished_},
          {"done", export_done_},
          {"total", export_frames_},
          {"folder", export_folder_},
          {"error", export_error_},
          {"queuedEdits", queued_edits_.size()},
          {"refusedEdits", queued_refusals_}};
}

}  // namespace apestudio

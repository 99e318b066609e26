// Export: the document rendered from frame 1 into a folder as ape-render writes it, by a run of
// its own; the live run waits until it is done and then resumes where it was.
#include "studio/studio_engine.h"

namespace apestudio {

Outcome StudioEngine::StartExport(const std::string& folder) {
  if (Exporting()) return Outcome::Refused("an export is running already");
  std::string error;
  const std::filesystem::path path = folder_.Resolve(folder, &error);
  if (path.empty()) return Outcome::Refused(error);
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec))
    return Outcome::Refused(folder + " exists and is not a folder");
  // The live run goes first: rand and the clock serve one run at a time.
  resume_frame_ = Frame();
  run_.reset();
  export_run_ =
      SceneRun::Create(SourceOf(document_->Root()), options_.DeviceKind, loader_, clock_, &error);
  if (export_run_ == nullptr) {
    RunTo(resume_frame_);
    return Outcome::Refused(error);
  }
  export_output_ = std::make_unique<apeplayer::RenderOutput>();
  export_frames_ = export_run_->Settings().FrameCount();
  if (!export_output_->Open(path.string(), export_frames_, export_run_->Settings().Fps,
                            options_.DeviceKind == "gl", &error)) {
    export_run_.reset();
    export_output_.reset();
    RunTo(resume_frame_);
    return Outcome::Refused(error);
  }
  export_run_->Prime();
  export_done_ = 0;
  export_folder_ = folder;
  export_error_.clear();
  export_finished_ = false;
  return {};
}

void StudioEngine::TickExport() {
  std::string error;
  bool ok = export_output_->AddFrame(export_run_->RenderNext(), &error);
  if (ok) ++export_done_;
  if (ok && export_done_ < export_frames_) return;
  if (ok) ok = export_output_->Finish(&error);
  export_error_ = ok ? "" : error;
  export_finished_ = true;
  export_run_.reset();
  export_output_.reset();
  RunTo(resume_frame_);
}

apescene::Json StudioEngine::ExportProgress() const {
  return {{"running", Exporting()},  {"finished", export_finished_}, {"done", export_done_},
          {"total", export_frames_}, {"folder", export_folder_},     {"error", export_error_}};
}

}  // namespace apestudio

// The studio's running effect: the scene document and its history, the current run, playback,
// the viewport's view, saving and exporting. All of it lives on one thread (the engine's, once
// Start is called; the caller's before), because the device and the emitter's time and random
// numbers are per process; other threads reach it through Call and take pictures through
// WaitFrame. Its jobs are defined one file each: studio_engine.cpp (make-up and state),
// engine_thread.cpp, engine_playback.cpp, engine_edits.cpp, engine_files.cpp and
// engine_export.cpp.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/plugin_loader.h"
#include "platform/windows_types.h"
#include "player/render_output.h"
#include "player/video_writer.h"
#include "scene/scene_loader.h"
#include "studio/jpeg_encoder.h"
#include "studio/message_log.h"
#include "studio/scene_document.h"
#include "studio/scene_folder.h"
#include "studio/scene_run.h"

namespace apestudio {

struct StudioOptions {
  apescene::SceneSource Source;  // the scene opened first
  std::string Folder;            // the folder files are read from and written to
  std::string SaveName;          // the file Save writes when given no name
  std::string DeviceKind = "gl";
  // The plug-ins' loader, kept by the caller (e.g. one for a whole fuzzing process); null: the
  // engine makes its own.
  PluginLoader* Loader = nullptr;
  // The first scene is the file SaveName names, so saves replace it without asking.
  bool SourceIsSaveFile = false;
  // The example scenes offered as templates for a new scene (empty: only the empty one).
  std::string TemplatesFolder;
};

// A frame as the stream sends it.
struct PublishedFrame {
  std::uint64_t Serial = 0;  // grows with every frame published
  std::string Jpeg;
  std::string Stats;  // one line of JSON: frame, counts, channel times
};

// The outcome of a request that changes something: on refusal, the message (one line, for the
// page to show beside the field). A refusal that the user may overrule names the request's field
// that confirms it (`Confirm`, e.g. "overwrite"), and one that has a way out suggests it.
struct Outcome {
  bool Ok = true;
  std::string Message;
  std::string Confirm;
  std::string Suggestion;
  bool Queued = false;  // accepted, to be made later (an edit during an export)
  static Outcome Refused(std::string message) { return {false, std::move(message), "", "", false}; }
  static Outcome Ask(std::string confirm, std::string message) {
    return {false, std::move(message), std::move(confirm), "", false};
  }
};

class StudioEngine {
 public:
  // The stream's JPEG quality.
  static constexpr int kJpegQuality = 85;
  // The most edits that wait for an export.
  static constexpr std::size_t kMaximumQueuedEdits = 32;
  // The frame rate shown is measured over this many frames played.
  static constexpr std::size_t kRateFrames = 30;

  explicit StudioEngine(StudioOptions options);
  ~StudioEngine();
  StudioEngine(const StudioEngine&) = delete;
  StudioEngine& operator=(const StudioEngine&) = delete;

  // --- The engine's thread (engine_thread.cpp) ---
  // From now on the engine runs on its own thread, playing in real time (the current frame is
  // made again there, where the run's device will live).
  void Start();
  void Stop();
  // Runs `work` on the engine's thread (at once when it has none) and waits for it.
  void Call(const std::function<void()>& work);
  // The first frame published after `after`, waiting at most `timeout`; false when none came.
  bool WaitFrame(std::uint64_t after, std::chrono::milliseconds timeout, PublishedFrame* frame);

  // Everything below runs on the engine's thread (inside Call, or before Start).

  // --- What the page is shown (studio_engine.cpp) ---
  apescene::Json State() const;
  apescene::Json Inspector() const;
  const apescene::Json& Document() const { return document_->Root(); }
  // What the page draws over the frame shown (overlays.h).
  apescene::Json Overlays();

  // --- Scene files (engine_files.cpp) ---
  // Parses and runs the first scene and publishes its first frame. False with *error when the
  // scene or the device fails.
  bool Open(std::string* error);
  // Writes the document to `name` inside the folder (the save name when empty), changing only
  // the text of what was edited since the file was opened or last saved (scene_text.h). A file
  // that exists and was neither opened nor written by the studio is replaced only with
  // `overwrite`; the first time a file the studio did not create is replaced, it is kept as a
  // backup (file_writer.h).
  Outcome Save(const std::string& name, bool overwrite = false);
  // Opens another scene file of the folder: history, view and run start afresh. With unsaved
  // changes it asks first, unless `discard`.
  Outcome OpenFile(const std::string& name, bool discard = false);
  // Whether the document differs from the file as last opened or saved (a new scene: always).
  bool Unsaved() const;

  // --- The folder's scenes and pictures, and templates (engine_library.cpp) ---
  // {"scenes": the folder's *.json names, sorted, "current": the save name}.
  apescene::Json Scenes() const;
  // {"templates": [{"name", "description"}]}: an empty scene, then the templates folder's scenes
  // that name no files (which the folder of the new scene would not hold).
  apescene::Json Templates() const;
  // Opens the template `name` as a new scene, not yet saved, whose save name is the first free
  // one of new_effect.json, new_effect_2.json... With unsaved changes it asks first, unless
  // `discard`.
  Outcome NewScene(const std::string& name, bool discard = false);
  // {"builtin": the built-in pictures' names, "files": the folder's *.png names, sorted}.
  apescene::Json Textures() const;
  // A PNG file showing the picture `name`: a built-in one as the renderer draws it, or a PNG file
  // of the folder (regular, within a PNG's size, a picture PNG reads). False with why in *error.
  bool TexturePreview(const std::string& name, std::string* png, std::string* error) const;

  // --- Edits (engine_edits.cpp) ---
  Outcome Edit(const apescene::Json& path, const apescene::Json& value);
  // Several edits ({"path", "value"} each, made in turn) as one step of the history, all or
  // nothing: a refusal names the failing edit's path and changes nothing.
  Outcome Edits(const apescene::Json& edits);
  // Renames the channel `from` to `to` where it stands among "channels", every place that names it
  // following (channel_rename.h), as one step of the history; *rewritten counts those places. A
  // missing channel, a name taken already or one no channel may have is refused.
  Outcome RenameChannel(const std::string& from, const std::string& to, std::size_t* rewritten);
  // Writes the viewport's view into the scene's camera ("eye" and "target") as one edit; the
  // viewport then shows the scene's camera, which is that view.
  Outcome CameraFromView();
  Outcome Undo();
  Outcome Redo();

  // --- Playback (engine_playback.cpp) ---
  void SetPlaying(bool playing) {
    playing_ = playing;
    played_at_.clear();
  }
  bool Playing() const { return playing_; }
  Outcome Step();
  Outcome Restart();
  Outcome Seek(int frame);
  Outcome SetView(const D3DXVECTOR3& eye, const D3DXVECTOR3& target);
  Outcome ResetView();
  // One step of the engine's own work: the next frame when playing and due, or the next frame of
  // an export. The thread calls it; without one, tests do.
  void Tick();
  int Frame() const;

  // --- Export (engine_export.cpp) ---
  // Renders into `folder`, which must be new or empty (the export writes only its own files);
  // else it is refused with a free name suggested.
  // With `from_view`, from the viewport's view instead of the scene's camera; `video` "mp4" or
  // "webm" adds a video of the frames (video.mp4, video.webm) as ape-render --video makes it.
  Outcome StartExport(const std::string& folder, bool from_view = false,
                      const std::string& video = "none");
  apescene::Json ExportProgress() const;
  bool Exporting() const { return export_run_ != nullptr; }

 private:
  // --- Edits (engine_edits.cpp) ---
  // Edit and Edits: `single` words refusals for the one field edited, without its path.
  Outcome MakeEdits(const apescene::Json& edits, bool single);
  // Shows `next`, the document with a change at `path`, from the current frame, and makes it the
  // document with `commit` once it loads. While playing, a change of one inline link value reaches
  // the running effect at once (the edited document is loaded without a device for the value);
  // otherwise the document is built afresh on the device and re-simulated to the current frame.
  // Either way the edited document is loaded once, and a refusal leaves everything as it was.
  // `next` and `path` are not read once `commit` has run (it may take them away).
  Outcome ShowChange(const apescene::Json& next, const apescene::Json& path,
                     const std::function<void()>& commit);

  // --- Playback (engine_playback.cpp) ---
  apescene::SceneSource SourceOf(const apescene::Json& root) const;
  // A run of `source` on the studio's device, or null with the reason in *error; *loads tells
  // whether the scene itself loads (when the device fails, the scene is loaded without one to
  // tell).
  std::unique_ptr<SceneRun> BuildRun(const apescene::SceneSource& source, std::string* error,
                                     bool* loads);
  // A new run of the document, rendered up to `frame` (at least 1) and published.
  Outcome RunTo(int frame);
  // Makes `run` the current one, rendered up to `frame` and published; a null run (that failed
  // with `error`) leaves none.
  Outcome Adopt(std::unique_ptr<SceneRun> run, const std::string& error, int frame,
                bool draw_passed = false);
  // Renders the current run on to `frame` (clamped to the timeline), publishing that frame only.
  // The frames passed on the way are only simulated, unless `draw_passed`; a frame that comes out
  // inexact after them (FrameResult::Inexact) is shown from a new run that draws them.
  void ShowFrame(int frame, bool draw_passed = false);
  void RenderAndPublish();
  void PublishResult(const apeplayer::FrameResult& result);
  // The shown frame's counts and the measured frame rate, for the page's viewport.
  apescene::Json Stats() const;

  // --- Scene files (engine_files.cpp) ---
  // Readies `source` to be opened: its document in *root and its run in *run (null when only the
  // device failed, with the reason in *error). False when the scene does not open, with the
  // loader's or the studio's reason (after `limits_prefix`) in *error.
  bool Prepare(const apescene::SceneSource& source, const std::string& limits_prefix,
               apescene::Json* root, std::unique_ptr<SceneRun>* run, std::string* error);
  // Makes `root` the document (history starts afresh) and `run`, at its first frame, the shown run.
  Outcome OpenDocument(apescene::Json root, std::string text, std::unique_ptr<SceneRun> run,
                       const std::string& error);

  // --- Export (engine_export.cpp) ---
  void TickExport();
  // Makes the edits that waited for the export, noting those refused.
  void RunQueuedEdits();

  // --- The engine's thread (engine_thread.cpp) ---
  // Hands `frame` to the threads waiting in WaitFrame.
  void Publish(PublishedFrame frame);

  StudioOptions options_;
  SceneFolder folder_;
  std::unique_ptr<PluginLoader> own_loader_;
  PluginLoader& loader_;
  TestClock clock_;
  std::unique_ptr<SceneDocument> document_;
  // The file as last opened or saved: its text and its document, which a save patches.
  std::string saved_text_;
  apescene::Json saved_root_;
  // Files of the folder the studio opened or wrote (replaced without asking), those it created
  // (replaced without a backup) and those it has backed up already.
  std::set<std::filesystem::path> own_files_;
  std::set<std::filesystem::path> created_files_;
  std::set<std::filesystem::path> backed_up_files_;
  std::unique_ptr<SceneRun> run_;
  JpegEncoder jpeg_;
  bool playing_ = true;
  int revision_ = 0;  // counts the document's changes, so the page knows to show it afresh
  // The run took a change while running, so it is no longer the document's replay: scrubbing
  // builds it afresh rather than going on from it.
  bool changed_while_running_ = false;
  std::optional<std::pair<D3DXVECTOR3, D3DXVECTOR3>> view_;  // eye, target
  std::chrono::steady_clock::time_point next_frame_due_;
  // The shown frame's particle counts (all emitters, then each), and when the frames played
  // lately were shown, for the measured frame rate.
  apeplayer::ParticleCounts shown_counts_;
  std::vector<apeplayer::ParticleCounts> shown_counts_each_;
  std::deque<std::chrono::steady_clock::time_point> played_at_;
  std::string last_error_;
  bool never_saved_ = false;  // a new scene, not yet written to a file

  // Export: a run of its own, from frame 1; the live run waits until it is done.
  std::unique_ptr<SceneRun> export_run_;
  std::unique_ptr<apeplayer::RenderOutput> export_output_;
  std::unique_ptr<apeplayer::VideoWriter> export_video_;
  int export_frames_ = 0;
  int export_done_ = 0;
  int resume_frame_ = 1;
  std::string export_folder_;
  std::string export_error_;
  bool export_finished_ = false;
  // Each a list of edits, and whether it came as one edit.
  std::vector<std::pair<apescene::Json, bool>> queued_edits_;
  apescene::Json queued_refusals_ = apescene::Json::array();

  // Between threads.
  std::thread thread_;
  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::mutex frame_mutex_;
  std::condition_variable frame_published_;
  PublishedFrame latest_;
};

}  // namespace apestudio

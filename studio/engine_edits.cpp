// Edits, undo and redo: each is checked, shown from the current frame and only then made part of
// the document.
#include <cctype>
#include <cmath>

#include "studio/channel_rename.h"
#include "studio/edit_rules.h"
#include "studio/live_edit.h"
#include "studio/scene_document.h"
#include "studio/studio_engine.h"

namespace apestudio {
namespace {

using apescene::Json;

// The loader's message without its "<name>:<line>:<column>: " start: an edited document is
// checked as one line of text, so its line says nothing.
std::string WithoutPlace(const std::string& message, const std::string& name) {
  if (message.compare(0, name.size() + 1, name + ":") != 0) return message;
  std::size_t at = name.size() + 1;
  while (at < message.size() &&
         (std::isdigit(static_cast<unsigned char>(message[at])) != 0 || message[at] == ':'))
    ++at;
  while (at < message.size() && message[at] == ' ') ++at;
  return message.substr(at);
}

// A name as the page quotes it, on one line whatever it holds.
std::string Quoted(const std::string& name) {
  return JsonText(Json(name));
}

}  // namespace

Outcome StudioEngine::Edit(const Json& path, const Json& value) {
  return MakeEdits(Json::array({{{"path", path}, {"value", value}}}), true);
}

Outcome StudioEngine::Edits(const Json& edits) {
  return MakeEdits(edits, false);
}

Outcome StudioEngine::MakeEdits(const Json& edits, bool single) {
  if (const std::string problem = EditListProblem(edits); !problem.empty())
    return Outcome::Refused(problem);
  Json paths = Json::array();
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const Json& path = edits[i]["path"];
    if (const std::string problem = CheckEditValue(path, edits[i]["value"]); !problem.empty())
      return Outcome::Refused(single ? problem : EditPlace(i, path) + ": " + problem);
    paths.push_back(path);
  }
  if (Exporting()) {
    if (queued_edits_.size() >= kMaximumQueuedEdits)
      return Outcome::Refused("too many edits wait for the export: wait until it is done");
    queued_edits_.emplace_back(edits, single);
    Outcome queued;
    queued.Queued = true;
    queued.Message = "waits for the export";
    return queued;
  }
  Json next;
  std::string error;
  const bool made = single ? document_->WithEdit(paths[0], edits[0]["value"], &next, &error)
                           : document_->WithEdits(edits, &next, &error);
  if (!made) return Outcome::Refused(error);
  const Json place = single ? paths[0] : document_->ChangedPlace(next, paths);
  return ShowChange(next, place, [&] { document_->Commit(std::move(next), place); });
}

Outcome StudioEngine::RenameChannel(const std::string& from, const std::string& to,
                                    std::size_t* rewritten) {
  *rewritten = 0;
  if (Exporting()) return Outcome::Refused("an export is running: rename when it is done");
  const Json& root = document_->Root();
  const auto channels = root.find("channels");
  if (channels == root.end() || !channels->is_object() || !channels->contains(from))
    return Outcome::Refused("there is no channel named " + Quoted(from) + " to rename");
  if (to == from) return Outcome::Refused("the channel is named " + Quoted(to) + " already");
  if (const std::string problem = CheckChannelName(to); !problem.empty())
    return Outcome::Refused(problem);
  if (channels->contains(to))
    return Outcome::Refused("a channel named " + Quoted(to) + " exists already");
  std::size_t places = 0;
  Json next = root;
  next["channels"] = RenamedChannels(*channels, from, to, &places);
  // The key order changed at "channels": the step keeps that object, so undo puts the old name
  // back at its place.
  const Json path = {"channels"};
  const Outcome outcome = ShowChange(next, path, [&] { document_->Commit(std::move(next), path); });
  if (outcome.Ok) *rewritten = places;
  return outcome;
}

Outcome StudioEngine::CameraFromView() {
  if (Exporting()) return Outcome::Refused("an export is running: wait until it is done");
  if (!view_) return Outcome::Refused("the viewport shows the scene's camera already");
  // To a ten-thousandth of a unit, as a person would write it: far below a pixel.
  const auto written = [](const D3DXVECTOR3& v) {
    Json point = Json::array();
    for (const float part : {v.x, v.y, v.z}) point.push_back(std::round(part * 1e4) / 1e4);
    return point;
  };
  const Json edits = {{{"path", {"camera", "eye"}}, {"value", written(view_->first)}},
                      {{"path", {"camera", "target"}}, {"value", written(view_->second)}}};
  // The scene's camera becomes the view, so the viewport shows it as a render of the file does.
  const auto view = view_;
  view_.reset();
  const Outcome outcome = MakeEdits(edits, false);
  if (!outcome.Ok) view_ = view;
  return outcome;
}

Outcome StudioEngine::Undo() {
  if (Exporting()) return Outcome::Refused("an export is running: undo when it is done");
  Json previous, path;
  if (!document_->UndoPreview(&previous, &path)) return Outcome::Refused("nothing to undo");
  return ShowChange(previous, path, [this] { document_->Undo(); });
}

Outcome StudioEngine::Redo() {
  if (Exporting()) return Outcome::Refused("an export is running: redo when it is done");
  Json next, path;
  if (!document_->RedoPreview(&next, &path)) return Outcome::Refused("nothing to redo");
  return ShowChange(next, path, [this] { document_->Redo(); });
}

Outcome StudioEngine::ShowChange(const Json& next, const Json& path,
                                 const std::function<void()>& commit) {
  if (const std::string limits = CheckStudioLimits(next); !limits.empty())
    return Outcome::Refused(limits);
  const apescene::SceneSource source = SourceOf(next);
  std::string error;
  LinkPlace place;
  if (playing_ && run_ != nullptr &&
      FindLiveEditableChange(path, document_->Root(), next, &place) &&
      CanTakeLinkValue(run_->GetScene(), place)) {
    const std::unique_ptr<SceneRun> edited =
        SceneRun::Create(source, "null", loader_, clock_, &error);
    if (edited == nullptr) return Outcome::Refused(WithoutPlace(error, source.DisplayName));
    commit();
    ++revision_;
    if (CopyLinkValue(edited->GetScene(), run_->GetScene(), place)) {
      changed_while_running_ = true;
      return {};
    }
    // The edited scene linked another kind of channel there: it is built afresh.
    return RunTo(Frame());
  }
  bool loads = false;
  std::unique_ptr<SceneRun> run = BuildRun(source, &error, &loads);
  if (!loads) return Outcome::Refused(WithoutPlace(error, source.DisplayName));
  const int frame = Frame();
  commit();
  ++revision_;
  return Adopt(std::move(run), error, frame);
}

}  // namespace apestudio

// The engine's make-up and what it reports to the page.
#include "studio/studio_engine.h"

#include "studio/inspector.h"
#include "studio/overlays.h"

namespace apestudio {
namespace {

using apescene::Json;

Json VectorJson(const D3DXVECTOR3& v) {
  return Json::array({v.x, v.y, v.z});
}

}  // namespace

// options_ is built first from the moved options, so the later initializers read options_, not
// `options`. own_loader_ exists only when no loader was given, and loader_ refers to whichever
// loader is in use.
StudioEngine::StudioEngine(StudioOptions options)
    : options_(std::move(options)),
      folder_(options_.Folder),
      own_loader_(options_.Loader == nullptr ? std::make_unique<PluginLoader>() : nullptr),
      loader_(options_.Loader != nullptr ? *options_.Loader : *own_loader_) {}

StudioEngine::~StudioEngine() {
  // Stop is called before the runs are released below, so the engine's thread is no longer working
  // with them when they go.
  Stop();
  export_run_.reset();
  run_.reset();  // every channel goes before the loader unloads their libraries
}

Json StudioEngine::State() const {
  Json state = {{"scene", options_.Source.DisplayName},
                {"saveName", options_.SaveName},
                {"device", options_.DeviceKind},
                {"frame", Frame()},
                {"playing", playing_},
                {"revision", revision_},
                {"undo", document_->UndoDepth()},
                {"redo", document_->RedoDepth()},
                {"exporting", Exporting()},
                {"unsaved", Unsaved()},
                {"queuedEdits", queued_edits_.size()},
                {"error", last_error_},
                {"stats", Stats()}};
  // The messages of the run at work: the export's while there is one.
  const SceneRun* working = Exporting() ? export_run_.get() : run_.get();
  // An empty log is used when there is no run, so "messages" is still an array and "messageTotal"
  // that log's total.
  const MessageLog none;
  const MessageLog& log = working != nullptr ? working->Messages() : none;
  Json messages = Json::array();
  for (const MessageLog::Entry& entry : log.Entries())
    messages.push_back({{"text", entry.Text}, {"count", entry.Count}});
  state["messages"] = messages;
  state["messageTotal"] = log.Total();
  // The timeline, size, channel names, warnings, background and view are reported only while a run
  // exists. Without one, the page gets just the common fields and the messages.
  if (run_ != nullptr) {
    apescene::Scene& scene = run_->GetScene();
    const apescene::RenderSettings& settings = run_->Settings();
    state["frames"] = settings.FrameCount();
    state["fps"] = settings.Fps;
    state["width"] = settings.Width;
    state["height"] = settings.Height;
    Json names = Json::array();
    for (const auto& channel : scene.Channels) names.push_back(ChannelName(scene, channel.get()));
    state["channelNames"] = names;
    Json warnings = Json::array();
    // A warning at the document's root is shown as its message alone; any other is shown as "path:
    // message".
    for (const apescene::SceneWarning& warning : scene.Warnings)
      warnings.push_back((warning.Path.IsRoot() ? "" : warning.Path.Text() + ": ") +
                         warning.Message);
    state["warnings"] = warnings;
    // Keeps the low 24 bits, the colour without its top byte: 0x80FF0000 is reported as 0xFF0000.
    state["background"] = settings.Background & 0xFFFFFFu;
    state["view"] = {{"eye", VectorJson(scene.View.Eye.Sample(0.0))},
                     {"target", VectorJson(scene.View.Target.Sample(0.0))}};
  }
  return state;
}

Json StudioEngine::Overlays() {
  if (run_ == nullptr)
    return {{"view", nullptr},
            {"colliders", Json::array()},
            {"attractors", Json::array()},
            {"emitters", Json::array()}};
  const apescene::RenderSettings& settings = run_->Settings();
  return DescribeOverlays(run_->GetScene(), document_->Root(), run_->Frame() / settings.Fps,
                          settings.Width, settings.Height);
}

Json StudioEngine::Inspector() const {
  // Without a run, the answer is an empty channel list.
  if (run_ == nullptr) return {{"channels", Json::array()}};
  return DescribeChannels(run_->GetScene(), document_->Root());
}

}  // namespace apestudio

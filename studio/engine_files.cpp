// Scene files: the scene opened first, other scene files of the folder, and saving.
#include <fstream>

#include "scene/scene_writer.h"
#include "studio/edit_rules.h"
#include "studio/studio_engine.h"

namespace apestudio {
namespace {

using apescene::Json;

bool HasJsonExtension(const std::string& name) {
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0;
}

}  // namespace

bool StudioEngine::Open(std::string* error) {
  Json root;
  std::unique_ptr<SceneRun> run;
  if (!Prepare(options_.Source, options_.Source.DisplayName + ": ", &root, &run, error))
    return false;
  const Outcome shown = OpenDocument(std::move(root), std::move(run), *error);
  if (!shown.Ok) *error = shown.Message;
  return shown.Ok;
}

Outcome StudioEngine::OpenFile(const std::string& name) {
  if (Exporting()) return Outcome::Refused("an export is running");
  if (!HasJsonExtension(name)) return Outcome::Refused("a scene file's name ends in .json");
  std::string error;
  const std::filesystem::path path = folder_.Resolve(name, &error);
  if (path.empty()) return Outcome::Refused(error);
  apescene::SceneSource source;
  if (!apescene::ReadSceneFile(path.string(), &source, &error))
    return Outcome::Refused(name + ": cannot be read");
  source.DisplayName = name;
  Json root;
  std::unique_ptr<SceneRun> run;
  if (!Prepare(source, "", &root, &run, &error)) return Outcome::Refused(error);
  options_.Source.DisplayName = name;
  options_.SaveName = name;
  ++revision_;
  return OpenDocument(std::move(root), std::move(run), error);
}

bool StudioEngine::Prepare(const apescene::SceneSource& source, const std::string& limits_prefix,
                           Json* root, std::unique_ptr<SceneRun>* run, std::string* error) {
  try {
    *root = Json::parse(source.Text, nullptr, true, /*ignore_comments=*/true);
  } catch (const std::exception&) {
    *root = nullptr;  // the loader says why, with the line
  }
  if (const std::string limits = CheckStudioLimits(*root); !limits.empty()) {
    // A file that does not load gets the loader's message first.
    if (SceneRun::Create(source, "null", loader_, clock_, error) != nullptr)
      *error = limits_prefix + limits;
    return false;
  }
  bool loads = false;
  *run = BuildRun(source, error, &loads);
  return loads;
}

Outcome StudioEngine::OpenDocument(Json root, std::unique_ptr<SceneRun> run,
                                   const std::string& error) {
  document_ = std::make_unique<SceneDocument>(std::move(root));
  return Adopt(std::move(run), error, 1);
}

Outcome StudioEngine::Save(const std::string& name) {
  const std::string file = name.empty() ? options_.SaveName : name;
  if (!HasJsonExtension(file)) return Outcome::Refused("a scene file's name ends in .json");
  std::string error;
  const std::filesystem::path path = folder_.Resolve(file, &error);
  if (path.empty()) return Outcome::Refused(error);
  std::string text;
  try {
    text = apescene::WriteSceneText(document_->Root());
  } catch (const std::exception& e) {
    return Outcome::Refused(std::string("the scene cannot be written: ") + e.what());
  }
  // Written beside and renamed over, so a failed write never leaves half a scene.
  const std::filesystem::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      return Outcome::Refused("cannot write " + file);
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return Outcome::Refused("cannot write " + file + ": " + ec.message());
  }
  options_.SaveName = file;
  return {};
}

}  // namespace apestudio

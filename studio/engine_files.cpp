// Scene files: the scene opened first, other scene files of the folder, and saving.
#include <malloc.h>

#include "scene/scene_writer.h"
#include "studio/edit_rules.h"
#include "studio/file_writer.h"
#include "studio/scene_text.h"
#include "studio/studio_engine.h"

namespace apestudio {
namespace {

using apescene::Json;

// At least one character must come before ".json". "a.json" (6 characters) passes, but ".json"
// alone (5 characters) does not.
bool HasJsonExtension(const std::string& name) {
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0;
}

}  // namespace

// The first scene's limit messages are prefixed with its display name. If it came from the save
// file and that file exists, it is marked as opened here, so the first Save does not ask before
// overwriting it.
bool StudioEngine::Open(std::string* error) {
  Json root;
  std::unique_ptr<SceneRun> run;
  if (!Prepare(options_.Source, options_.Source.DisplayName + ": ", &root, &run, error))
    return false;
  if (options_.SourceIsSaveFile) {
    std::string ignored;
    const std::filesystem::path opened = folder_.Resolve(options_.SaveName, &ignored);
    if (!opened.empty() && std::filesystem::exists(opened)) own_files_.insert(opened);
  }
  // error may hold a device failure from BuildRun; Adopt turns a null run into a refusal carrying
  // that message.
  const Outcome shown = OpenDocument(std::move(root), options_.Source.Text, std::move(run), *error);
  if (!shown.Ok) *error = shown.Message;
  return shown.Ok;
}

// Nothing about the current scene changes until the file has been read and Prepare succeeds, so a
// refused file leaves the open scene as it was.
Outcome StudioEngine::OpenFile(const std::string& name, bool discard) {
  if (Exporting()) return Outcome::Refused("an export is running");
  if (!HasJsonExtension(name)) return Outcome::Refused("a scene file's name ends in .json");
  std::string error;
  const std::filesystem::path path = folder_.Resolve(name, &error);
  if (path.empty()) return Outcome::Refused(error);
  if (!discard && Unsaved())
    return Outcome::Ask("discard",
                        "the scene has changes that are not saved: save them first, "
                        "or open " +
                            name + " and discard them");
  apescene::SceneSource source;
  if (!apescene::ReadSceneFile(path.string(), &source, &error))
    return Outcome::Refused(name + error.substr(path.string().size()));
  source.DisplayName = name;
  Json root;
  std::unique_ptr<SceneRun> run;
  if (!Prepare(source, "", &root, &run, &error)) return Outcome::Refused(error);
  options_.Source.DisplayName = name;
  options_.SaveName = name;
  own_files_.insert(path);
  ++revision_;
  view_.reset();  // the viewport's own view belonged to the scene closed
  return OpenDocument(std::move(root), std::move(source.Text), std::move(run), error);
}

// Parsing may throw, and a failure leaves root null. When CheckStudioLimits refuses, a load on the
// null device decides the message: the loader's own error if the scene does not load, otherwise
// the prefixed limit message.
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

Outcome StudioEngine::OpenDocument(Json root, std::string text, std::unique_ptr<SceneRun> run,
                                   const std::string& error) {
  // The opened text and root become the saved baseline that Unsaved and Save's text patching
  // compare against.
  saved_root_ = root;
  saved_text_ = std::move(text);
  never_saved_ = false;
  document_ = std::make_unique<SceneDocument>(std::move(root));
  // The old run is released before malloc_trim, so the trim can hand its memory back as well.
  run_.reset();
  // The closed scene's document, history and run are gone: their memory goes back to the system.
  malloc_trim(0);
  return Adopt(std::move(run), error, 1);
}

bool StudioEngine::Unsaved() const {
  // The whole document is compared with the saved root, so an edit that was undone back to the
  // saved state counts as saved.
  return never_saved_ || document_->Root() != saved_root_;
}

Outcome StudioEngine::Save(const std::string& name, bool overwrite) {
  const std::string file = name.empty() ? options_.SaveName : name;
  if (!HasJsonExtension(file)) return Outcome::Refused("a scene file's name ends in .json");
  std::string error;
  const std::filesystem::path path = folder_.Resolve(file, &error);
  if (path.empty()) return Outcome::Refused(error);
  std::error_code ec;
  // symlink_status is used so that a link, even a broken one, counts as an existing file.
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  if (exists && !own_files_.contains(path) && !overwrite)
    return Outcome::Ask("overwrite", file +
                                         " exists and was not opened here: replace it? (it "
                                         "is kept as a backup)");
  std::string text;
  // The saved text is patched first to keep its layout. Only when that fails is the document
  // written afresh, and the writer throws on text that is not UTF-8.
  if (!PatchSceneText(saved_text_, saved_root_, document_->Root(), &text)) {
    try {
      text = apescene::WriteSceneText(document_->Root());
    } catch (const Json::exception&) {
      return Outcome::Refused("the scene cannot be written: a text in it is not UTF-8");
    }
  }
  // A backup is made at most once per path, and never for a file this studio created.
  const bool backup = exists && !created_files_.contains(path) && !backed_up_files_.contains(path);
  std::string backup_name;
  if (!ReplaceFileText(path, file, text, backup, &backup_name, &error))
    return Outcome::Refused(error);
  if (!exists) created_files_.insert(path);
  if (backup) backed_up_files_.insert(path);
  own_files_.insert(path);
  saved_text_ = std::move(text);
  saved_root_ = document_->Root();
  never_saved_ = false;
  options_.SaveName = file;
  Outcome saved;
  saved.Message =
      "saved " + file +
      (backup_name.empty() ? "" : " (the file as it was is kept as " + backup_name + ")");
  return saved;
}

}  // namespace apestudio

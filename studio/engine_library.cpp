// What the page offers to open and to pick: the folder's scene files and PNG pictures, the
// built-in pictures, and the templates a new scene starts from.
#include <algorithm>

#include "scene/file_reading.h"
#include "scene/png_io.h"
#include "scene/procedural_images.h"
#include "studio/studio_engine.h"

namespace apestudio {
namespace {

using apescene::Json;
namespace fs = std::filesystem;

constexpr char kEmptyTemplate[] = "empty";
constexpr char kEmptyScene[] = R"({
  "description": "Nothing but the camera: add channels to make an effect.",
  "resolution": [640, 360],
  "fps": 30,
  "duration": 4,
  "seed": 1,
  "background": "#0B0D14",
  "camera": {"eye": [0, 1.5, -6], "target": [0, 1, 0], "fov": 45},
  "channels": {}
}
)";
// A built-in picture's preview is drawn at the size a texture has by default.
constexpr int kPreviewSize = 64;

bool EndsWith(const std::string& name, const std::string& end) {
  return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The names of the regular files in `folder` ending in `extension`, sorted; links are followed
// only to tell what they lead to (the folder's own rules apply when one is read).
std::vector<std::string> FilesEndingIn(const fs::path& folder, const std::string& extension) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (EndsWith(name, extension) && it->is_regular_file(ec)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the document names a file anywhere (an OBJ mesh, a texture's PNG).
bool NamesFiles(const Json& value) {
  if (value.is_object())
    for (const auto& [key, member] : value.items())
      if (((key == "obj" || key == "file") && member.is_string()) || NamesFiles(member))
        return true;
  if (value.is_array())
    return std::any_of(value.begin(), value.end(), [](const Json& v) { return NamesFiles(v); });
  return false;
}

// The templates: name and text of each, the empty one first.
std::vector<std::pair<std::string, std::string>> TemplateTexts(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> templates = {{kEmptyTemplate, kEmptyScene}};
  if (folder.empty()) return templates;
  for (const std::string& file : FilesEndingIn(folder, ".json")) {
    apescene::SceneSource source;
    std::string error;
    if (!apescene::ReadSceneFile((fs::path(folder) / file).string(), &source, &error)) continue;
    const Json root = Json::parse(source.Text, nullptr, false, /*ignore_comments=*/true);
    if (root.is_discarded() || NamesFiles(root)) continue;
    templates.emplace_back(file.substr(0, file.size() - 5), std::move(source.Text));
  }
  return templates;
}

}  // namespace

Json StudioEngine::Scenes() const {
  return {{"scenes", FilesEndingIn(folder_.Path(), ".json")}, {"current", options_.SaveName}};
}

Json StudioEngine::Templates() const {
  Json templates = Json::array();
  for (const auto& [name, text] : TemplateTexts(options_.TemplatesFolder)) {
    const Json root = Json::parse(text, nullptr, false, /*ignore_comments=*/true);
    const auto description = root.find("description");
    templates.push_back(
        {{"name", name},
         {"description",
          description != root.end() && description->is_string() ? *description : Json("")}});
  }
  return {{"templates", templates}};
}

Outcome StudioEngine::NewScene(const std::string& name, bool discard) {
  if (Exporting()) return Outcome::Refused("an export is running");
  std::string text;
  for (auto& [template_name, template_text] : TemplateTexts(options_.TemplatesFolder))
    if (template_name == name) text = std::move(template_text);
  if (text.empty()) return Outcome::Refused("there is no template \"" + name + "\"");
  if (!discard && Unsaved())
    return Outcome::Ask("discard",
                        "the scene has changes that are not saved: save them first, or start "
                        "the new scene and discard them");
  std::string save_name, error;
  for (int n = 1; n < 1000 && save_name.empty(); ++n) {
    const std::string candidate =
        n == 1 ? "new_effect.json" : "new_effect_" + std::to_string(n) + ".json";
    const fs::path path = folder_.Resolve(candidate, &error);
    std::error_code ec;
    if (!path.empty() && !fs::exists(fs::symlink_status(path, ec))) save_name = candidate;
  }
  if (save_name.empty()) return Outcome::Refused("no free name new_effect_N.json in the folder");
  const apescene::SceneSource source = {text, save_name, folder_.Path().string(), true};
  Json root;
  std::unique_ptr<SceneRun> run;
  if (!Prepare(source, "", &root, &run, &error)) return Outcome::Refused(error);
  options_.Source.DisplayName = save_name;
  options_.SaveName = save_name;
  ++revision_;
  view_.reset();
  const Outcome opened = OpenDocument(std::move(root), std::move(text), std::move(run), error);
  never_saved_ = true;
  return opened;
}

Json StudioEngine::Textures() const {
  return {{"builtin", apescene::ProceduralImageNames()},
          {"files", FilesEndingIn(folder_.Path(), ".png")}};
}

bool StudioEngine::TexturePreview(const std::string& name, std::string* png,
                                  std::string* error) const {
  apescene::Image image;
  const auto& builtin = apescene::ProceduralImageNames();
  if (std::find(builtin.begin(), builtin.end(), name) != builtin.end()) {
    if (!apescene::MakeProceduralImage(name, kPreviewSize, &image)) {
      *error = "the picture " + name + " cannot be drawn";
      return false;
    }
    return apescene::EncodePng(image, /*keep_alpha=*/true, png, error);
  }
  if (!EndsWith(name, ".png")) {
    *error = "a picture is a built-in one or a PNG file of the scene's folder";
    return false;
  }
  const fs::path path = folder_.Resolve(name, error);
  if (path.empty()) return false;
  // Read once, whole, within a PNG's limits; sent only when it starts as a picture.
  if (!apescene::ReadLimitedFile(path.string(), apescene::kImageFileKind, png, error)) {
    *error = name + ": " + *error;
    return false;
  }
  if (!apescene::ReadablePngHeader(*png, error)) {
    *error = name + " is not a PNG picture the renderer reads: " + *error;
    png->clear();
    return false;
  }
  return true;
}

}  // namespace apestudio

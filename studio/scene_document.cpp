/*
 * Every edit goes through Apply on a copy of the document, so a path that fails leaves root_
 * untouched. Commit then stores only the subtree at the anchor that AnchorDepth finds, as it was
 * before and after the edit. Undo and Redo put that subtree back in place and move the step
 * between the two stacks. One byte count covers both stacks. A new commit drops every redo step.
 */
#include "studio/scene_document.h"

#include <algorithm>

#include "scene/doc_path.h"

namespace apestudio {
namespace {

constexpr std::size_t kMaximumPathLength = 16;

bool IsIndex(const Json& step) {
  // A negative signed number such as -1 is neither a key nor an index, so ValidStep refuses it.
  return step.is_number_unsigned() || (step.is_number_integer() && step.get<long long>() >= 0);
}

// Whether a path step is usable: a key of reasonable length or an index.
bool ValidStep(const Json& step) {
  if (step.is_string()) return step.get_ref<const std::string&>().size() <= kMaximumKeyLength;
  return IsIndex(step);
}

// Where an edit at `path` changed `before` into `after`: how many steps of the path lead to the
// deepest place that both hold as the same member or element. A member added or removed, or an
// array grown or shrunk, anchors at its parent, so that restoring the anchor keeps the order of
// what surrounds it.
std::size_t AnchorDepth(const Json& path, const Json& before, const Json& after) {
  std::size_t depth = 0;
  const Json* old_place = &before;
  const Json* new_place = &after;
  // Walks both documents side by side and stops at the first step that they do not both hold.
  // Example: path ["a", 2], with a = [x, y, z] before and a = [x, y] after, gives depth 1, because
  // the arrays differ in size; the anchor is then "a".
  for (const Json& step : path) {
    if (step.is_string()) {
      const std::string& key = step.get_ref<const std::string&>();
      if (!old_place->is_object() || !new_place->is_object()) break;
      const auto old_member = old_place->find(key), new_member = new_place->find(key);
      if (old_member == old_place->end() || new_member == new_place->end()) break;
      old_place = &*old_member;
      new_place = &*new_member;
    } else {
      if (!old_place->is_array() || !new_place->is_array() ||
          old_place->size() != new_place->size() || step.get<std::size_t>() >= old_place->size())
        break;
      old_place = &(*old_place)[step.get<std::size_t>()];
      new_place = &(*new_place)[step.get<std::size_t>()];
    }
    ++depth;
  }
  return depth;
}

Json::json_pointer PointerOf(const Json& path, std::size_t depth) {
  Json::json_pointer pointer;
  for (std::size_t i = 0; i < depth; ++i)
    pointer.push_back(path[i].is_string() ? path[i].get<std::string>()
                                          : std::to_string(path[i].get<std::size_t>()));
  return pointer;
}

}  // namespace

std::string EditListProblem(const Json& edits) {
  if (!edits.is_array() || edits.empty() || edits.size() > SceneDocument::kMaximumEditsPerStep)
    return "expected a list of 1 to " + std::to_string(SceneDocument::kMaximumEditsPerStep) +
           " edits";
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const Json& edit = edits[i];
    if (!edit.is_object() || !edit.contains("path") || !edit.contains("value"))
      return "edit " + std::to_string(i + 1) + ": an edit needs \"path\" and \"value\"";
  }
  return "";
}

std::string EditPlace(std::size_t index, const Json& path) {
  return "edit " + std::to_string(index + 1) + " (" + PathText(path) + ")";
}

std::string JsonText(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string PathText(const Json& path) {
  if (!path.is_array() || !std::all_of(path.begin(), path.end(), ValidStep)) return path.dump();
  apescene::DocPath place;
  for (const Json& step : path)
    place = step.is_string() ? place.Key(step.get<std::string>())
                             : place.Index(step.get<std::size_t>());
  return place.Text();
}

std::size_t ApproximateBytes(const Json& value) {
  // These are estimates, not measurements. Every node counts sizeof(Json), each string, array and
  // object adds 48 for its container, and each object member adds another 48 plus its key.
  // Example: {"ab": 1} comes to 2 × sizeof(Json) + 2 × 48 + 2 bytes.
  constexpr std::size_t kNode = sizeof(Json), kContainer = 48;
  switch (value.type()) {
    case Json::value_t::string:
      return kNode + kContainer + value.get_ref<const std::string&>().size();
    case Json::value_t::array: {
      std::size_t bytes = kNode + kContainer;
      for (const Json& item : value) bytes += ApproximateBytes(item);
      return bytes;
    }
    case Json::value_t::object: {
      std::size_t bytes = kNode + kContainer;
      for (const auto& item : value.items())
        bytes += kContainer + item.key().size() + ApproximateBytes(item.value());
      return bytes;
    }
    default:
      return kNode;
  }
}

SceneDocument::SceneDocument(Json root) : root_(std::move(root)) {}

bool SceneDocument::Apply(Json* root, const Json& path, const Json& value, std::string* error) {
  if (!path.is_array() || path.empty() || path.size() > kMaximumPathLength) {
    *error = "the edit's path must be a list of 1 to 16 keys and indices";
    return false;
  }
  for (const Json& step : path) {
    if (!ValidStep(step)) {
      *error = "each step of the path must be a key (a string) or an index (0 or more)";
      return false;
    }
  }
  Json* place = root;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const Json& step = path[i];
    if (step.is_string() && place->is_object()) {
      place = &(*place)[step.get<std::string>()];  // adds a missing member as null
      // A member that was null, or was just added, becomes an object so that the next step can
      // enter it. A member holding a number or a string is left as it is, and the next step then
      // fails.
      if (place->is_null()) *place = Json::object();
    } else if (IsIndex(step) && place->is_array() && step.get<std::size_t>() < place->size()) {
      place = &(*place)[step.get<std::size_t>()];
    } else {
      *error = "the path leads nowhere in the scene (step " + std::to_string(i + 1) + ")";
      return false;
    }
  }
  const Json& last = path.back();
  if (last.is_string() && place->is_object()) {
    if (value.is_null()) {
      place->erase(last.get<std::string>());
    } else {
      (*place)[last.get<std::string>()] = value;
    }
  } else if (IsIndex(last) && place->is_array() && last.get<std::size_t>() <= place->size()) {
    // For arrays, an index equal to the size appends, and null there changes nothing. With [x, y],
    // index 2 and value 5 gives [x, y, 5]; index 1 and null gives [x].
    const std::size_t index = last.get<std::size_t>();
    if (value.is_null()) {
      if (index < place->size()) place->erase(index);
    } else if (index == place->size()) {
      place->push_back(value);
    } else {
      (*place)[index] = value;
    }
  } else {
    *error = "the path leads nowhere in the scene (its last step)";
    return false;
  }
  return true;
}

bool SceneDocument::WithEdit(const Json& path, const Json& value, Json* result,
                             std::string* error) const {
  Json next = root_;
  // Works on a copy, so both root_ and *result stay as they were when Apply fails.
  if (!Apply(&next, path, value, error)) return false;
  *result = std::move(next);
  return true;
}

bool SceneDocument::WithEdits(const Json& edits, Json* result, std::string* error) const {
  if (*error = EditListProblem(edits); !error->empty()) return false;
  Json next = root_;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const Json& edit = edits[i];
    if (!Apply(&next, edit["path"], edit["value"], error)) {
      *error = EditPlace(i, edit["path"]) + ": " + *error;
      return false;
    }
  }
  *result = std::move(next);
  return true;
}

Json SceneDocument::ChangedPlace(const Json& next, const Json& paths) const {
  Json common;
  // Cuts the common path down to the steps that every edit's anchor shares. Example: anchors ["a",
  // "b", 1] and ["a", "c"] leave ["a"]. An empty list of paths gives [], the whole document.
  for (const Json& path : paths) {
    const std::size_t depth = AnchorDepth(path, root_, next);
    if (common.is_null()) {
      common = Json::array();
      for (std::size_t i = 0; i < depth; ++i) common.push_back(path[i]);
      continue;
    }
    std::size_t shared = 0;
    while (shared < depth && shared < common.size() && common[shared] == path[shared]) ++shared;
    common.erase(common.begin() + static_cast<std::ptrdiff_t>(shared), common.end());
  }
  return common.is_null() ? Json::array() : common;
}

void SceneDocument::Commit(Json next, const Json& path) {
  Step step{path, PointerOf(path, AnchorDepth(path, root_, next)), Json(), Json(), 0};
  // AnchorDepth counts only steps that both documents hold, so .at finds the anchor in each.
  // Moving Before out of root_ avoids a copy, and root_ is overwritten by next just below.
  step.Before = std::move(root_.at(step.Anchor));
  step.After = next.at(step.Anchor);
  step.Bytes =
      ApproximateBytes(step.Before) + ApproximateBytes(step.After) + ApproximateBytes(step.Path);
  root_ = std::move(next);
  // A new commit ends the redo branch. Its steps' bytes leave the count before this step's bytes
  // are added.
  for (const Step& dropped : redo_) history_bytes_ -= dropped.Bytes;
  redo_.clear();
  history_bytes_ += step.Bytes;
  undo_.push_back(std::move(step));
  Trim();
}

void SceneDocument::Trim() {
  // Only undo steps are dropped, oldest first. A single step larger than kHistoryBytes is dropped
  // as well, which leaves undo_ empty.
  while (!undo_.empty() && (undo_.size() > kHistoryLimit || history_bytes_ > kHistoryBytes)) {
    history_bytes_ -= undo_.front().Bytes;
    undo_.pop_front();
  }
}

Json SceneDocument::Applied(Json root, const Step& step, bool after) {
  root.at(step.Anchor) = after ? step.After : step.Before;
  return root;
}

bool SceneDocument::UndoPreview(Json* root, Json* path) const {
  if (undo_.empty()) return false;
  *root = Applied(root_, undo_.back(), false);
  *path = undo_.back().Path;
  return true;
}

bool SceneDocument::RedoPreview(Json* root, Json* path) const {
  if (redo_.empty()) return false;
  *root = Applied(root_, redo_.back(), true);
  *path = redo_.back().Path;
  return true;
}

bool SceneDocument::Undo() {
  if (undo_.empty()) return false;
  // The step moves between stacks without changing history_bytes_, since the count covers both
  // stacks.
  root_.at(undo_.back().Anchor) = undo_.back().Before;
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  return true;
}

bool SceneDocument::Redo() {
  if (redo_.empty()) return false;
  root_.at(redo_.back().Anchor) = redo_.back().After;
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  return true;
}

}  // namespace apestudio

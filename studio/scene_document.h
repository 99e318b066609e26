// The scene being edited, as its JSON document, with the edits' history for undo and redo. An
// edit replaces one value at a path; the caller checks the resulting document (by loading it)
// before committing it, so a refused edit leaves the document as it was. The history keeps each
// edit's path, so that an undo or redo says where it changes the document as an edit does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scene/json_values.h"

namespace apestudio {

using Json = apescene::Json;

class SceneDocument {
 public:
  explicit SceneDocument(Json root);

  const Json& Root() const { return root_; }

  // The document with the value at `path` (a list of object keys and array indices) replaced:
  // missing object members are added, an index one past an array's end appends, and null
  // removes the member or element. False with the reason in *error when the path is malformed
  // or leads nowhere.
  bool WithEdit(const Json& path, const Json& value, Json* result, std::string* error) const;

  // A document of the history, and the path of the edit between it and the present document.
  struct Neighbour {
    Json Root;
    Json Path;
  };

  // Makes `next`, the document with an edit at `path`, the present one; Undo brings back the
  // previous one.
  void Commit(Json next, Json path);
  // What Undo and Redo would make the document; null when there is nothing to undo or redo.
  const Neighbour* UndoTarget() const { return undo_.empty() ? nullptr : &undo_.back(); }
  const Neighbour* RedoTarget() const { return redo_.empty() ? nullptr : &redo_.back(); }
  bool Undo();
  bool Redo();
  std::size_t UndoDepth() const { return undo_.size(); }
  std::size_t RedoDepth() const { return redo_.size(); }

  // The most edits remembered for undo.
  static constexpr std::size_t kHistoryLimit = 200;

 private:
  Json root_;
  std::vector<Neighbour> undo_;
  std::vector<Neighbour> redo_;
};

}  // namespace apestudio

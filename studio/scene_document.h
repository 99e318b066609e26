// The scene being edited, as its JSON document, with the edits' history for undo and redo. An
// edit replaces one value at a path; the caller checks the resulting document (by loading it)
// before committing it, so a refused edit leaves the document as it was. The history keeps each
// edit's path, so that an undo or redo says where it changes the document as an edit does, and
// only the part of the document an edit changed, so that its memory follows the edits' size; it
// holds at most kHistoryLimit steps and kHistoryBytes, dropping the oldest.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "scene/json_values.h"

namespace apestudio {

using Json = apescene::Json;

// The longest key a path may step through, in bytes.
inline constexpr std::size_t kMaximumKeyLength = 200;

// `value` as one line of JSON; text that is not UTF-8 is replaced rather than thrown at.
std::string JsonText(const Json& value);

// A path as the loader's messages write places: channels.sparks.links."Size Envelope"[2] (a
// malformed one as its JSON).
std::string PathText(const Json& path);
// Empty when `edits` is a list of 1 to SceneDocument::kMaximumEditsPerStep {"path", "value"},
// else why not; and how a refusal names the edit at `index` of such a list.
std::string EditListProblem(const Json& edits);
std::string EditPlace(std::size_t index, const Json& path);

// About how many bytes of memory a JSON value takes, for the studio's memory bounds.
std::size_t ApproximateBytes(const Json& value);

class SceneDocument {
 public:
  explicit SceneDocument(Json root);

  const Json& Root() const { return root_; }

  // The document with the value at `path` (a list of object keys and array indices) replaced:
  // missing object members are added, an index one past an array's end appends, and null
  // removes the member or element. False with the reason in *error when the path is malformed
  // or leads nowhere.
  bool WithEdit(const Json& path, const Json& value, Json* result, std::string* error) const;
  // The document with every edit of `edits` (a list of {"path", "value"}) made in turn, as
  // WithEdit makes one. False with the reason, after the failing edit's path, in *error.
  bool WithEdits(const Json& edits, Json* result, std::string* error) const;
  // The deepest place (a path) that holds every change the edits at `paths` made of the document
  // to give `next`: what an undo of them all restores.
  Json ChangedPlace(const Json& next, const Json& paths) const;

  // Makes `next`, the document with an edit at `path`, the present one; Undo brings back the
  // previous one.
  void Commit(Json next, const Json& path);
  // The document Undo or Redo would make and the path of the edit it reverses or repeats; false
  // when there is nothing to undo or redo.
  bool UndoPreview(Json* root, Json* path) const;
  bool RedoPreview(Json* root, Json* path) const;
  bool Undo();
  bool Redo();
  std::size_t UndoDepth() const { return undo_.size(); }
  std::size_t RedoDepth() const { return redo_.size(); }
  std::size_t HistoryBytes() const { return history_bytes_; }

  // The most edits one step of the history may make.
  static constexpr std::size_t kMaximumEditsPerStep = 1000;
  // The most edits remembered for undo, and the most memory they may take.
  static constexpr std::size_t kHistoryLimit = 200;
  static constexpr std::size_t kHistoryBytes = std::size_t{64} << 20;

 private:
  // One edit: the value at `Anchor` (the deepest place that holds the whole change, as a JSON
  // pointer) before and after it.
  struct Step {
    Json Path;
    Json::json_pointer Anchor;
    Json Before;
    Json After;
    std::size_t Bytes;
  };
  static Json Applied(Json root, const Step& step, bool after);
  static bool Apply(Json* root, const Json& path, const Json& value, std::string* error);
  void Trim();

  Json root_;
  std::deque<Step> undo_;
  std::deque<Step> redo_;
  std::size_t history_bytes_ = 0;
};

}  // namespace apestudio

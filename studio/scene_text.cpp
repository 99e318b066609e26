#include "studio/scene_text.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "scene/scene_writer.h"

namespace apestudio {
namespace {

using apescene::Json;
constexpr std::size_t kNone = std::string::npos;

// Where a value lies in the text: [Start, End), and for an array or object its items (an object's
// member values), where each member's key starts and ends and the comma after each item (kNone for
// none).
struct Node {
  std::size_t Start = 0;
  std::size_t End = 0;
  std::vector<Node> Items;
  std::vector<std::size_t> KeyStarts;
  std::vector<std::size_t> KeyEnds;
  std::vector<std::size_t> Commas;
};

// Walks a text that has already parsed as JSON with comments; anything unexpected throws.
class Scanner {
 public:
  explicit Scanner(const std::string& text) : text_(text) {}

  Node Root() {
    Node root = Value();
    SkipSpace();
    if (at_ != text_.size()) throw std::runtime_error("text after the document");
    return root;
  }

 private:
  char Peek() const {
    if (at_ >= text_.size()) throw std::runtime_error("the text ends early");
    return text_[at_];
  }
  void Expect(char c) {
    if (Peek() != c) throw std::runtime_error("unexpected character");
    ++at_;
  }
  void SkipSpace() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++at_;
      } else if (text_.compare(at_, 2, "//") == 0) {
        at_ = std::min(text_.find('\n', at_), text_.size());
      } else if (text_.compare(at_, 2, "/*") == 0) {
        const std::size_t end = text_.find("*/", at_ + 2);
        if (end == kNone) throw std::runtime_error("an open comment");
        at_ = end + 2;
      } else {
        return;
      }
    }
  }
  void String() {
    Expect('"');
    for (char c; (c = Peek()) != '"';) at_ += c == '\\' ? 2 : 1;
    ++at_;
  }
  Node Value() {
    SkipSpace();
    Node node;
    node.Start = at_;
    const char c = Peek();
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++at_;
      SkipSpace();
      if (Peek() == close) {
        ++at_;
      } else {
        for (;;) {
          if (c == '{') {
            SkipSpace();
            node.KeyStarts.push_back(at_);
            String();
            node.KeyEnds.push_back(at_);
            SkipSpace();
            Expect(':');
          }
          node.Items.push_back(Value());
          SkipSpace();
          if (Peek() == ',') {
            node.Commas.push_back(at_++);
          } else {
            node.Commas.push_back(kNone);
            Expect(close);
            break;
          }
        }
      }
    } else if (c == '"') {
      String();
    } else {
      while (at_ < text_.size() && std::string_view(",]} \t\r\n/").find(text_[at_]) == kNone) ++at_;
    }
    node.End = at_;
    return node;
  }

  const std::string& text_;
  std::size_t at_ = 0;
};

struct Edit {
  std::size_t Start;
  std::size_t End;
  std::string Text;
};

class Patcher {
 public:
  explicit Patcher(const std::string& text) : text_(text) {}

  // Edits that turn the value at `node`, `before`, into `after`.
  void Diff(const Node& node, const Json& before, const Json& after) {
    if (before == after) return;
    if (before.is_object() && after.is_object() && PatchObject(node, before, after)) return;
    if (before.is_array() && after.is_array() && before.size() == after.size() &&
        node.Items.size() == before.size()) {
      for (std::size_t i = 0; i < before.size(); ++i) Diff(node.Items[i], before[i], after[i]);
      return;
    }
    edits_.push_back({node.Start, node.End, Format(after, Indent(node.Start))});
  }

  // The text with the edits made; false when two of them overlap.
  bool Apply(std::string* patched) {
    std::sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) {
      return a.Start != b.Start ? a.Start < b.Start : a.End < b.End;
    });
    std::string out;
    std::size_t at = 0;
    for (const Edit& edit : edits_) {
      if (edit.Start < at) return false;
      out.append(text_, at, edit.Start - at);
      out += edit.Text;
      at = edit.End;
    }
    out.append(text_, at, kNone);
    *patched = std::move(out);
    return true;
  }

 private:
  std::size_t LineStart(std::size_t at) const {
    const std::size_t newline = at == 0 ? kNone : text_.rfind('\n', at - 1);
    return newline == kNone ? 0 : newline + 1;
  }
  // The blanks that begin the line holding `at`.
  std::string Indent(std::size_t at) const {
    const std::size_t start = LineStart(at);
    std::size_t end = start;
    while (end < text_.size() && (text_[end] == ' ' || text_[end] == '\t')) ++end;
    return text_.substr(start, end - start);
  }
  bool FirstOnLine(std::size_t at) const {
    return text_.find_first_not_of(" \t", LineStart(at)) == at;
  }
  // Past the blanks and a line comment after `at`: at the line's end when only those follow.
  std::size_t RestOfLine(std::size_t at) const {
    at = std::min(text_.find_first_not_of(" \t", at), text_.size());
    if (text_.compare(at, 2, "//") == 0) at = std::min(text_.find('\n', at), text_.size());
    return at;
  }
  bool AtLineEnd(std::size_t at) const {
    return at >= text_.size() || text_[at] == '\n' || text_[at] == '\r';
  }
  // A value as the writer lays it out, its later lines indented as the line it starts on.
  static std::string Format(const Json& value, const std::string& indent) {
    std::string text = apescene::WriteSceneText(value);
    text.pop_back();  // the writer's final newline
    std::string out;
    for (const char c : text) out += c == '\n' ? "\n" + indent : std::string(1, c);
    return out;
  }

  // The key each member of `before` has in `after`: its own, or the new key at its place when
  // neither object holds the other's key (a member renamed where it stands); none when removed.
  static std::vector<std::optional<std::string>> KeysAfter(const Json& before, const Json& after) {
    std::vector<std::optional<std::string>> now;
    auto place = after.begin();
    for (auto item = before.begin(); item != before.end(); ++item) {
      if (after.contains(item.key())) {
        now.emplace_back(item.key());
      } else if (place != after.end() && !before.contains(place.key())) {
        now.emplace_back(place.key());
      } else {
        now.emplace_back();
      }
      if (place != after.end()) ++place;
    }
    return now;
  }

  // Removes, renames, changes and adds members in place; false when the object is better written
  // whole (nothing kept, members reordered, or new members after a removed last one).
  bool PatchObject(const Node& node, const Json& before, const Json& after) {
    const std::size_t count = before.size();
    if (node.Items.size() != count || count == 0) return false;
    std::vector<std::string> keys;
    for (const auto& item : before.items()) keys.push_back(item.key());
    const std::vector<std::optional<std::string>> now = KeysAfter(before, after);
    std::vector<std::string> kept;
    for (const auto& key : now)
      if (key) kept.push_back(*key);
    const std::unordered_set<std::string> kept_keys(kept.begin(), kept.end());
    std::vector<std::string> added, order;
    for (const auto& item : after.items()) {
      if (kept_keys.contains(item.key())) {
        if (!added.empty()) return false;  // a new member before an old one
        order.push_back(item.key());
      } else {
        added.push_back(item.key());
      }
    }
    if (kept.empty() || order != kept) return false;
    const std::size_t last = count - 1;
    if (!now[last] && (!added.empty() || !now[last - 1])) return false;

    for (std::size_t i = 0; i < count; ++i) {
      if (now[i]) {
        if (*now[i] != keys[i])
          edits_.push_back({node.KeyStarts[i], node.KeyEnds[i], Json(*now[i]).dump()});
        Diff(node.Items[i], before[keys[i]], after[*now[i]]);
      } else if (i < last) {
        RemoveMember(node, i);
      } else {
        RemoveLastMember(node, i);
      }
    }
    if (!added.empty()) AddMembers(node, after, added);
    return true;
  }

  void RemoveMember(const Node& node, std::size_t i) {
    std::size_t start = node.KeyStarts[i];
    std::size_t end = RestOfLine(node.Commas[i] + 1);
    if (AtLineEnd(end) && FirstOnLine(start)) {
      start = LineStart(start);
      end = std::min(text_.find('\n', end), text_.size() - 1) + 1;
    } else {
      end = std::min(text_.find_first_not_of(" \t", node.Commas[i] + 1), end);
    }
    edits_.push_back({start, end, ""});
  }

  void RemoveLastMember(const Node& node, std::size_t i) {
    const std::size_t comma = node.Commas[i - 1];
    if (!FirstOnLine(node.KeyStarts[i])) {
      edits_.push_back({comma, node.Items[i].End, ""});
      return;
    }
    edits_.push_back({comma, comma + 1, ""});
    std::size_t end = RestOfLine(node.Items[i].End);
    if (end < text_.size() && text_[end] == '\n') ++end;
    edits_.push_back({LineStart(node.KeyStarts[i]), end, ""});
  }

  void AddMembers(const Node& node, const Json& after, const std::vector<std::string>& added) {
    const Node& last = node.Items.back();
    const std::size_t last_key = node.KeyStarts.back();
    const bool own_lines = FirstOnLine(last_key);
    const std::string indent = Indent(last_key);
    std::string members;
    for (const std::string& key : added)
      members += (own_lines ? ",\n" + indent : std::string(", ")) + Json(key).dump() + ": " +
                 Format(after[key], indent);
    const std::size_t line_end = RestOfLine(last.End);
    if (own_lines && AtLineEnd(line_end) && line_end != last.End) {
      // After the last member's own comment: the comma goes before the comment.
      edits_.push_back({last.End, last.End, ","});
      edits_.push_back({line_end, line_end, members.substr(1)});
    } else {
      edits_.push_back({last.End, last.End, members});
    }
  }

  const std::string& text_;
  std::vector<Edit> edits_;
};

}  // namespace

bool PatchSceneText(const std::string& text, const Json& before, const Json& after,
                    std::string* patched) {
  try {
    const Node root = Scanner(text).Root();
    Patcher patcher(text);
    patcher.Diff(root, before, after);
    std::string result;
    if (!patcher.Apply(&result)) return false;
    // Only a text that reads back as the document is used.
    if (Json::parse(result, nullptr, true, /*ignore_comments=*/true) != after) return false;
    *patched = std::move(result);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace apestudio

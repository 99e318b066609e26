#include "studio/channel_rename.h"

namespace apestudio {
namespace {

using apescene::Json;

// Makes `value` name `to` when it names `from`.
bool Renamed(Json* value, const std::string& from, const std::string& to) {
  if (!value->is_string() || value->get_ref<const std::string&>() != from) return false;
  *value = to;
  return true;
}

// The places in a channel definition that name `from`, rewritten; a link's inline definition
// (or one in a list) is a channel of its own and may name it too.
std::size_t RenameReferences(Json* definition, const std::string& from, const std::string& to) {
  if (!definition->is_object()) return 0;
  std::size_t rewritten = 0;
  const auto links = definition->find("links");
  if (links != definition->end() && links->is_object()) {
    for (Json& value : *links) {
      if (Renamed(&value, from, to)) {
        ++rewritten;
      } else if (value.is_array()) {
        for (Json& entry : value)
          rewritten += Renamed(&entry, from, to) ? 1 : RenameReferences(&entry, from, to);
      } else {
        rewritten += RenameReferences(&value, from, to);
      }
    }
  }
  const auto colliders = definition->find("colliders");
  if (colliders != definition->end() && colliders->is_array())
    for (Json& collider : *colliders)
      if (collider.is_object() && collider.contains("mesh") && Renamed(&collider["mesh"], from, to))
        ++rewritten;
  return rewritten;
}

}  // namespace

Json RenamedChannels(const Json& channels, const std::string& from, const std::string& to,
                     std::size_t* rewritten) {
  *rewritten = 0;
  Json renamed = Json::object();
  for (const auto& item : channels.items()) {
    Json& definition = renamed[item.key() == from ? to : item.key()] = item.value();
    *rewritten += RenameReferences(&definition, from, to);
  }
  return renamed;
}

}  // namespace apestudio

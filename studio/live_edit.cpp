#include "studio/live_edit.h"

#include <algorithm>
#include <cctype>

#include "channels/envelope/envelope_storage.h"
#include "host/link_channels.h"
#include "host/qen_channel.h"
#include "host/type_guids.h"
#include "scene/scene_maker.h"

namespace apestudio {
namespace {

using apescene::Json;

// A value that builds an inline channel with nothing animated: a number, a list (vector, matrix
// rows, envelope keys), or a transform object. Objects with "keys" (animation, or an envelope
// written as an object) are left to a fresh build.
bool InlineValue(const Json& value) {
  if (value.is_number() || value.is_array()) return true;
  return value.is_object() && !value.contains("type") && !value.contains("keys");
}

const Json* LinkValue(const Json& root, const LinkPlace& place) {
  const auto channels = root.find("channels");
  if (channels == root.end() || !channels->is_object()) return nullptr;
  const auto channel = channels->find(place.Channel);
  if (channel == channels->end() || !channel->is_object()) return nullptr;
  const auto links = channel->find("links");
  if (links == channel->end() || !links->is_object()) return nullptr;
  const auto value = links->find(place.LinkKey);
  return value == links->end() ? nullptr : &*value;
}

int LinkIndex(Qen_Channel* channel, const std::string& key) {
  const bool digits =
      !key.empty() && key.size() < 6 &&
      std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  return digits ? std::stoi(key) : channel->FindChildLinkByName(key);
}

bool Copyable(const GUID& type) {
  return type == kValueGuid || type == kValueVectorGuid || type == kMatrixGuid ||
         type == kEnvelopeStorageGuid;
}

// The channel linked at `place` when it is of the link's own type and of a kind whose value can be
// copied; its type in *type.
Qen_Channel* CopyableChild(const apescene::Scene& scene, const LinkPlace& place, GUID* type) {
  Qen_Channel* owner = scene.Find(place.Channel);
  if (owner == nullptr) return nullptr;
  const int index = LinkIndex(owner, place.LinkKey);
  const ChildCreation* link = owner->GetChildCreation(index);
  if (link == nullptr || link->LinkPosition == -1 || !Copyable(link->Type.TypeGuid)) return nullptr;
  Qen_Channel* child = owner->GetChild(index);
  if (child == nullptr || !(child->GetChannelType().TypeGuid == link->Type.TypeGuid))
    return nullptr;
  *type = link->Type.TypeGuid;
  return child;
}

}  // namespace

bool FindLiveEditableChange(const Json& path, const Json& before, const Json& after,
                            LinkPlace* place) {
  if (!path.is_array() || path.size() < 4 || path[0] != "channels" || path[2] != "links" ||
      !path[1].is_string() || !path[3].is_string())
    return false;
  *place = {path[1].get<std::string>(), path[3].get<std::string>()};
  const Json* old_value = LinkValue(before, *place);
  const Json* new_value = LinkValue(after, *place);
  if (old_value == nullptr || new_value == nullptr || *old_value == *new_value) return false;
  return InlineValue(*old_value) && InlineValue(*new_value);
}

bool CanTakeLinkValue(const apescene::Scene& live, const LinkPlace& place) {
  GUID type;
  Qen_Channel* to = CopyableChild(live, place, &type);
  if (to == nullptr) return false;
  // A shared channel would carry the change to other links too.
  return std::none_of(
      live.Named.begin(), live.Named.end(),
      [to](const apescene::Scene::NamedChannel& named) { return named.Channel == to; });
}

bool CopyLinkValue(const apescene::Scene& source, apescene::Scene& live, const LinkPlace& place) {
  GUID type, source_type;
  Qen_Channel* from = CopyableChild(source, place, &source_type);
  Qen_Channel* to = CopyableChild(live, place, &type);
  if (from == nullptr || !CanTakeLinkValue(live, place) || !(source_type == type)) return false;
  if (type == kValueGuid) {
    static_cast<Qen_ValueChannel*>(to)->SetValue(static_cast<Qen_ValueChannel*>(from)->GetValue());
  } else if (type == kValueVectorGuid) {
    static_cast<Qen_ValueVectorChannel*>(to)->SetVector(
        static_cast<Qen_ValueVectorChannel*>(from)->GetVector());
  } else if (type == kMatrixGuid) {
    static_cast<Qen_MatrixChannel*>(to)->SetMatrix(
        static_cast<Qen_MatrixChannel*>(from)->GetMatrix());
  } else {
    apescene::SetEnvelope(to, static_cast<Tev_EnvelopeStorage*>(from)->GetKeys());
  }
  return true;
}

}  // namespace apestudio

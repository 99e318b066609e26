#include "studio/inspector.h"

#include <cstring>

#include "host/link_channels.h"
#include "host/qen_channel.h"
#include "host/type_guids.h"
#include "scene/link_reference.h"

namespace apestudio {
namespace {

using apescene::Json;

std::string Text(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

const char* KindOf(const GUID& type, const std::string& name) {
  if (type == kValueGuid) return !name.empty() && name.back() == '?' ? "yesno" : "number";
  if (type == kValueVectorGuid) return "vector";
  if (type == kMatrixGuid) return "matrix";
  if (type == kEnvelopeStorageGuid) return "envelope";
  return "channel";
}

// The document's links object of a channel, or null.
const Json* DocumentLinks(const Json& document, const std::string& channel) {
  const auto channels = document.find("channels");
  if (channels == document.end() || !channels->is_object()) return nullptr;
  const auto definition = channels->find(channel);
  if (definition == channels->end() || !definition->is_object()) return nullptr;
  const auto links = definition->find("links");
  return links == definition->end() || !links->is_object() ? nullptr : &*links;
}

Json Settings(const Json& document, const std::string& channel) {
  Json settings = Json::object();
  const auto channels = document.find("channels");
  if (channels == document.end() || !channels->is_object()) return settings;
  const auto definition = channels->find(channel);
  if (definition == channels->end() || !definition->is_object()) return settings;
  for (const auto& item : definition->items())
    if (item.key() != "type" && item.key() != "links") settings[item.key()] = item.value();
  return settings;
}

// The per-second form of a link's unit: "units per logic step" is "units per second", and a
// force's "units per logic step per logic step ..." is "units per second²".
std::string PerSecondUnit(const apescene::LinkReference& reference) {
  const std::string unit(reference.Unit);
  const std::size_t per = unit.find(" per logic step");
  return unit.substr(0, per) + (reference.StepPower == 2 ? " per second\u00b2" : " per second");
}

// The emitter's logic rate as its links give it (a number, or a Value channel that is not
// animated), which turns per-second values into per-step ones; null when it has none.
Json LogicRate(const apescene::Scene& scene, const Json* links) {
  if (links == nullptr) return nullptr;
  for (const char* key : {"Logic Updates Per Second", "5"}) {
    const auto rate = links->find(key);
    if (rate == links->end()) continue;
    if (rate->is_number()) return *rate;
    if (!rate->is_string()) return nullptr;
    Qen_Channel* channel = scene.Find(rate->get<std::string>());
    const apescene::Scene::ChannelSource* source = channel ? scene.SourceOf(channel) : nullptr;
    if (channel == nullptr || !(channel->GetChannelType().TypeGuid == kValueGuid) ||
        (source != nullptr && source->Animated))
      return nullptr;
    return static_cast<Qen_ValueChannel*>(channel)->GetValue();
  }
  return nullptr;
}

Json DescribeLinks(const apescene::Scene& scene, const std::string& name, Qen_Channel* channel,
                   const Json& document) {
  Json links = Json::array();
  const std::string type_name = apescene::TypeNameOf(channel);
  const Json* written = DocumentLinks(document, name);
  for (int index = 0; index < channel->GetChildCreationCount(); ++index) {
    const ChildCreation* link = channel->GetChildCreation(index);
    if (link == nullptr) continue;
    const std::string link_name = Text(link->LinkName, sizeof link->LinkName);
    // The document may name the link or give its index in digits.
    std::string key = link_name;
    Json value = nullptr;
    if (written != nullptr) {
      if (written->contains(link_name)) {
        value = written->at(link_name);
      } else if (written->contains(std::to_string(index))) {
        key = std::to_string(index);
        value = written->at(key);
      }
    }
    Json choices = Json::array();
    for (const apescene::Scene::NamedChannel& named : scene.Named) {
      if (named.Channel == channel) continue;  // a channel is no link of its own
      const ChannelType type = named.Channel->GetChannelType();
      if (type.TypeGuid == link->Type.TypeGuid || type.BaseTypeGuid == link->Type.TypeGuid)
        choices.push_back(named.Name);
    }
    links.push_back({{"index", index},
                     {"name", link_name},
                     {"key", key},
                     {"type", Text(link->Type.TypeName, sizeof link->Type.TypeName)},
                     {"kind", KindOf(link->Type.TypeGuid, link_name)},
                     {"many", link->LinkPosition == -1},
                     {"value", value},
                     {"choices", choices}});
    // What the link reference says of it: its group, unit, default and meaning.
    if (const apescene::LinkReference* reference =
            apescene::FindLinkReference(type_name, link_name)) {
      Json& described = links.back();
      described["group"] = std::string(reference->Group);
      described["unit"] = std::string(reference->Unit);
      described["default"] = std::string(reference->Default);
      described["help"] = std::string(reference->Meaning);
      // Some yes/no links do not end in "?"; the reference knows them.
      if (described["kind"] == "number" && reference->Unit.substr(0, 6) == "yes/no")
        described["kind"] = "yesno";
      // The emitter's per-step speeds and forces may be written per second instead.
      if (type_name == "AdvancedParticleEmitter" && reference->StepPower > 0 &&
          (reference->Type == "Value" || reference->Type == "Value Vector")) {
        described["perSecond"] = reference->StepPower == 2 ? "per_second_squared" : "per_second";
        described["perSecondUnit"] = PerSecondUnit(*reference);
      }
    }
  }
  return links;
}

}  // namespace

Json DescribeChannels(const apescene::Scene& scene, const Json& document) {
  Json channels = Json::array();
  for (const apescene::Scene::NamedChannel& named : scene.Named) {
    if (named.Name == apescene::kCameraEyeChannelName) continue;
    channels.push_back({{"name", named.Name},
                        {"type", apescene::TypeNameOf(named.Channel)},
                        {"settings", Settings(document, named.Name)},
                        {"links", DescribeLinks(scene, named.Name, named.Channel, document)},
                        {"logicRate", LogicRate(scene, DocumentLinks(document, named.Name))}});
  }
  return {{"channels", channels}};
}

}  // namespace apestudio

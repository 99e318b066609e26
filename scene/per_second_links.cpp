// Values written per second ({"per_second": v} for speeds and spin, {"per_second_squared": v} for
// forces), turned into the per-logic-step values the channels read. The logic rate is the one of
// the emitter that owns the link, or of the emitters that use the attractor or smoke settings
// owning it; it is known only once every link is made, so each value is read at once (its faults
// found where it is written) and converted when the graph is complete.
#include <cmath>
#include <cstdio>

#include "channels/envelope/envelope_storage.h"
#include "emitter/link_table.h"
#include "host/link_channels.h"
#include "host/type_guids.h"
#include "scene/link_reference.h"
#include "scene/scene_builder.h"
#include "scene/scene_error.h"
#include "scene/scene_maker.h"

namespace apescene {
namespace {

constexpr const char* kPerSecond = "per_second";
constexpr const char* kPerSecondSquared = "per_second_squared";
constexpr const char* kOutOfRange = "per logic step this value is beyond the range of a float";
constexpr const char* kNeedsRate =
    "a per-second value needs the emitter's \"Logic Updates Per Second\" as a number above 0 "
    "among its links";

const std::function<float(const Json&, const DocPath&)> kNumber = ReadNumber;
const std::function<D3DXVECTOR3(const Json&, const DocPath&)> kVector = ReadVector3;

bool IsPerSecondForm(const Json& value) {
  return value.is_object() && (value.contains(kPerSecond) || value.contains(kPerSecondSquared));
}

bool Finite(float v) {
  return std::isfinite(v);
}
bool Finite(const D3DXVECTOR3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The track times `scale` at every key; false when a key leaves the range of a float.
template <typename T>
bool Scale(Track<T>* track, float scale) {
  for (auto& key : track->Keys) {
    key.Value *= scale;
    if (!Finite(key.Value)) return false;
  }
  return true;
}

// The key of the per-second form a unit with `power` steps takes, after checking it is the one
// written; `what` is "link" or "setting".
const char* PerSecondKey(const Json& value, const LinkReference& unit, const char* what,
                         const DocPath& path) {
  const char* key = unit.StepPower == 2 ? kPerSecondSquared : kPerSecond;
  if (value.size() != 1 || !value.contains(key))
    throw SceneError(path, "this " + std::string(what) + "'s unit is " + std::string(unit.Unit) +
                               ": write {\"" + key + "\": ...}");
  return key;
}

bool IsEmitter(Qen_Channel* channel) {
  return TypeGuidOf(channel) == kAdvancedParticleEmitterGuid;
}

// Whether any link of `owner`, single or many, holds `child`.
bool Links(Qen_Channel* owner, const Qen_Channel* child) {
  for (int index = 0; index < owner->GetChildCreationCount(); ++index)
    for (int at = 0; at < owner->GetChildLinkPositionCount(index); ++at)
      if (owner->GetChildFromLinkPosition(index, at) == child) return true;
  return false;
}

}  // namespace

std::string SceneBuilder::Describe(const Qen_Channel* channel) const {
  const Scene::ChannelSource* source = scene_->SourceOf(channel);
  if (source == nullptr) return "a channel";
  return source->Name.empty() ? "the one at " + source->Path.Text() : "\"" + source->Name + "\"";
}

// The emitter's logic rate when it is a number above 0 for the whole shot; otherwise empty, with
// what is missing in *why.
std::optional<float> SceneBuilder::FixedLogicRate(Qen_Channel* emitter, std::string* why) const {
  Qen_Channel* rate = emitter->GetChild(kLinkLogicUpdatesPerSecond);
  const Scene::ChannelSource* source = rate ? scene_->SourceOf(rate) : nullptr;
  *why = kNeedsRate;
  if (rate == nullptr || !(TypeGuidOf(rate) == kValueGuid)) return std::nullopt;
  if (source != nullptr && source->Animated) {
    *why += ", not animated";
    return std::nullopt;
  }
  const float value = static_cast<Qen_ValueChannel*>(rate)->GetValue();
  if (!(value > 0.0f)) return std::nullopt;
  return value;
}

float SceneBuilder::LogicRateFor(Qen_Channel* owner, const DocPath& path) const {
  std::string why;
  if (IsEmitter(owner)) {
    if (const std::optional<float> rate = FixedLogicRate(owner, &why)) return *rate;
    throw SceneError(path, why);
  }
  const std::string what = "this " + TypeNameOf(owner);
  const std::string or_per_step =
      "or write the value per logic step (divided by the emitter's \"Logic Updates Per "
      "Second\", squared for a force)";
  std::optional<float> found;
  std::string first;
  for (const auto& channel : scene_->Channels) {
    if (!IsEmitter(channel.get()) || !Links(channel.get(), owner)) continue;
    const std::optional<float> rate = FixedLogicRate(channel.get(), &why);
    const std::string name = Describe(channel.get());
    if (!rate) throw SceneError(path, why + " (emitter " + name + " uses " + what + ")");
    if (found && *found != *rate)
      throw SceneError(path, "emitters " + first + " (" + ShowRate(*found) + ") and " + name +
                                 " (" + ShowRate(*rate) + ") both use " + what +
                                 ", so no one per-step value fits both: give each emitter its "
                                 "own, " +
                                 or_per_step);
    found = rate;
    first = name;
  }
  if (!found)
    throw SceneError(path, "a per-second value needs the logic rate of the emitter that uses " +
                               what + ", but no emitter links it: link it from an emitter, " +
                               or_per_step);
  return *found;
}

std::string SceneBuilder::ShowRate(float rate) {
  char text[64];
  std::snprintf(text, sizeof text, "%g logic steps a second", static_cast<double>(rate));
  return text;
}

Qen_Channel* SceneBuilder::ResolvePerSecond(Qen_Channel* owner, int index, const Json& value,
                                            const DocPath& path) {
  if (!IsPerSecondForm(value)) return nullptr;
  const auto reference = LinkReferences(TypeNameOf(owner));
  const LinkReference* link = index < static_cast<int>(reference.size())
                                  ? &reference[static_cast<std::size_t>(index)]
                                  : nullptr;
  if (link == nullptr)
    throw SceneError(path,
                     "only links whose unit is per logic step may be written per second "
                     "(docs/links.md lists the units)");
  if (link->StepPower == 0)
    throw SceneError(path, "this link's unit is " + std::string(link->Unit) +
                               ", not per logic step: write the value itself (docs/links.md "
                               "lists the units)");
  const char* key = PerSecondKey(value, *link, "link", path);
  const DocPath at = path.Key(key);
  const Json& written = value[key];
  const GUID type = owner->GetChildCreation(index)->Type.TypeGuid;
  const std::string type_name(link->Type);
  Qen_Channel* channel = nullptr;
  std::function<bool(float)> apply;
  if (type == kValueGuid) {
    auto track = ReadTrack(written, at, kNumber);
    channel = CreateLinkValue(type, type_name, path);
    apply = [this, channel, track](float scale) mutable {
      return Scale(&track, scale) && (FillValue(channel, track), true);
    };
  } else if (type == kValueVectorGuid) {
    auto track = ReadTrack(written, at, kVector);
    channel = CreateLinkValue(type, type_name, path);
    apply = [this, channel, track](float scale) mutable {
      return Scale(&track, scale) && (FillVector(channel, track), true);
    };
  } else {
    // An envelope of forces: its y values are scaled, its x values (distances, fractions) kept.
    if (!written.is_array() && !(written.is_object() && !written.contains("type")))
      ThrowExpected(at, "a list of keys [[x, y], ...] or an envelope definition", written);
    channel = ResolveLinkValue(written, at, type, type_name);
    apply = [channel](float scale) {
      auto* envelope = static_cast<Tev_EnvelopeStorage*>(channel);
      std::vector<Tev_EnvelopeStorage::Key> keys = envelope->GetKeys();
      for (auto& k : keys) {
        k.Y *= scale;
        if (!std::isfinite(k.Y)) return false;
      }
      SetEnvelope(channel, keys);
      return true;
    };
  }
  pending_.push_back({owner, link->StepPower, path, at, std::move(apply)});
  return channel;
}

void SceneBuilder::ReadSetting(Qen_Channel* owner, const Json& value, const DocPath& path,
                               const LinkReference& like, const std::function<void(float)>& set) {
  if (IsPerSecondForm(value)) {
    const char* key = PerSecondKey(value, like, "setting", path);
    Track<float> track = ReadTrack(value[key], path.Key(key), kNumber);
    pending_.push_back(
        {owner, like.StepPower, path, path.Key(key), [this, track, set](float scale) mutable {
           return Scale(&track, scale) && (FollowTrack(track, set), true);
         }});
    return;
  }
  FollowTrack(ReadTrack(value, path, kNumber), set);
}

void SceneBuilder::FollowTrack(const Track<float>& track, const std::function<void(float)>& set) {
  set(track.Sample(0.0));
  if (track.IsAnimated())
    scene_->Animators.push_back([set, track](double t) { set(track.Sample(t)); });
}

void SceneBuilder::FinishPerSecond() {
  for (PendingPerSecond& value : pending_) {
    const double rate = LogicRateFor(value.Owner, value.Path);
    if (!value.Apply(static_cast<float>(1.0 / std::pow(rate, value.StepPower))))
      throw SceneError(value.At, kOutOfRange);
  }
  pending_.clear();
}

}  // namespace apescene

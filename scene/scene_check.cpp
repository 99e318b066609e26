// The scene check's frame: reading links for the checks, placing warnings, the checks of the
// scene as a whole, and the order warnings are given in.
#include "scene/scene_check.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "channels/envelope/envelope_storage.h"
#include "host/link_channels.h"
#include "host/type_guids.h"
#include "scene/link_reference.h"
#include "scene/scene_check_context.h"

namespace apescene {

std::string ShowNumber(double value) {
  char text[32];
  // Any double printed with %g fits in the 32-byte buffer, so the text is never cut short.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string EmitterLinkName(int index) {
  const auto links = LinkReferences("AdvancedParticleEmitter");
  // index must lie within the list LinkReferences returns for the emitter type.
  return "\"" + std::string(links[static_cast<std::size_t>(index)].Name) + "\"";
}

bool IsType(const Qen_Channel* channel, const GUID& type) {
  // GetChannelType only reads, but the host declares it non-const.
  return channel != nullptr && const_cast<Qen_Channel*>(channel)->GetChannelType().TypeGuid == type;
}

Qen_Channel* CheckContext::Child(const Qen_Channel* owner, int index) const {
  return owner->GetChild(index);
}

bool CheckContext::Number(const Qen_Channel* owner, int index, NumberRange* range) const {
  // An animated Value gives the least and greatest values recorded over the shot at load. An
  // unanimated one, or one with no source record, gives its present value at both ends: a Value of
  // 2 gives {2, 2}.
  Qen_Channel* child = Child(owner, index);
  if (!IsType(child, kValueGuid)) return false;
  const Scene::ChannelSource* source = scene_.SourceOf(child);
  if (source != nullptr && source->Animated) {
    *range = {source->Least, source->Greatest};
  } else {
    const float value = static_cast<Qen_ValueChannel*>(child)->GetValue();
    *range = {value, value};
  }
  return true;
}

bool CheckContext::CanBeYes(const Qen_Channel* owner, int index) const {
  NumberRange range;
  // Yes means above zero. An unlinked link is never yes, a range of {-1, 0} is never yes, and {0,
  // 1} is yes at some time.
  return Number(owner, index, &range) && range.Greatest > 0.0f;
}

bool CheckContext::NumberAt(const Qen_Channel* owner, int index, double seconds,
                            float* value) const {
  Qen_Channel* child = Child(owner, index);
  if (!IsType(child, kValueGuid)) return false;
  // Samples the stored keys rather than the channel, so any time of the shot can be read without
  // animating the scene.
  const Scene::ChannelSource* source = scene_.SourceOf(child);
  *value = source != nullptr && source->Animated
               ? source->Keys.Sample(seconds)
               : static_cast<Qen_ValueChannel*>(child)->GetValue();
  return true;
}

float CheckContext::ValueOr(const Qen_Channel* owner, int index, float fallback) const {
  Qen_Channel* child = Child(owner, index);
  // Unlike NumberAt, this reads only the present value, even of an animated channel.
  return IsType(child, kValueGuid) ? static_cast<Qen_ValueChannel*>(child)->GetValue() : fallback;
}

bool CheckContext::Vector(const Qen_Channel* owner, int index, D3DXVECTOR3* value) const {
  Qen_Channel* child = Child(owner, index);
  if (!IsType(child, kValueVectorGuid)) return false;
  *value = static_cast<Qen_ValueVectorChannel*>(child)->GetVector();
  return true;
}

D3DXVECTOR3 CheckContext::VectorOr(const Qen_Channel* owner, int index,
                                   D3DXVECTOR3 fallback) const {
  // Vector writes only on success, so a missing or non-vector link returns fallback unchanged.
  Vector(owner, index, &fallback);
  return fallback;
}

D3DXMATRIX CheckContext::MatrixOr(const Qen_Channel* owner, int index) const {
  Qen_Channel* child = Child(owner, index);
  D3DXMATRIX matrix;
  // Identity is the result when the link is missing or is not a matrix channel.
  D3DXMatrixIdentity(&matrix);
  return IsType(child, kMatrixGuid) ? static_cast<Qen_MatrixChannel*>(child)->GetMatrix() : matrix;
}

Tev_EnvelopeStorage* CheckContext::Envelope(const Qen_Channel* owner, int index) const {
  Qen_Channel* child = Child(owner, index);
  // The cast happens only after the type check, so any other channel type gives null.
  return IsType(child, kEnvelopeStorageGuid) ? static_cast<Tev_EnvelopeStorage*>(child) : nullptr;
}

void CheckContext::AtLink(const Qen_Channel* owner, int index, const std::string& message) {
  // Prefers where the link was written. A link with no LinkSource falls back to its owner's
  // definition, then to the root.
  if (const Scene::LinkSource* link = scene_.SourceOf(owner, index)) {
    warnings_.push_back({link->Path, link->Line, message});
    return;
  }
  AtChannel(owner, message);
}

void CheckContext::AtChannel(const Qen_Channel* channel, const std::string& message) {
  if (const Scene::ChannelSource* source = scene_.SourceOf(channel)) {
    warnings_.push_back({source->Path, source->Line, message});
    return;
  }
  warnings_.push_back({DocPath(), 0, message});
}

namespace {

// Named channels that only matter when linked: defined and never linked is a forgotten link or
// a misspelt name. (Meshes may be drawn or collided with, and emitters run by themselves.)
void CheckUnlinked(CheckContext& context) {
  const Scene& scene = context.TheScene();
  // Any link's child counts as used, whoever owns it.
  std::unordered_set<const Qen_Channel*> linked;
  for (const Scene::LinkSource& link : scene.LinkSources) linked.insert(link.Child);
  for (const Scene::ChannelSource& source : scene.ChannelSources) {
    // Unnamed channels were written inline in a link.
    if (source.Name.empty()) continue;
    const Qen_Channel* channel = source.Channel;
    if (IsType(channel, kObjectDataGuid) || IsType(channel, kAdvancedParticleEmitterGuid)) continue;
    if (linked.count(channel) == 0)
      context.AtChannel(channel, "\"" + source.Name +
                                     "\" is linked nowhere, so it changes nothing (a link may "
                                     "name it: \"link name\": \"" +
                                     source.Name + "\")");
  }
}

}  // namespace

std::vector<SceneWarning> CheckScene(const Scene& scene) {
  CheckContext context(scene);
  // Starts from the loader's warnings, so the result includes them.
  context.Warnings() = scene.LoadWarnings;
  bool any_emitter = false;
  // Emitters are checked in the order they were made.
  for (const auto& channel : scene.Channels) {
    if (!IsType(channel.get(), kAdvancedParticleEmitterGuid)) continue;
    any_emitter = true;
    CheckEmitter(context, channel.get());
  }
  if (!any_emitter)
    context.Warnings().push_back(
        {DocPath(), 0,
         "the scene has no \"AdvancedParticleEmitter\" channel: no particle will be drawn"});
  CheckUnlinked(context);
  std::vector<SceneWarning> warnings = std::move(context.Warnings());
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const SceneWarning& a, const SceneWarning& b) { return a.Line < b.Line; });
  return warnings;
}

}  // namespace apescene

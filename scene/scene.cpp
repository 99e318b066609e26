/*
 * Keeps a scene's bookkeeping. Lookups by name, by channel or by link search vectors filled in
 * load order, one entry at a time. Animate runs every animator before it sets the camera eye and
 * rebuilds the colliders. The destructor tears channels down newest first. The type queries ask
 * the host for a fresh ChannelType record on each call.
 */
#include "scene/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "channels/collision/multi_collision_manager.h"
#include "host/link_channels.h"
#include "host/qen_channel.h"

namespace apescene {

std::string ChannelNameProblem(const std::string& name) {
  if (name.empty()) return "a channel needs a name";
  if (name == kCameraEyeChannelName)
    return std::string("the name \"") + kCameraEyeChannelName +
           "\" is reserved for the camera's eye position";
  // The host takes names as C strings: a NUL would cut one short, and two names could become one.
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return "a channel name cannot hold control characters (line breaks, tabs, NUL)";
  return "";
}

int RenderSettings::FrameCount() const {
  if (Frames > 0) return Frames;
  const double frames = std::round(DurationSeconds * Fps);
  // Rounds the duration at Fps and clamps the result to [1, 1,000,000]. For example, 4 s at 30 fps
  // gives 120, while 0.01 s at 30 fps rounds 0.3 to 0, which becomes 1.
  return frames < 1.0 ? 1 : frames > 1e6 ? 1'000'000 : static_cast<int>(frames);
}

GUID TypeGuidOf(Qen_Channel* channel) {
  return channel->GetChannelType().TypeGuid;
}

bool IsOfType(Qen_Channel* channel, const GUID& type) {
  const ChannelType record = channel->GetChannelType();
  return record.TypeGuid == type || record.BaseTypeGuid == type;
}

std::string TypeNameOf(Qen_Channel* channel) {
  const ChannelType type = channel->GetChannelType();
  // TypeName is a fixed array that need not end in NUL, so strnlen stops at its size.
  return std::string(type.TypeName, strnlen(type.TypeName, sizeof type.TypeName));
}

Scene::Scene() = default;

Scene::~Scene() {
  // Last made first: inline channels go before the channels that link them.
  while (!Channels.empty()) Channels.pop_back();
}

void Scene::Animate(double seconds) {
  for (const auto& animate : Animators) animate(seconds);
  if (CameraEye != nullptr) CameraEye->SetVector(View.Eye.Sample(seconds));
  // MovingGeometry is set only when some mesh transform is animated; otherwise the collision
  // objects stay as they were built.
  if (MovingGeometry)
    for (Tev_MultiCollisionManager* manager : CollisionManagers)
      manager->RebuildAllCollisionObjects();
}

Qen_Channel* Scene::Find(const std::string& name) const {
  // Returns the first entry with the name, in document order.
  for (const NamedChannel& named : Named)
    if (named.Name == name) return named.Channel;
  return nullptr;
}

const Scene::ChannelSource* Scene::SourceOf(const Qen_Channel* channel) const {
  for (const ChannelSource& source : ChannelSources)
    if (source.Channel == channel) return &source;
  return nullptr;
}

const Scene::LinkSource* Scene::SourceOf(const Qen_Channel* owner, int index) const {
  for (const LinkSource& source : LinkSources)
    if (source.Owner == owner && source.Index == index) return &source;
  return nullptr;
}

}  // namespace apescene

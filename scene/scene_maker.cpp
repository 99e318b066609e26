/*
 * Builds scene contents from code, through the same plug-in loader and Scene lists that the file
 * loader fills. Each channel is created by Make, which refuses duplicate names and unknown types
 * and hands ownership to scene.Channels. A named channel is also recorded in Named and
 * ChannelSources under "channels.<name>", so Check and Find treat it as a scene file would treat
 * it. Link resolves link names on the owner and records every link it makes in LinkSources. Every
 * refusal is a std::invalid_argument; the typed setters check the channel's type GUID before
 * casting.
 */
#include "scene/scene_maker.h"

#include <cstring>
#include <stdexcept>

#include "channels/attractor/attractor.h"
#include "channels/collision/multi_collision_manager.h"
#include "channels/envelope/envelope_storage.h"
#include "channels/object_data/object_data_channel.h"
#include "host/link_channels.h"
#include "host/plugin_loader.h"
#include "host/type_guids.h"
#include "scene/image_texture.h"
#include "scene/mesh_building.h"
#include "scene/name_suggestions.h"
#include "scene/plugin_types.h"
#include "scene/procedural_images.h"
#include "scene/scene_check.h"

namespace apescene {
namespace {

// Every refusal in this file goes through here, so callers only need to catch
// std::invalid_argument.
[[noreturn]] void Refuse(const std::string& message) {
  throw std::invalid_argument(message);
}

// The channel as the type its GUID says, or a refusal naming what was expected.
template <typename T>
T* As(Qen_Channel* channel, const GUID& type, const char* type_name, const char* what) {
  // The static_cast below is reached only when the GUID matches. A null channel is reported as
  // "got none".
  if (channel == nullptr || !(TypeGuidOf(channel) == type))
    Refuse(std::string(what) + ": expected a " + type_name + " channel, got " +
           (channel == nullptr ? std::string("none") : "a " + TypeNameOf(channel) + " channel"));
  return static_cast<T*>(channel);
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

std::string LinkNameAt(const Qen_Channel* channel, int index) {
  const ChildCreation* link = channel->GetChildCreation(index);
  // LinkName is a fixed-size array that may lack a terminator, so strnlen limits the length to the
  // array.
  return std::string(link->LinkName, strnlen(link->LinkName, sizeof link->LinkName));
}

// The index of the owner's link named `link`, or a refusal with the name it most likely meant.
int FindLink(Qen_Channel* owner, const std::string& link) {
  if (owner == nullptr) Refuse("link \"" + link + "\": no channel to link it on");
  const int index = owner->FindChildLinkByName(link);
  if (index >= 0) return index;
  std::vector<std::string> names;
  for (int i = 0; i < owner->GetChildCreationCount(); ++i)
    if (owner->GetChildCreation(i) != nullptr) names.push_back(LinkNameAt(owner, i));
  std::string message = "unknown link name \"" + link + "\" for " + TypeNameOf(owner);
  if (const std::string suggestion = SuggestName(link, names); !suggestion.empty())
    message += " (did you mean \"" + suggestion + "\"?)";
  // Refuse never returns, so no value is returned after it.
  Refuse(message + "; docs/links.md lists every link");
}

}  // namespace

SceneMaker::SceneMaker(Scene& scene, PluginLoader& loader) : scene_(scene), loader_(loader) {
  PluginTypeReport types = LoadPluginTypes(loader_);
  type_names_ = std::move(types.TypeNames);
  type_problems_ = std::move(types.Problems);
  // A scene filled by the file loader already has its eye channel, so a second one is not added.
  if (scene_.CameraEye == nullptr) {
    auto eye = std::make_unique<Qen_ValueVectorChannel>(scene_.View.Eye.Sample(0.0));
    scene_.CameraEye = eye.get();
    scene_.Named.push_back({kCameraEyeChannelName, eye.get()});
    scene_.Channels.push_back(std::move(eye));
  }
}

Qen_Channel* SceneMaker::Make(const std::string& type_name, const std::string& name) {
  // Only non-empty names must be unique. Unnamed channels may repeat and are kept out of Named and
  // ChannelSources.
  if (!name.empty() && scene_.Find(name) != nullptr)
    Refuse("a channel is already named \"" + name + "\"");
  bool known = false;
  // The type is checked against the loaded list before any channel is created, so an unknown type
  // adds nothing to the scene.
  for (const std::string& type : type_names_) known = known || type == type_name;
  if (!known) {
    std::string message = "unknown channel type \"" + type_name + "\"";
    if (const std::string suggestion = SuggestName(type_name, type_names_); !suggestion.empty())
      message += " (did you mean \"" + suggestion + "\"?)";
    message += "; known: " + JoinNames(type_names_);
    for (const std::string& problem : type_problems_) message += "; " + problem;
    Refuse(message);
  }
  std::string error;
  Qen_Channel* channel = loader_.CreateChannelByName(type_name, &error);
  if (channel == nullptr) Refuse("cannot create a \"" + type_name + "\" channel: " + error);
  scene_.Channels.emplace_back(channel);
  if (!name.empty()) {
    scene_.Named.push_back({name, channel});
    // The path matches the one a scene file would give the channel, so Check names it
    // "channels.<name>".
    scene_.ChannelSources.push_back({channel, name, DocPath().Key("channels").Key(name)});
  }
  return channel;
}

DocPath SceneMaker::PathOf(const Qen_Channel* channel) const {
  if (const Scene::ChannelSource* source = scene_.SourceOf(channel)) return source->Path;
  // An unnamed channel is named by its type, e.g. "channels.Value". TypeNameOf takes a non-const
  // pointer, hence the const_cast.
  return DocPath().Key("channels").Key(TypeNameOf(const_cast<Qen_Channel*>(channel)));
}

Qen_Channel* SceneMaker::Add(const std::string& type_name, const std::string& name) {
  Qen_Channel* channel = Make(type_name, name);
  // Collision managers are also listed in CollisionManagers. Colliders goes through Add and so
  // gets this, while channels made by Make directly do not.
  if (TypeGuidOf(channel) == kMultiCollisionManagerGuid)
    scene_.CollisionManagers.push_back(static_cast<Tev_MultiCollisionManager*>(channel));
  return channel;
}

Qen_Channel* SceneMaker::Emitter(const std::string& name) {
  return Make("AdvancedParticleEmitter", name);
}

Qen_Channel* SceneMaker::Value(float value, const std::string& name) {
  Qen_Channel* channel = Make("Value", name);
  SetValue(channel, value);
  return channel;
}

Qen_Channel* SceneMaker::Vector(const D3DXVECTOR3& value, const std::string& name) {
  Qen_Channel* channel = Make("Value Vector", name);
  SetVector(channel, value);
  return channel;
}

Qen_Channel* SceneMaker::Matrix(const Transform& transform, const std::string& name) {
  Qen_Channel* channel = Make("Matrix", name);
  SetMatrix(channel, transform);
  return channel;
}

Qen_Channel* SceneMaker::Envelope(const std::vector<EnvelopeKey>& keys, const std::string& name) {
  // Refused before the channel is made. Every key is linear.
  if (keys.empty()) Refuse("an envelope needs at least one key");
  std::vector<Tev_EnvelopeStorage::Key> list;
  for (const EnvelopeKey& key : keys)
    list.push_back({key.X, key.Y, Tev_EnvelopeStorage::Interpolation::Linear});
  Qen_Channel* envelope = Make("EnvelopeStorage", name);
  SetEnvelope(envelope, list);
  return envelope;
}

Qen_Channel* SceneMaker::Texture(const std::string& image, int size, const std::string& name) {
  // The size is checked before any image is drawn. A false result from MakeProceduralImage means
  // the image name is unknown.
  if (size < 1 || size > kMaximumTextureSize)
    Refuse("a built-in image is 1 to " + std::to_string(kMaximumTextureSize) +
           " texels a side, not " + std::to_string(size));
  Image picture;
  if (!MakeProceduralImage(image, size, &picture))
    Refuse("unknown built-in image \"" + image + "\" (known: " + JoinNames(ProceduralImageNames()) +
           ")");
  return Texture(picture, name);
}

Qen_Channel* SceneMaker::Texture(const Image& image, const std::string& name) {
  // The pixel count must equal Width times Height, computed in size_t: a 64 x 32 picture needs
  // exactly 2048 entries.
  if (image.Width < 1 || image.Height < 1 || image.Width > kMaximumTextureSize ||
      image.Height > kMaximumTextureSize ||
      image.Argb.size() != static_cast<std::size_t>(image.Width) * image.Height)
    Refuse("a texture's picture is 1 to " + std::to_string(kMaximumTextureSize) +
           " pixels a side with Width x Height pixels");
  auto* texture = static_cast<Qen_TextureChannel*>(Make("Texture", name));
  if (!FillTexture(texture, image))
    Refuse("the device could not make a " + std::to_string(image.Width) + "x" +
           std::to_string(image.Height) + " texture");
  return texture;
}

Qen_Channel* SceneMaker::Mesh(const std::function<void(Tev_DX8_ObjectDataChannel&)>& build,
                              const MeshLook& look, bool painted, bool shaded_shape,
                              const std::string& name) {
  auto* mesh = static_cast<Tev_DX8_ObjectDataChannel*>(Make("3D ObjectData", name));
  // Steps run in a fixed order: build, paint, shade, world transform, then listing for drawing.
  // `build` runs inside this call, so the lambdas below may capture their arguments by reference.
  build(*mesh);
  if (painted) PaintMesh(mesh, look.Color);
  if (look.Shade && shaded_shape) ShadeMesh(mesh);
  mesh->SetWorldMatrix(ComposeTransform(look.Placement));
  if (look.Draw) scene_.DrawnMeshes.push_back(mesh);
  return mesh;
}

Qen_Channel* SceneMaker::Disc(float radius, int segments, const MeshLook& look,
                              const std::string& name) {
  return Mesh([&](Tev_DX8_ObjectDataChannel& mesh) { mesh.BuildDisc(radius, segments); }, look,
              true, true, name);
}

Qen_Channel* SceneMaker::Quad(float width, float depth, const MeshLook& look,
                              const std::string& name) {
  // A quad is painted but never shaded, whatever look.Shade says.
  return Mesh([&](Tev_DX8_ObjectDataChannel& mesh) { mesh.BuildQuad(width, depth); }, look, true,
              false, name);
}

Qen_Channel* SceneMaker::Grid(float width, float depth, int cells, D3DCOLOR second_color,
                              const MeshLook& look, const std::string& name) {
  if (cells < 1 || cells > kMaximumGridCells)
    Refuse("a grid has 1 to " + std::to_string(kMaximumGridCells) + " cells a side, not " +
           std::to_string(cells));
  return Mesh(
      [&](Tev_DX8_ObjectDataChannel& mesh) {
        // A grid is neither painted nor shaded: BuildGrid colours its cells from look.Color and
        // second_color.
        BuildGrid(&mesh, width, depth, cells, look.Color, second_color);
      },
      look, false, false, name);
}

Qen_Channel* SceneMaker::Box(const D3DXVECTOR3& half_extents, const MeshLook& look,
                             const std::string& name) {
  return Mesh([&](Tev_DX8_ObjectDataChannel& mesh) { mesh.BuildBox(half_extents); }, look, true,
              true, name);
}

Qen_Channel* SceneMaker::Sphere(float radius, int slices, int stacks, const MeshLook& look,
                                const std::string& name) {
  return Mesh([&](Tev_DX8_ObjectDataChannel& mesh) { mesh.BuildUvSphere(radius, slices, stacks); },
              look, true, true, name);
}

Qen_Channel* SceneMaker::ObjMesh(const std::string& path, const MeshLook& look,
                                 const std::string& name) {
  return Mesh(
      [&](Tev_DX8_ObjectDataChannel& mesh) {
        std::string error;
        // A failed load refuses from inside the build step, with the loader's own message.
        if (!LoadObjMesh(path, &mesh, &error)) Refuse(error);
      },
      look, true, true, name);
}

Qen_Channel* SceneMaker::Colliders(const std::string& name) {
  return Add("MultiCollisionManager", name);
}

void SceneMaker::AddPlane(Qen_Channel* colliders, const D3DXVECTOR3& point,
                          const D3DXVECTOR3& normal) {
  // Each shape is validated before the manager's type is checked. The negated comparisons in the
  // sphere and box checks also refuse NaN.
  if (D3DXVec3Length(&normal) == 0.0f) Refuse("a plane's normal must not be zero");
  As<Tev_MultiCollisionManager>(colliders, kMultiCollisionManagerGuid, "MultiCollisionManager",
                                "AddPlane")
      ->AddPlane(point, normal);
}

void SceneMaker::AddSphere(Qen_Channel* colliders, const D3DXVECTOR3& centre, float radius) {
  if (!(radius > 0.0f)) Refuse("a collision sphere's radius must be above 0");
  As<Tev_MultiCollisionManager>(colliders, kMultiCollisionManagerGuid, "MultiCollisionManager",
                                "AddSphere")
      ->AddSphere(centre, radius);
}

void SceneMaker::AddBox(Qen_Channel* colliders, const D3DXVECTOR3& half_extents,
                        const Transform& placement) {
  if (!(half_extents.x > 0.0f && half_extents.y > 0.0f && half_extents.z > 0.0f))
    Refuse("a collision box's half extents must be above 0");
  As<Tev_MultiCollisionManager>(colliders, kMultiCollisionManagerGuid, "MultiCollisionManager",
                                "AddBox")
      ->AddBox(ComposeTransform(placement), half_extents);
}

void SceneMaker::AddMesh(Qen_Channel* colliders, Qen_Channel* mesh) {
  auto* manager = As<Tev_MultiCollisionManager>(colliders, kMultiCollisionManagerGuid,
                                                "MultiCollisionManager", "AddMesh");
  manager->AddMesh(
      As<Tev_DX8_ObjectDataChannel>(mesh, kObjectDataGuid, "3D ObjectData", "AddMesh"));
}

Qen_Channel* SceneMaker::Attractor(const D3DXVECTOR3& position, float strength,
                                   const std::string& name) {
  // Position and strength are set directly on the attractor; its other settings come through its
  // links.
  auto* attractor = static_cast<Tev_AdvPE_Attractor*>(Make("AdvPE_Attractor", name));
  attractor->Position = position;
  attractor->Strength = strength;
  return attractor;
}

Qen_Channel* SceneMaker::CameraEye() {
  return scene_.CameraEye;
}

void SceneMaker::Link(Qen_Channel* owner, const std::string& link, Qen_Channel* child) {
  const int index = FindLink(owner, link);
  const ChildCreation& record = *owner->GetChildCreation(index);
  // A LinkPosition of -1 marks a link that takes many channels: AddChild appends to it, while
  // SetChild replaces the one child.
  const bool many = record.LinkPosition == -1;
  if (child == nullptr) {
    // Null empties a one-channel link, leaves a many-channel link as it was, and is not recorded
    // in LinkSources.
    if (!many) owner->SetChild(index, nullptr);
    return;
  }
  if (!(many ? owner->AddChild(index, child) : owner->SetChild(index, child)))
    Refuse("a " + TypeNameOf(child) + " channel cannot be linked at \"" + link + "\" of " +
           TypeNameOf(owner) + ": the link takes " +
           std::string(record.Type.TypeName,
                       strnlen(record.Type.TypeName, sizeof record.Type.TypeName)) +
           " channels");
  scene_.LinkSources.push_back(
      {owner, index, child, PathOf(owner).Key("links").Key(LinkNameAt(owner, index))});
}

Qen_Channel* SceneMaker::LinkValue(Qen_Channel* owner, const std::string& link, float value) {
  // Looking the link up first means a bad link name refuses before an unlinked channel is added to
  // the scene.
  FindLink(owner, link);
  Qen_Channel* channel = Value(value);
  Link(owner, link, channel);
  return channel;
}

Qen_Channel* SceneMaker::LinkVector(Qen_Channel* owner, const std::string& link,
                                    const D3DXVECTOR3& value) {
  FindLink(owner, link);
  Qen_Channel* channel = Vector(value);
  Link(owner, link, channel);
  return channel;
}

Qen_Channel* SceneMaker::LinkMatrix(Qen_Channel* owner, const std::string& link,
                                    const Transform& value) {
  FindLink(owner, link);
  Qen_Channel* channel = Matrix(value);
  Link(owner, link, channel);
  return channel;
}

Qen_Channel* SceneMaker::LinkEnvelope(Qen_Channel* owner, const std::string& link,
                                      const std::vector<EnvelopeKey>& keys) {
  FindLink(owner, link);
  Qen_Channel* channel = Envelope(keys);
  Link(owner, link, channel);
  return channel;
}

void SceneMaker::Camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, float fov_degrees) {
  // The range here is open, (0, 180), unlike a scene file's 1..179, and the eye is not checked
  // against the target.
  if (!(fov_degrees > 0.0f && fov_degrees < 180.0f))
    Refuse("the camera's field of view is between 0 and 180 degrees");
  // Each track gets a single key at time 0 and is not animated.
  scene_.View.Eye = {{{0.0, eye}}, false};
  scene_.View.Target = {{{0.0, target}}, false};
  scene_.View.FovDegrees = fov_degrees;
  // The eye channel is updated too, so emitters linked to it face the new eye. The constructor
  // guarantees the channel exists.
  scene_.CameraEye->SetVector(eye);
}

std::vector<SceneWarning> SceneMaker::Check() const {
  // Checks what has been built so far, using the same check that LoadScene runs.
  return CheckScene(scene_);
}

void SetValue(Qen_Channel* value, float number) {
  // Each setter goes through As, so a channel of another type or a null channel is refused before
  // anything is written.
  As<Qen_ValueChannel>(value, kValueGuid, "Value", "SetValue")->SetValue(number);
}

void SetVector(Qen_Channel* vector, const D3DXVECTOR3& value) {
  As<Qen_ValueVectorChannel>(vector, kValueVectorGuid, "Value Vector", "SetVector")
      ->SetVector(value);
}

void SetMatrix(Qen_Channel* matrix, const Transform& transform) {
  As<Qen_MatrixChannel>(matrix, kMatrixGuid, "Matrix", "SetMatrix")
      ->SetMatrix(ComposeTransform(transform));
}

void SetEnvelope(Qen_Channel* envelope, const std::vector<Tev_EnvelopeStorage::Key>& keys) {
  auto* storage =
      As<Tev_EnvelopeStorage>(envelope, kEnvelopeStorageGuid, "EnvelopeStorage", "SetEnvelope");
  // SetKeys runs before Initialize so that the lookups are prepared from the new keys.
  storage->SetKeys(keys);
  storage->Initialize();
}

}  // namespace apescene

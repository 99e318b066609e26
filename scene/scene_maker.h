// Builds a scene in code, without a scene file: the channels a scene file names (emitters,
// values, envelopes, textures, meshes, colliders, attractors), their links, and the camera.
// Channels are made through the plug-in loader and owned by the scene, which calls them every
// frame in the order they were made; the pointers handed out stay valid as long as the scene.
//
// Links are found by their names exactly as docs/links.md lists them ("Births Per Second"), and
// values are in the units listed there: speeds and forces per logic step, colours and alpha
// 0..255, envelope x from 0 to 1 over a particle's life. A mistake (an unknown link, type or
// image, a channel of the wrong type for a link, a size out of range) throws
// std::invalid_argument with a message that names it. Check() lists likely mistakes that still
// build, as the scene check does for scene files (docs/scene-format.md, Warnings).
//
//   apescene::SceneMaker make(scene, loader);
//   Qen_Channel* sparks = make.Emitter("sparks");
//   make.Link(sparks, "Emitter", make.Disc(0.07f));
//   make.LinkValue(sparks, "Births Per Second", 450.0f);
//   make.LinkVector(sparks, "GlobalForce", {0.0f, -0.0028f, 0.0f});
//   make.LinkEnvelope(sparks, "Size Envelope", {{0.0f, 0.16f}, {1.0f, 0.05f}});
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "channels/envelope/envelope_storage.h"
#include "platform/d3d9_types.h"
#include "platform/d3dx_math.h"
#include "scene/image.h"
#include "scene/scene.h"
#include "scene/scene_warning.h"
#include "scene/transform.h"

class PluginLoader;
class Qen_Channel;
class Tev_DX8_ObjectDataChannel;

namespace apescene {

// A key of an envelope: its value Y at X.
struct EnvelopeKey {
  float X;
  float Y;
};

// How a mesh looks and where it is. Quads and grids are never shaded.
struct MeshLook {
  D3DCOLOR Color = 0xFFB4B4B4u;  // every vertex; a grid's first colour
  bool Shade = true;             // darken faces turned from a fixed light (box, sphere, disc, OBJ)
  bool Draw = false;             // drawn as scenery before the channels, each frame
  Transform Placement;           // the world transform
};

class SceneMaker {
 public:
  // Builds into `scene` (adding to what it holds), making channels through `loader`, which must
  // outlive the scene. The host context current now must hold the device channel: textures are
  // made on its device. The scene gets its "camera.eye" channel here if it has none.
  SceneMaker(Scene& scene, PluginLoader& loader);

  // --- Channels. A name makes a channel findable with Scene::Find and names it in Check(). ---

  // A channel of any type the loader knows, by type name: "AdvancedParticleEmitter",
  // "AdvPE_SmokeSettings", "EnvelopeStorage"... (docs/scene-format.md, Channels).
  Qen_Channel* Add(const std::string& type_name, const std::string& name = "");
  Qen_Channel* Emitter(const std::string& name = "");
  Qen_Channel* Value(float value, const std::string& name = "");
  Qen_Channel* Vector(const D3DXVECTOR3& value, const std::string& name = "");
  Qen_Channel* Matrix(const Transform& transform, const std::string& name = "");
  // Keys in increasing X; two keys at one X make a jump. Linear between keys.
  Qen_Channel* Envelope(const std::vector<EnvelopeKey>& keys, const std::string& name = "");
  // A built-in particle image ("dot", "spark", "ring", "puff"), size x size texels, white with
  // the shape in alpha; or any picture.
  Qen_Channel* Texture(const std::string& image, int size = 64, const std::string& name = "");
  Qen_Channel* Texture(const Image& image, const std::string& name = "");
  // Meshes ("3D ObjectData"), in the XZ plane facing +y where flat.
  Qen_Channel* Disc(float radius, int segments = 24, const MeshLook& look = {},
                    const std::string& name = "");
  Qen_Channel* Quad(float width, float depth, const MeshLook& look = {},
                    const std::string& name = "");
  Qen_Channel* Grid(float width, float depth, int cells, D3DCOLOR second_color,
                    const MeshLook& look = {}, const std::string& name = "");
  Qen_Channel* Box(const D3DXVECTOR3& half_extents, const MeshLook& look = {},
                   const std::string& name = "");
  Qen_Channel* Sphere(float radius, int slices = 16, int stacks = 12, const MeshLook& look = {},
                      const std::string& name = "");
  // A Wavefront OBJ file (turned into this host's left-handed form, as scene files do).
  Qen_Channel* ObjMesh(const std::string& path, const MeshLook& look = {},
                       const std::string& name = "");
  // An empty collision manager ("MultiCollisionManager"), then the shapes it collides with.
  Qen_Channel* Colliders(const std::string& name = "");
  void AddPlane(Qen_Channel* colliders, const D3DXVECTOR3& point, const D3DXVECTOR3& normal);
  void AddSphere(Qen_Channel* colliders, const D3DXVECTOR3& centre, float radius);
  void AddBox(Qen_Channel* colliders, const D3DXVECTOR3& half_extents,
              const Transform& placement = {});
  void AddMesh(Qen_Channel* colliders, Qen_Channel* mesh);
  // A point that pulls (strength above 0) or pushes particles, falling off with the square of
  // the distance ("AdvPE_Attractor"; its links set the rest).
  Qen_Channel* Attractor(const D3DXVECTOR3& position, float strength, const std::string& name = "");
  // The Value Vector channel that always holds the camera's eye, for an emitter's "LookAt".
  Qen_Channel* CameraEye();

  // --- Links ---

  // Links `child` to the owner's link named `link`; a link that takes many channels
  // ("Attractors") gains one more. Null empties a one-channel link.
  void Link(Qen_Channel* owner, const std::string& link, Qen_Channel* child);
  // A new channel of the value, linked; it is returned so that it can be changed later
  // (SetValue, SetVector, SetMatrix).
  Qen_Channel* LinkValue(Qen_Channel* owner, const std::string& link, float value);
  Qen_Channel* LinkVector(Qen_Channel* owner, const std::string& link, const D3DXVECTOR3& value);
  Qen_Channel* LinkMatrix(Qen_Channel* owner, const std::string& link, const Transform& value);
  Qen_Channel* LinkEnvelope(Qen_Channel* owner, const std::string& link,
                            const std::vector<EnvelopeKey>& keys);

  // --- The rest of the scene ---

  // The camera, looking from `eye` at `target` with a vertical field of view.
  void Camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, float fov_degrees = 45.0f);
  // Likely mistakes in what is built so far, each naming the channel and link it is about
  // ("channels.sparks.links.Lifespan_Min: ...", channels without a name by their type).
  std::vector<SceneWarning> Check() const;

 private:
  Qen_Channel* Make(const std::string& type_name, const std::string& name);
  // A mesh built by `build`, then painted (unless `painted` is false: the grid colours itself),
  // shaded when asked and `shaded_shape`, placed, and drawn when asked.
  Qen_Channel* Mesh(const std::function<void(Tev_DX8_ObjectDataChannel&)>& build,
                    const MeshLook& look, bool painted, bool shaded_shape, const std::string& name);
  DocPath PathOf(const Qen_Channel* channel) const;

  Scene& scene_;
  PluginLoader& loader_;
  std::vector<std::string> type_names_;
  std::vector<std::string> type_problems_;
};

// Changes what a channel holds; channels read it at their next frame. Each throws
// std::invalid_argument for a channel of another type.
void SetValue(Qen_Channel* value, float number);                  // a Value channel
void SetVector(Qen_Channel* vector, const D3DXVECTOR3& value);    // a Value Vector channel
void SetMatrix(Qen_Channel* matrix, const Transform& transform);  // a Matrix channel
// An EnvelopeStorage channel's keys, its lookups prepared at once: the emitter prepares only its
// five main curves, and an offset curve left unprepared is searched key by key at every sample.
void SetEnvelope(Qen_Channel* envelope, const std::vector<Tev_EnvelopeStorage::Key>& keys);

}  // namespace apescene

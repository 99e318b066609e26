/*
 * Builds what the viewport draws over its picture: the camera's combined matrix, and every
 * collider, attractor and particle emitter, with positions taken from the running channels and
 * given in world space. Each item also gets a movePath, the place in the document that dragging it
 * should edit. That path is found by following the channel's source path through link keys, named
 * channels and inline channels down to a plain vector or a transform's translation. It is null
 * where the value cannot be dragged, for example an animated one. DescribeOverlays is the entry
 * point and calls the rest.
 */
#include "studio/overlays.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "channels/attractor/attractor.h"
#include "channels/collision/multi_collision_manager.h"
#include "channels/object_data/object_data_channel.h"
#include "emitter/link_table.h"
#include "host/link_channels.h"
#include "host/type_guids.h"
#include "scene/camera.h"
#include "studio/scene_run.h"

namespace apestudio {
namespace {

using apescene::Json;
using apescene::Scene;

// Positions to a hundred-thousandth of a unit: far finer than a pixel, and short as text.
double Rounded(float value) {
  // Non-finite values become 0 so the output stays numeric. For example, 1.234567 scales to
  // 123456.7, rounds to 123457 and divides back to 1.23457.
  return std::isfinite(value) ? std::round(static_cast<double>(value) * 1e5) / 1e5 : 0.0;
}

Json Point(const D3DXVECTOR3& v) {
  return Json::array({Rounded(v.x), Rounded(v.y), Rounded(v.z)});
}

D3DXVECTOR3 Transformed(const D3DXVECTOR3& v, const D3DXMATRIX& matrix) {
  D3DXVECTOR3 out;
  // Transformed as a point (w = 1, then divided by the resulting w), so the matrix's translation
  // applies.
  D3DXVec3TransformCoord(&out, &v, &matrix);
  return out;
}

// The value at `path` in `document`, or null when the path leads nowhere.
const Json* At(const Json& document, const Json& path) {
  // Each step descends one level: a string into an object's key, an unsigned number into an array
  // index within range. A missing key, an index past the end or any other pairing gives null, so
  // signed indices never match.
  const Json* place = &document;
  for (const Json& step : path) {
    if (step.is_string() && place->is_object()) {
      const auto found = place->find(step.get<std::string>());
      if (found == place->end()) return nullptr;
      place = &*found;
    } else if (step.is_number_unsigned() && place->is_array() &&
               step.get<std::size_t>() < place->size()) {
      place = &(*place)[step.get<std::size_t>()];
    } else {
      return nullptr;
    }
  }
  return place;
}

// Each step is pushed as whichever alternative its variant holds, giving a list of keys and
// indices.
Json PathOf(const apescene::DocPath& place) {
  Json path = Json::array();
  for (const apescene::DocPath::Step& step : place.Steps())
    std::visit([&path](const auto& part) { path.push_back(part); }, step);
  return path;
}

// The path is taken by value, so the caller's own path is unchanged.
Json Joined(Json path, std::initializer_list<Json> more) {
  for (const Json& step : more) path.push_back(step);
  return path;
}

bool IsVector(const Json* value) {
  // Only a list of exactly three numbers counts as a vector.
  return value != nullptr && value->is_array() && value->size() == 3 &&
         std::all_of(value->begin(), value->end(), [](const Json& n) { return n.is_number(); });
}

// Where the value at `path` is written: for the name of a channel of the scene, or a channel
// written inline, that channel's "value".
Json Followed(const Json& document, const Json& path) {
  const Json* value = At(document, path);
  // An object with "type" is a channel written inline, and its own value lies under "value".
  if (value != nullptr && value->is_object() && value->contains("type"))
    return Joined(path, {"value"});  // a channel written inline
  // Anything other than a string, including nothing at all, is edited where it is written.
  if (value == nullptr || !value->is_string()) return path;
  // A string names a channel. If "channels" holds it, the edit goes to that channel's value, so
  // "Spin" leads to ["channels", "Spin", "value"]; an unknown name keeps the link's own path.
  const Json named = {"channels", value->get<std::string>()};
  return At(document, named) != nullptr ? Joined(named, {"value"}) : path;
}

// The path of the vector written at `path` (or of a named channel's there), also when nothing is
// written yet (an edit there adds it); null for what dragging cannot move, such as an animated
// value.
Json VectorPath(const Json& document, const Json& path) {
  const Json place = Followed(document, path);
  const Json* value = At(document, place);
  // An empty place still returns the path, since writing there creates the vector. A value that is
  // there but is not a three-number list gives null.
  return value == nullptr || IsVector(value) ? place : Json();
}

// The path of the translation that moves the matrix written at `path` (or a named channel's
// there): that of a transform object, made when nothing is written there. Null for matrix rows
// and animated matrices.
Json TranslationPath(const Json& document, const Json& path) {
  const Json place = Followed(document, path);
  const Json* value = At(document, place);
  // Matrix rows written as a list are not an object, and "keys" marks animation; both give null.
  // An absent value falls through so that the translation gets created.
  if (value != nullptr && (!value->is_object() || value->contains("keys"))) return Json();
  // For example, [..., "transform"] leads to [..., "transform", "translation"], which VectorPath
  // then checks.
  return VectorPath(document, Joined(place, {"translation"}));
}

Json DefinitionPath(const Scene& scene, const Qen_Channel* channel) {
  const Scene::ChannelSource* source = scene.SourceOf(channel);
  return source != nullptr ? PathOf(source->Path) : Json();
}

// A link of the definition at `definition`, written under its name or its index.
Json LinkPath(const Json& document, const Json& definition, const char* name, int index) {
  // The index form wins when the document has it. For index 5, links/"5" is tried first; otherwise
  // the link's name is used, even though nothing may be written there yet.
  const Json by_index = Joined(definition, {"links", std::to_string(index)});
  return At(document, by_index) != nullptr ? by_index : Joined(definition, {"links", name});
}

// The mesh's triangles in world space through `world`, nine numbers each, at most
// kMaximumOverlayTriangles of them.
Json Triangles(Tev_DX8_ObjectDataChannel* mesh, const D3DXMATRIX& world, Json* owner) {
  Json numbers = Json::array();
  const int indices = mesh->GetIndexCount();
  const int vertices = mesh->GetVertexCount();
  const bool indexed = indices > 0;
  // Indexed meshes take their corners from the index list, others take vertices in order. A
  // trailing partial triangle is dropped, so 10 indices give 9 corners, which is three triangles.
  const std::size_t corners = static_cast<std::size_t>(indexed ? indices : vertices) / 3 * 3;
  bool truncated = false;
  for (std::size_t i = 0; i < corners; ++i) {
    // Past the limit the remaining triangles are skipped, and the owner is marked truncated so
    // that the viewer knows the outline is partial.
    if (i / 3 >= kMaximumOverlayTriangles) {
      truncated = true;
      break;
    }
    const DWORD vertex = indexed ? mesh->GetIndexes(static_cast<DWORD>(i)) : static_cast<DWORD>(i);
    // An index past the vertex count makes the whole result null, so no partial mesh is drawn.
    if (vertex >= static_cast<DWORD>(vertices)) return Json();
    const D3DXVECTOR3 at = Transformed(mesh->GetVertexPosition(vertex), world);
    // Three corners times three coordinates give nine numbers per triangle.
    for (const float part : {at.x, at.y, at.z}) numbers.push_back(Rounded(part));
  }
  if (truncated) (*owner)["truncated"] = true;
  return numbers;
}

Tev_DX8_ObjectDataChannel* MeshAt(Qen_Channel* owner, int index) {
  Qen_Channel* child = owner->GetChild(index);
  // Null unless the linked child is an object-data channel.
  return child != nullptr && apescene::IsOfType(child, kObjectDataGuid)
             ? static_cast<Tev_DX8_ObjectDataChannel*>(child)
             : nullptr;
}

Json MeshCollider(const Scene& scene, const Json& document, Tev_DX8_ObjectDataChannel* mesh,
                  Json collider) {
  collider["shape"] = "mesh";
  collider["mesh"] = ChannelName(scene, mesh);
  // A mesh collider is drawn at its own world matrix, and dragging edits the mesh definition's
  // transform, not the collider entry.
  collider["triangles"] = Triangles(mesh, mesh->GetWorldMatrix(), &collider);
  const Json definition = DefinitionPath(scene, mesh);
  collider["movePath"] =
      definition.is_null() ? Json() : TranslationPath(document, Joined(definition, {"transform"}));
  return collider;
}

Json Colliders(const Scene& scene, const Json& document) {
  Json colliders = Json::array();
  for (const Scene::Collider& added : scene.Colliders) {
    const Json definition = DefinitionPath(scene, added.Manager);
    // The collider's own entry in its manager's definition, for example [..., "colliders", 2];
    // null when the manager has no source.
    const Json at = definition.is_null() ? Json() : Joined(definition, {"colliders", added.Index});
    Json collider = {{"channel", ChannelName(scene, added.Manager)}, {"index", added.Index}};
    const auto move = [&](const char* key) {
      return at.is_null() ? Json() : VectorPath(document, Joined(at, {key}));
    };
    switch (added.Kind) {
      case Scene::Collider::Shape::Plane: {
        D3DXVECTOR3 normal;
        // Normalised so that a written normal of any length is drawn as a unit direction.
        D3DXVec3Normalize(&normal, &added.Normal);
        collider.update({{"shape", "plane"},
                         {"point", Point(added.Point)},
                         {"normal", Point(normal)},
                         {"movePath", move("point")}});
        break;
      }
      case Scene::Collider::Shape::Sphere:
        collider.update({{"shape", "sphere"},
                         {"centre", Point(added.Point)},
                         {"radius", Rounded(added.Radius)},
                         {"movePath", move("centre")}});
        break;
      case Scene::Collider::Shape::Box: {
        Json corners = Json::array();
        // Each bit of corner picks the sign on one axis (1 for x, 2 for y, 4 for z), so corner 5,
        // binary 101, is (+x, -y, +z) times the half extents before the box's world matrix is
        // applied.
        for (int corner = 0; corner < 8; ++corner) {
          const D3DXVECTOR3 local((corner & 1 ? 1.0f : -1.0f) * added.HalfExtents.x,
                                  (corner & 2 ? 1.0f : -1.0f) * added.HalfExtents.y,
                                  (corner & 4 ? 1.0f : -1.0f) * added.HalfExtents.z);
          corners.push_back(Point(Transformed(local, added.World)));
        }
        collider.update(
            {{"shape", "box"},
             {"centre", Point(Transformed(D3DXVECTOR3(0.0f, 0.0f, 0.0f), added.World))},
             {"corners", corners},
             {"movePath",
              at.is_null() ? Json() : TranslationPath(document, Joined(at, {"transform"}))}});
        break;
      }
      case Scene::Collider::Shape::Mesh:
        // Rebuilt by MeshCollider, keeping the channel and index already set.
        collider = MeshCollider(scene, document, added.Mesh, collider);
        break;
    }
    colliders.push_back(collider);
  }
  // Meshes linked at a manager's "Collision Objects", after its own colliders.
  for (Tev_MultiCollisionManager* manager : scene.CollisionManagers) {
    Qen_Channel* owner = manager;
    const int link = Tev_MultiCollisionManager::kLinkCollisionObjects;
    // Every position of the link is visited; children that are not meshes are skipped.
    const int linked = owner->GetChildLinkPositionCount(link);
    for (int i = 0; i < linked; ++i) {
      Qen_Channel* child = owner->GetChildFromLinkPosition(link, i);
      if (child == nullptr || !apescene::IsOfType(child, kObjectDataGuid)) continue;
      colliders.push_back(MeshCollider(
          scene, document, static_cast<Tev_DX8_ObjectDataChannel*>(child),
          {{"channel", ChannelName(scene, owner)}, {"index", nullptr}, {"linkPosition", i}}));
    }
  }
  return colliders;
}

Json Attractor(const Scene& scene, const Json& document, Tev_AdvPE_Attractor* attractor) {
  // A single field value supplies every quantity drawn below.
  const Tev_AdvPE_Attractor::Field field = attractor->TakeField();
  const Json definition = DefinitionPath(scene, attractor);
  Json move;
  if (!definition.is_null()) {
    // A linked "Position" overrides the attractor's own.
    const Json link =
        LinkPath(document, definition, "Position", Tev_AdvPE_Attractor::kLinkPosition);
    // With no link written, the drag edits the definition's own "position", creating it if it is
    // absent.
    move = VectorPath(document,
                      At(document, link) != nullptr ? link : Joined(definition, {"position"}));
  }
  return {{"channel", ChannelName(scene, attractor)},
          {"path", definition},
          {"position", Point(field.Centre)},
          {"falloff", field.Linear ? "linear" : "inverse-square"},
          {"radius", Rounded(field.Radius)},
          {"minimumRadius", Rounded(field.MinimumRadius)},
          {"swirlAxis", Point(field.Axis)},
          {"swirls", field.VortexStrength != 0.0f},
          {"movePath", move}};
}

Json Emitter(const Scene& scene, const Json& document, Qen_Channel* emitter) {
  D3DXMATRIX motion;
  // Without a matrix channel at "Emitter Motion" the identity stays, so the emitter is drawn at
  // the origin.
  D3DXMatrixIdentity(&motion);
  Qen_Channel* motion_channel = emitter->GetChild(kLinkEmitterMotion);
  if (motion_channel != nullptr && apescene::IsOfType(motion_channel, kMatrixGuid))
    motion = static_cast<Qen_MatrixChannel*>(motion_channel)->GetMatrix();
  const Json definition = DefinitionPath(scene, emitter);
  Json result = {{"channel", ChannelName(scene, emitter)},
                 {"path", definition},
                 {"position", Point(Transformed(D3DXVECTOR3(0.0f, 0.0f, 0.0f), motion))},
                 {"birthMesh", nullptr}};
  // Births are the mesh's own points moved by "Emitter Motion" (not by the mesh's transform).
  if (Tev_DX8_ObjectDataChannel* mesh = MeshAt(emitter, kLinkEmitter))
    result["birthMesh"] = Triangles(mesh, motion, &result);
  // Dragging edits the translation of the "Emitter Motion" link, following a named or inline
  // matrix channel written there.
  result["movePath"] =
      definition.is_null()
          ? Json()
          : TranslationPath(document,
                            LinkPath(document, definition, "Emitter Motion", kLinkEmitterMotion));
  return result;
}

}  // namespace

Json DescribeOverlays(Scene& scene, const Json& document, double seconds, int width, int height) {
  // The view is taken at `seconds`, so an animated camera's overlay matches the frame shown; the
  // projection uses the viewport's size.
  const D3DXMATRIX view = apescene::CameraView(scene.View, seconds);
  const D3DXMATRIX projection = apescene::CameraProjection(scene.View, width, height);
  D3DXMATRIX view_projection;
  // The view comes first, then the projection, in row-vector order, so one multiplication takes a
  // world point to clip space.
  D3DXMatrixMultiply(&view_projection, &view, &projection);
  // Direct3D's row-vector matrix, row by row, is the column-vector matrix column by column.
  Json numbers = Json::array();
  // Sixteen numbers, in the order described above.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) numbers.push_back(view_projection.m[row][column]);
  Json attractors = Json::array(), emitters = Json::array();
  // Both checks run on each channel, so attractors and emitters each keep the scene's channel
  // order.
  for (const auto& channel : scene.Channels) {
    const GUID type = channel->GetChannelType().TypeGuid;
    if (type == kAttractorGuid)
      attractors.push_back(
          Attractor(scene, document, static_cast<Tev_AdvPE_Attractor*>(channel.get())));
    if (type == kAdvancedParticleEmitterGuid)
      emitters.push_back(Emitter(scene, document, channel.get()));
  }
  return {{"view", {{"viewProjection", numbers}, {"width", width}, {"height", height}}},
          {"colliders", Colliders(scene, document)},
          {"attractors", attractors},
          {"emitters", emitters}};
}

}  // namespace apestudio

#include "channels/collision/multi_collision_manager.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <variant>
#include <vector>

#include "channels/collision/collision_mesh.h"
#include "channels/collision/collision_shapes.h"
#include "channels/object_data/object_data_channel.h"
#include "host/host_context.h"
#include "host/sibling_links.h"
#include "host/type_guids.h"

namespace {

constexpr SiblingLink kLinks[] = {
    {"Collision Objects", "3D ObjectData", kObjectDataGuid, true},
};

struct MeshObject {
  Tev_DX8_ObjectDataChannel* Source;  // null for a linked mesh, which is taken afresh instead
  std::unique_ptr<CollisionMesh> Mesh;
};

using CollisionObject = std::variant<CollisionPlane, CollisionSphere, CollisionBox, MeshObject>;

bool IntersectObject(const CollisionObject& object, const CollisionSegment& segment, double max_t,
                     CollisionHit* hit) {
  return std::visit(
      [&](const auto& shape) {
        if constexpr (std::is_same_v<std::decay_t<decltype(shape)>, MeshObject>)
          return shape.Mesh->Intersect(segment, max_t, hit);
        else
          return IntersectFrontFace(shape, segment, max_t, hit);
      },
      object);
}

// The segment origin .. origin + ray, or false when no query answers for it (a non-finite or
// zero-length one). The length's square root waits for a hit's cosine: most queries miss, and the
// root of a sum of squares is above 0 exactly when the sum is.
[[gnu::always_inline]] inline bool MakeSegment(const D3DXVECTOR3& origin, const D3DXVECTOR3& ray,
                                               CollisionSegment* segment) {
  if (!IsFinite(origin) || !IsFinite(ray)) return false;
  *segment = {ToVec3d(origin), ToVec3d(ray)};
  return Dot(segment->Ray, segment->Ray) > 0.0;
}

void ReportRebuildFailure(Qen_HostContext* context) noexcept {
  if (!context) return;
  try {
    context->DebugMessages("MultiCollisionManager: collision objects not rebuilt");
  } catch (...) {
  }
}

}  // namespace

struct Tev_MultiCollisionManager::Impl {
  std::vector<CollisionObject> CodeObjects;
  std::vector<CollisionObject> LinkedObjects;  // numbered after CodeObjects
  RTCDevice Device = nullptr;
  bool DeviceTried = false;

  ~Impl() {
    // The meshes' scenes go before the device they were made on.
    CodeObjects.clear();
    LinkedObjects.clear();
    if (Device) rtcReleaseDevice(Device);
  }

  // Made on first need; null when Embree cannot run here, and meshes are then searched plainly.
  // One thread: the host runs every channel on its own thread.
  RTCDevice EmbreeDevice() {
    if (!DeviceTried) {
      DeviceTried = true;
      Device = rtcNewDevice("threads=1");
    }
    return Device;
  }

  std::unique_ptr<CollisionMesh> BuildMesh(Tev_DX8_ObjectDataChannel& source) {
    return std::make_unique<CollisionMesh>(EmbreeDevice(), CollisionMesh::ReadTriangles(source));
  }

  // Whether any object has a front face on the whole segment: the closest search then finds one.
  // Planes alone are all tested, without a branch on each one's outcome.
  bool AnyHit(const CollisionSegment& segment) const {
    if (OnlyPlanes) {
      bool any = false;
      double t = 0.0;
      for (const CollisionObject& object : CodeObjects)
        any |= MeetsFrontFace(*std::get_if<CollisionPlane>(&object), segment, 1.0, &t);
      return any;
    }
    CollisionHit hit;
    for (const auto* objects : {&CodeObjects, &LinkedObjects})
      for (const CollisionObject& object : *objects)
        if (IntersectObject(object, segment, 1.0, &hit)) return true;
    return false;
  }

  // The id of the closest front-face hit on the segment (-1 for none), and the hit in *best.
  [[gnu::always_inline]] int Closest(const CollisionSegment& segment, CollisionHit* best) const {
    if (OnlyPlanes) return ClosestPlane(segment, best);
    int best_id = -1;
    best->T = 1.0;
    int id = 0;
    for (const auto* objects : {&CodeObjects, &LinkedObjects}) {
      for (const CollisionObject& object : *objects) {
        CollisionHit hit;
        // Only a strictly closer hit replaces the best, so equal distances keep the lower id.
        if (Intersect(object, segment, best->T, &hit) && (best_id < 0 || hit.T < best->T)) {
          *best = hit;
          best_id = id;
        }
        ++id;
      }
    }
    return best_id;
  }

  // Closest, with planes only: each tested without a dispatch on its kind.
  [[gnu::always_inline]] int ClosestPlane(const CollisionSegment& segment,
                                          CollisionHit* best) const {
    int best_id = -1;
    best->T = 1.0;
    const int count = static_cast<int>(CodeObjects.size());
    for (int id = 0; id < count; ++id) {
      const CollisionPlane& plane = *std::get_if<CollisionPlane>(&CodeObjects[id]);
      double t = 0.0;
      // Only a strictly closer hit replaces the best, so equal distances keep the lower id.
      if (MeetsFrontFace(plane, segment, best->T, &t) && (best_id < 0 || t < best->T)) {
        *best = {t, plane.Normal};
        best_id = id;
      }
    }
    return best_id;
  }

  // IntersectObject, without the dispatch on the object's kind when there are planes only.
  bool Intersect(const CollisionObject& object, const CollisionSegment& segment, double max_t,
                 CollisionHit* hit) const {
    if (OnlyPlanes)
      return IntersectFrontFace(*std::get_if<CollisionPlane>(&object), segment, max_t, hit);
    return IntersectObject(object, segment, max_t, hit);
  }

  // Most scenes collide with a floor and nothing else: with planes only, a query tests them
  // without dispatching on each object's kind. Noted wherever the objects change.
  bool OnlyPlanes = true;
  // With planes only, the planes side by side for callers that test them themselves; empty when
  // there was no room for them.
  std::vector<CollisionPlane> Planes;
  void NoteKinds() noexcept {
    OnlyPlanes = LinkedObjects.empty() &&
                 std::all_of(CodeObjects.begin(), CodeObjects.end(), [](const CollisionObject& o) {
                   return std::holds_alternative<CollisionPlane>(o);
                 });
    Planes.clear();
    if (!OnlyPlanes) return;
    try {
      for (const CollisionObject& object : CodeObjects)
        Planes.push_back(*std::get_if<CollisionPlane>(&object));
    } catch (const std::bad_alloc&) {
      Planes.clear();
    }
  }

  // The id of the object now at the end of the code-added ones, or -1 when it could not be added.
  int AppendCodeObject(CollisionObject&& object) noexcept {
    if (CodeObjects.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) return -1;
    try {
      CodeObjects.push_back(std::move(object));
    } catch (const std::bad_alloc&) {
      return -1;
    }
    NoteKinds();
    return static_cast<int>(CodeObjects.size()) - 1;
  }
};

Tev_MultiCollisionManager::Tev_MultiCollisionManager() : impl_(std::make_unique<Impl>()) {
  DeclareSiblingLinks(*this, kLinks, std::size(kLinks));
}

Tev_MultiCollisionManager::~Tev_MultiCollisionManager() = default;

void Tev_MultiCollisionManager::RebuildAllCollisionObjects() {
  try {
    // Everything is built aside first, so that a failure leaves the objects as they were.
    std::vector<std::unique_ptr<CollisionMesh>> code_meshes;
    for (const CollisionObject& object : impl_->CodeObjects) {
      const auto* mesh = std::get_if<MeshObject>(&object);
      code_meshes.push_back(mesh ? impl_->BuildMesh(*mesh->Source) : nullptr);
    }
    std::vector<CollisionObject> linked;
    const int count = GetChildLinkPositionCount(kLinkCollisionObjects);
    for (int position = 0; position < count; ++position) {
      auto* source = dynamic_cast<Tev_DX8_ObjectDataChannel*>(
          GetChildFromLinkPosition(kLinkCollisionObjects, position));
      if (source) linked.emplace_back(MeshObject{nullptr, impl_->BuildMesh(*source)});
    }

    for (std::size_t i = 0; i < code_meshes.size(); ++i)
      if (auto* mesh = std::get_if<MeshObject>(&impl_->CodeObjects[i]))
        mesh->Mesh = std::move(code_meshes[i]);
    impl_->LinkedObjects = std::move(linked);
    impl_->NoteKinds();
  } catch (...) {
    // Whatever went wrong (memory, or a mesh channel that threw), the emitter must not see it.
    ReportRebuildFailure(HostContext);
  }
}

int Tev_MultiCollisionManager::GetClosestFrontFaceCollision(D3DXVECTOR3* origin, D3DXVECTOR3* ray,
                                                            D3DXVECTOR3* hitPoint,
                                                            D3DXVECTOR3* hitNormal,
                                                            float* hitCosine) {
  CollisionSegment segment;
  if (!origin || !ray || !MakeSegment(*origin, *ray, &segment)) return -1;
  CollisionHit best;
  const int best_id = impl_->Closest(segment, &best);
  if (best_id < 0) return -1;
  if (hitPoint) *hitPoint = ToFiniteFloat(segment.Origin + segment.Ray * best.T);
  if (hitNormal) *hitNormal = ToFiniteFloat(best.Normal);
  if (hitCosine) *hitCosine = ToFiniteFloat(Dot(segment.Ray, best.Normal) / Length(segment.Ray));
  return best_id;
}

void Tev_MultiCollisionManager::FindFrontFaceHits(const D3DXVECTOR3* origins,
                                                  const D3DXVECTOR3* rays, int count, bool* hits) {
  for (int k = 0; k < count; ++k) {
    CollisionSegment segment;
    hits[k] = MakeSegment(origins[k], rays[k], &segment) && impl_->AnyHit(segment);
  }
}

void Tev_MultiCollisionManager::FindClosestFrontFaceHits(const D3DXVECTOR3* origins,
                                                         const D3DXVECTOR3* rays, int count,
                                                         int* ids, D3DXVECTOR3* hitPoints,
                                                         D3DXVECTOR3* hitNormals) {
  for (int k = 0; k < count; ++k) {
    CollisionSegment segment;
    CollisionHit best;
    ids[k] = MakeSegment(origins[k], rays[k], &segment) ? impl_->Closest(segment, &best) : -1;
    if (ids[k] < 0) continue;
    hitPoints[k] = ToFiniteFloat(segment.Origin + segment.Ray * best.T);
    hitNormals[k] = ToFiniteFloat(best.Normal);
  }
}

const CollisionPlane* Tev_MultiCollisionManager::OnlyPlanes(int* count) const {
  const std::vector<CollisionPlane>& planes = impl_->Planes;
  // No room for the planes, or none at all: callers ask the queries instead.
  *count = static_cast<int>(planes.size());
  return planes.empty() ? nullptr : planes.data();
}

int Tev_MultiCollisionManager::AddPlane(D3DXVECTOR3 point, D3DXVECTOR3 normal) {
  CollisionPlane plane;
  return MakeCollisionPlane(point, normal, &plane) ? impl_->AppendCodeObject(plane) : -1;
}

int Tev_MultiCollisionManager::AddSphere(D3DXVECTOR3 centre, float radius) {
  CollisionSphere sphere;
  return MakeCollisionSphere(centre, radius, &sphere) ? impl_->AppendCodeObject(sphere) : -1;
}

int Tev_MultiCollisionManager::AddBox(const D3DXMATRIX& world, D3DXVECTOR3 half_extents) {
  CollisionBox box;
  return MakeCollisionBox(world, half_extents, &box) ? impl_->AppendCodeObject(box) : -1;
}

int Tev_MultiCollisionManager::AddMesh(Tev_DX8_ObjectDataChannel* mesh) {
  if (!mesh) return -1;
  try {
    return impl_->AppendCodeObject(MeshObject{mesh, impl_->BuildMesh(*mesh)});
  } catch (...) {
    return -1;
  }
}

int Tev_MultiCollisionManager::GetObjectCount() const {
  return static_cast<int>(impl_->CodeObjects.size() + impl_->LinkedObjects.size());
}

void Tev_MultiCollisionManager::ClearObjects() {
  impl_->CodeObjects.clear();
  impl_->LinkedObjects.clear();
  impl_->NoteKinds();
}

void Tev_MultiCollisionManager::DoDependencyInit(Qen_List* list) {
  AddChannelGuidDepend(kObjectDataGuid, list);
}

// The scene check of colliders seen from behind. A collider stops only particles that hit its
// front side (a plane's normal side, a triangle's clockwise side as drawn), so a plane or mesh
// whose front looks away from where an emitter's particles come from lets them pass. A few
// particles' foreseen paths are followed: each meets a collider's front (and is stopped there) or
// its back (and passes on).
#include <algorithm>
#include <cmath>

#include "channels/collision/multi_collision_manager.h"
#include "channels/object_data/object_data_channel.h"
#include "emitter/link_table.h"
#include "host/type_guids.h"
#include "scene/particle_flight.h"

namespace apescene {
namespace {

constexpr int kStepsAChord = 4;    // logic steps in each straight piece of a path
constexpr int kMostSteps = 1200;   // how far a path is followed
constexpr int kMostFaces = 50000;  // larger meshes are not looked at

struct Face {
  D3DXVECTOR3 A, B, C;
};

// A collider as the check sees it, in world space, with how often a path met it first from the
// front and from the back.
struct Surface {
  const Qen_Channel* Place;  // where a warning goes
  std::string What;          // how a warning names it
  bool Plane = false;
  D3DXVECTOR3 Point{}, Normal{};  // a plane's
  std::vector<Face> Faces{};      // a mesh's
  D3DXVECTOR3 Low{}, High{};      // a mesh's bounds
  int Front = 0;
  int Back = 0;
};

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 out;
  D3DXVec3Cross(&out, &a, &b);
  return out;
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return D3DXVec3Dot(&a, &b);
}

Surface MeshSurface(Tev_DX8_ObjectDataChannel* mesh, std::string what) {
  Surface surface{mesh, std::move(what)};
  const int indexes = mesh->GetIndexCount(), vertices = mesh->GetVertexCount();
  if (indexes / 3 > kMostFaces) return surface;
  const D3DXMATRIX world = mesh->GetWorldMatrix();
  std::vector<D3DXVECTOR3> points(static_cast<std::size_t>(std::max(vertices, 0)));
  for (int v = 0; v < vertices; ++v) {
    const D3DXVECTOR3 p = mesh->GetVertexPosition(static_cast<DWORD>(v));
    D3DXVec3TransformCoord(&points[static_cast<std::size_t>(v)], &p, &world);
  }
  surface.Low = surface.High = points.empty() ? D3DXVECTOR3(0, 0, 0) : points[0];
  for (const D3DXVECTOR3& p : points) {
    surface.Low = {std::min(surface.Low.x, p.x), std::min(surface.Low.y, p.y),
                   std::min(surface.Low.z, p.z)};
    surface.High = {std::max(surface.High.x, p.x), std::max(surface.High.y, p.y),
                    std::max(surface.High.z, p.z)};
  }
  for (int i = 0; i + 2 < indexes; i += 3) {
    DWORD corner[3];
    for (int c = 0; c < 3; ++c) corner[c] = mesh->GetIndexes(static_cast<DWORD>(i + c));
    if (std::any_of(std::begin(corner), std::end(corner),
                    [&](DWORD v) { return v >= points.size(); }))
      continue;
    surface.Faces.push_back({points[corner[0]], points[corner[1]], points[corner[2]]});
  }
  return surface;
}

// Where along p..q (0 to 1, the start left out) the chord first crosses the surface, and whether
// it runs against the front; false when it does not cross.
bool Crossing(const Surface& surface, const D3DXVECTOR3& p, const D3DXVECTOR3& q, float* t,
              bool* front) {
  const D3DXVECTOR3 d = q - p;
  if (surface.Plane) {
    const float from = Dot(p - surface.Point, surface.Normal);
    const float to = Dot(q - surface.Point, surface.Normal);
    if (from == 0.0f || (from > 0.0f) == (to > 0.0f)) return false;
    *t = from / (from - to);
    *front = from > 0.0f;
    return true;
  }
  for (int axis = 0; axis < 3; ++axis) {
    const float a = (&p.x)[axis], b = (&q.x)[axis];
    if (std::max(a, b) < (&surface.Low.x)[axis] || std::min(a, b) > (&surface.High.x)[axis])
      return false;
  }
  bool found = false;
  for (const Face& face : surface.Faces) {
    // The segment against the triangle (Moller and Trumbore).
    const D3DXVECTOR3 e1 = face.B - face.A, e2 = face.C - face.A;
    const D3DXVECTOR3 h = Cross(d, e2);
    const float det = Dot(e1, h);
    if (std::fabs(det) < 1e-12f) continue;
    const D3DXVECTOR3 s = p - face.A;
    const float u = Dot(s, h) / det;
    if (u < 0.0f || u > 1.0f) continue;
    const D3DXVECTOR3 r = Cross(s, e1);
    const float v = Dot(d, r) / det;
    if (v < 0.0f || u + v > 1.0f) continue;
    const float at = Dot(e2, r) / det;
    if (at <= 1e-6f || at > 1.0f || (found && at >= *t)) continue;
    found = true;
    *t = at;
    *front = Dot(d, Cross(e1, e2)) < 0.0f;
  }
  return found;
}

class ColliderCheck {
 public:
  ColliderCheck(CheckContext& context, Qen_Channel* emitter) : c_(context), e_(emitter) {}

  void Run() {
    auto* manager = c_.Child(e_, kLinkMultiCollisionManager);
    const bool acts = c_.Linked(e_, kLinkBounceRate) || c_.Linked(e_, kLinkAttachRate) ||
                      c_.Linked(e_, kLinkCollisionReportRate) || c_.CanBeYes(e_, kLinkSmoke);
    if (!IsType(manager, kMultiCollisionManagerGuid) || !acts || !ForeseeFlight(c_, e_, &flight_))
      return;
    Gather(manager);
    if (surfaces_.empty()) return;
    // Capped in double: a life of 1e30 s must not reach the int.
    const int steps = static_cast<int>(
        std::min<double>(kMostSteps, std::ceil(flight_.LongestLifeSeconds * flight_.Rate)));
    for (std::size_t i = 0; i < flight_.Births.size(); ++i) Follow(FlightPath(flight_, i, steps));
    const Scene::ChannelSource* source = c_.TheScene().SourceOf(e_);
    const std::string emitter =
        source != nullptr && !source->Name.empty() ? "\"" + source->Name + "\"" : "this emitter";
    for (const Surface& surface : surfaces_) {
      if (surface.Back <= surface.Front) continue;
      c_.AtChannel(
          surface.Place,
          surface.What + ": particles of " + emitter + " reach its back first and pass through (" +
              std::to_string(surface.Back) + " of the " +
              std::to_string(surface.Back + surface.Front) +
              " foreseen paths that meet it): a collider stops only particles that hit its front "
              "side, the side its normal points to (a triangle's clockwise side as drawn: +y for "
              "a \"quad\", \"grid\" or \"disc\", outwards for a \"box\" or \"sphere\"); " +
              (surface.Plane ? "turn the normal round"
                             : "turn the mesh over (e.g. \"transform\": {\"rotation\": [180, 0, "
                               "0]}) or reverse the winding of its OBJ file"));
    }
  }

 private:
  void Gather(Qen_Channel* manager) {
    for (const Scene::Collider& collider : c_.TheScene().Colliders) {
      // Spheres and boxes are closed: whatever meets them from outside meets their front.
      if (collider.Manager != manager || collider.Kind == Scene::Collider::Shape::Sphere ||
          collider.Kind == Scene::Collider::Shape::Box)
        continue;
      const std::string at = "colliders[" + std::to_string(collider.Index) + "]";
      if (collider.Mesh != nullptr) {
        surfaces_.push_back(MeshSurface(collider.Mesh, "the mesh of " + at));
        continue;
      }
      Surface plane{manager, at + ", a plane with normal [" + ShowNumber(collider.Normal.x) + ", " +
                                 ShowNumber(collider.Normal.y) + ", " +
                                 ShowNumber(collider.Normal.z) + "]"};
      plane.Plane = true;
      plane.Point = collider.Point;
      plane.Normal = collider.Normal;
      surfaces_.push_back(plane);
    }
    const int linked =
        manager->GetChildLinkPositionCount(Tev_MultiCollisionManager::kLinkCollisionObjects);
    for (int i = 0; i < linked; ++i) {
      Qen_Channel* mesh =
          manager->GetChildFromLinkPosition(Tev_MultiCollisionManager::kLinkCollisionObjects, i);
      if (IsType(mesh, kObjectDataGuid))
        surfaces_.push_back(MeshSurface(static_cast<Tev_DX8_ObjectDataChannel*>(mesh),
                                        "this \"Collision Objects\" mesh"));
    }
  }

  // Counts the surfaces the path meets first: stopped by a front, on through a back.
  void Follow(const std::vector<D3DXVECTOR3>& path) {
    for (std::size_t from = 0; from + 1 < path.size(); from += kStepsAChord) {
      const std::size_t to = std::min(from + kStepsAChord, path.size() - 1);
      Surface* first = nullptr;
      float nearest = 2.0f;
      bool front = false;
      for (Surface& surface : surfaces_) {
        float t = 0.0f;
        bool faces = false;
        if (Crossing(surface, path[from], path[to], &t, &faces) && t < nearest)
          first = &surface, nearest = t, front = faces;
      }
      if (first == nullptr) continue;
      ++(front ? first->Front : first->Back);
      if (front) return;
    }
  }

  CheckContext& c_;
  Qen_Channel* e_;
  Flight flight_;
  std::vector<Surface> surfaces_;
};

}  // namespace

void CheckColliderFaces(CheckContext& context, Qen_Channel* emitter) {
  ColliderCheck(context, emitter).Run();
}

}  // namespace apescene

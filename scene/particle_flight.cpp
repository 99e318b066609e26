#include "scene/particle_flight.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "channels/object_data/object_data_channel.h"
#include "emitter/link_table.h"
#include "host/type_guids.h"

namespace apescene {
namespace {

// Births looked at: enough to cover a mesh's sides, few enough for a check run on every edit.
constexpr int kBirthSamples = 24;

D3DXVECTOR3 Transformed(const D3DXVECTOR3& point, const D3DXMATRIX& matrix) {
  D3DXVECTOR4 moved;
  D3DXVec3Transform(&moved, &point, &matrix);
  return {moved.x, moved.y, moved.z};
}

// Points spread evenly over the mesh where the emitter picks its births (vertices, or the centres
// of its triangles) in object space, each with the vertex whose normal a birth may follow.
std::vector<std::pair<D3DXVECTOR3, DWORD>> BirthPlaces(Tev_DX8_ObjectDataChannel& mesh,
                                                       bool vertices) {
  std::vector<std::pair<D3DXVECTOR3, DWORD>> places;
  const int vertex_count = mesh.GetVertexCount();
  const int count = vertices ? vertex_count : mesh.GetIndexCount() / 3;
  for (int k = 0; k < std::min(count, kBirthSamples); ++k) {
    const int which =
        static_cast<int>(static_cast<long long>(k) * count / std::min(count, kBirthSamples));
    if (vertices) {
      places.emplace_back(mesh.GetVertexPosition(static_cast<DWORD>(which)), which);
      continue;
    }
    DWORD corner[3];
    bool exists = true;
    for (int c = 0; c < 3; ++c) {
      corner[c] = mesh.GetIndexes(static_cast<DWORD>(3 * which + c));
      exists = exists && corner[c] < static_cast<DWORD>(vertex_count);
    }
    if (!exists) continue;
    const D3DXVECTOR3 centre =
        (mesh.GetVertexPosition(corner[0]) + mesh.GetVertexPosition(corner[1]) +
         mesh.GetVertexPosition(corner[2])) /
        3.0f;
    places.emplace_back(centre, corner[0]);
  }
  return places;
}

}  // namespace

bool ForeseeFlight(const CheckContext& context, Qen_Channel* emitter, Flight* flight) {
  Qen_Channel* child = context.Child(emitter, kLinkEmitter);
  NumberRange rate, low{}, high{};
  if (!IsType(child, kObjectDataGuid) ||
      !context.Number(emitter, kLinkLogicUpdatesPerSecond, &rate) || !(rate.Greatest > 0.0f))
    return false;
  auto* mesh = static_cast<Tev_DX8_ObjectDataChannel*>(child);
  flight->Rate = rate.Greatest;
  context.Number(emitter, kLinkLifespanMin, &low);
  context.Number(emitter, kLinkLifespanMax, &high);
  flight->LongestLifeSeconds = std::max(low.Greatest, high.Greatest);
  flight->Force = context.VectorOr(emitter, kLinkGlobalForce, {0.0f, 0.0f, 0.0f});
  flight->MaximumSpeed =
      context.ValueOr(emitter, kLinkMaximumSpeed, std::numeric_limits<float>::infinity());

  // As the emitter starts a particle: "Emitter Motion" moves the mesh's own point, and the
  // particle leaves along the override, the vertex normal, or away from the mesh's position.
  const D3DXMATRIX motion = context.MatrixOr(emitter, kLinkEmitterMotion);
  const D3DXMATRIX world = mesh->GetWorldMatrix();
  const D3DXVECTOR3 origin(world._41, world._42, world._43);
  D3DXVECTOR3 override_velocity;
  const bool overridden = context.Vector(emitter, kLinkInitialForceOverride, &override_velocity);
  const bool along_normal = context.CanBeYes(emitter, kLinkInitialForceAlongNormal);
  const float strength = context.ValueOr(emitter, kLinkInitialForceStrength, 0.0f);
  flight->Births.clear();
  flight->Velocities.clear();
  D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
  for (const auto& [point, normal_vertex] :
       BirthPlaces(*mesh, context.CanBeYes(emitter, kLinkVertexEmissions))) {
    const D3DXVECTOR3 birth = Transformed(point, motion);
    D3DXVECTOR3 direction = birth - origin;
    if (along_normal)
      direction = mesh->GetVertexNormals(normal_vertex);
    else
      D3DXVec3Normalize(&direction, &direction);
    flight->Births.push_back(birth);
    flight->Velocities.push_back(overridden ? override_velocity : direction * strength);
    sum += birth;
  }
  if (flight->Births.empty()) return false;
  flight->Centre = sum / static_cast<float>(flight->Births.size());

  const Camera& view = context.TheScene().View;
  const D3DXVECTOR3 sight = flight->Centre - view.Eye.Sample(0.0);
  const RenderSettings& settings = context.TheScene().Settings;
  const double aspect = static_cast<double>(settings.Width) / settings.Height;
  flight->ViewHalfExtent = D3DXVec3Length(&sight) *
                           std::tan(view.FovDegrees * 3.14159265358979 / 360.0) *
                           std::min(1.0, aspect);
  return true;
}

std::vector<D3DXVECTOR3> FlightPath(const Flight& flight, std::size_t i, int steps) {
  std::vector<D3DXVECTOR3> path{flight.Births[i]};
  D3DXVECTOR3 position = flight.Births[i], velocity = flight.Velocities[i];
  for (int step = 0; step < steps; ++step) {
    // The order of a logic step: forces, the speed limit, then the move.
    velocity += flight.Force;
    const float speed = D3DXVec3Length(&velocity);
    if (flight.MaximumSpeed < speed) velocity *= speed > 0.0f ? flight.MaximumSpeed / speed : 0.0f;
    position += velocity;
    path.push_back(position);
  }
  return path;
}

}  // namespace apescene

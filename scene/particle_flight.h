// Internal to the scene library. What the scene check foresees of an emitter's particles from its
// links as they stand: where they are born, how fast they start, how a few of them fly (forces
// and speed limit only: no collision, attractor or smoke), and how large the view is where they
// are.
#pragma once

#include <vector>

#include "platform/d3dx_math.h"
#include "scene/scene_check_context.h"

namespace apescene {

struct Flight {
  std::vector<D3DXVECTOR3> Births;       // world points, a few spread over the emitter mesh
  std::vector<D3DXVECTOR3> Velocities;   // each birth's first velocity, per logic step
  D3DXVECTOR3 Centre{0.0f, 0.0f, 0.0f};  // of the births
  D3DXVECTOR3 Force{0.0f, 0.0f, 0.0f};   // "GlobalForce", per logic step per logic step
  float MaximumSpeed = 0.0f;             // per logic step; infinite without the link
  double Rate = 0.0;                     // logic steps a second
  double LongestLifeSeconds = 0.0;
  double ViewHalfExtent = 0.0;  // half the view's smaller side, at the births' distance
};

// False when the emitter has no mesh to be born on or no logic rate above 0.
bool ForeseeFlight(const CheckContext& context, Qen_Channel* emitter, Flight* flight);

// The place of birth `i` after each of `steps` logic steps (the birth point first).
std::vector<D3DXVECTOR3> FlightPath(const Flight& flight, std::size_t i, int steps);

}  // namespace apescene

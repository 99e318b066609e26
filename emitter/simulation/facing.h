// Where a particle's quad faces: the one rule of the logic step's facing stage, of the drawn state
// between logic steps and of the attached update. Inline: the first two run it for every record,
// the drawn state in every frame, and out of line it would be a call per record.
#pragma once

#include "emitter/particle.h"
#include "platform/d3dx_math.h"

namespace sim {

// "LookAt" is a point, or with "LookAt_Local" an offset from the particle's logic-step position.
[[gnu::always_inline]] inline void FaceLookAt(Particle& p, bool lookAtLocal,
                                              const D3DXVECTOR3& lookAt) {
  if (lookAtLocal)
    p.LookAtPoint = p.Position + lookAt;
  else
    p.LookAtPoint = lookAt;
}

// The facing point of a free or sliding particle. A sliding particle aligned to normals faces
// along the surface normal from `slidingFrom`: its position in a logic step, its drawn position
// between steps. Attached particles keep the facing point set when they attached.
[[gnu::always_inline]] inline void Face(Particle& p, const D3DXVECTOR3& slidingFrom,
                                        bool alignToNormals, bool lookAtLocal,
                                        const D3DXVECTOR3& lookAt) {
  if (p.Attached) return;
  if (alignToNormals && p.Sliding)
    p.LookAtPoint = slidingFrom + p.SurfaceNormal;
  else
    FaceLookAt(p, lookAtLocal, lookAt);
}

}  // namespace sim

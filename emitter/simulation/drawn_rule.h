// The emitter's settings a record's drawn state depends on, taken once per pass (see
// drawn_state.h). Plain data, so that the drawing's bookkeeping can keep the last pass's.
#pragma once

#include "platform/d3dx_math.h"

namespace sim {

struct DrawnRule {
  bool AlignToNormals = false;
  bool LookAtLocal = false;
  bool Spin = false;
  D3DXVECTOR3 LookAt{0.0f, 0.0f, 0.0f};
};

}  // namespace sim

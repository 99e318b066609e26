#include "emitter/drawing/settled_blocks.h"

#include <cmath>
#include <cstring>

namespace drawing {

namespace {

template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every fact but the blend.
bool SameRule(const PassFacts& a, const PassFacts& b) {
  return a.Vertices == b.Vertices && a.Slots == b.Slots && a.Composite == b.Composite &&
         a.Rule.AlignToNormals == b.Rule.AlignToNormals &&
         a.Rule.LookAtLocal == b.Rule.LookAtLocal && a.Rule.Spin == b.Rule.Spin &&
         SameBytes(a.Rule.LookAt, b.Rule.LookAt);
}

}  // namespace

std::uint8_t* SettledBlocks::Begin(const PassFacts& facts, bool* sameBlend) {
  *sameBlend = false;
  // A still record stays put only for a blend in [+0, 1]: a zero velocity times such a t is that
  // same zero, sign included.
  const bool usable = !std::signbit(facts.Blend) && facts.Blend <= 1.0f;
  const std::size_t count = facts.Slots / kSlotsPerBlock;
  if (!usable || count == 0) {
    Forget();
    return nullptr;
  }
  if (valid_ && SameRule(facts, last_) && blocks_.size() == count)
    *sameBlend = SameBytes(facts.Blend, last_.Blend);
  else
    blocks_.assign(count, 0);
  last_ = facts;
  valid_ = true;
  return blocks_.data();
}

}  // namespace drawing

// Blocks of eight pool slots that the quad path's frame pass may skip. A large pool with few
// particles alive is mostly inactive records whose drawn state and quads come out the same frame
// after frame; reading them and their quads again only to find that is most of such a frame.
//
// A block is settled when every one of its records was inactive as the frame pass last built its
// quads. Nothing but a birth changes an inactive record's drawn inputs (the steps only age it), so
// the block's records and quads stay what the pass would make again while:
//   - no birth has taken one of its records since (Touched),
//   - the pass runs with the same facts (the facing rule, spin, composite rows, the same vertices),
//   - and the blend t is the same, or none of its records moves with the blend.
// Anything else that writes the drawn state or the quads forgets every block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emitter/simulation/drawn_rule.h"
#include "emitter/vertex_layouts.h"

namespace drawing {

// What one frame pass's drawn state and quads depend on besides the records.
struct PassFacts {
  const LocalVertex* Vertices = nullptr;
  std::size_t Slots = 0;
  float Blend = 0.0f;  // t, the fraction into the next logic step
  sim::DrawnRule Rule;
  bool Composite = false;
};

class SettledBlocks {
 public:
  static constexpr std::size_t kSlotsPerBlock = 8;
  // A block's bits.
  static constexpr std::uint8_t kInactive = 1;  // every record inactive at the last build
  static constexpr std::uint8_t kStill = 2;     // and none of them moves with the blend

  // Starts a frame pass: returns the blocks' bits to read and update (null when the pass must
  // build every block), and whether the blend is the one the bits were set under.
  std::uint8_t* Begin(const PassFacts& facts, bool* sameBlend);
  // A birth is about to take record `index`.
  void Touched(std::size_t index) {
    if (index / kSlotsPerBlock < blocks_.size()) blocks_[index / kSlotsPerBlock] = 0;
  }
  void Forget() {
    blocks_.clear();
    valid_ = false;
  }
  // How many blocks the last frame pass skipped.
  void NoteSkipped(std::size_t blocks) { skipped_ = blocks; }
  std::size_t Skipped() const { return skipped_; }

  static bool Skips(std::uint8_t bits, bool sameBlend) {
    return (bits & kInactive) != 0 && (sameBlend || (bits & kStill) != 0);
  }

 private:
  std::vector<std::uint8_t> blocks_;
  PassFacts last_;
  bool valid_ = false;  // last_ holds the facts the bits were set under
  std::size_t skipped_ = 0;
};

}  // namespace drawing

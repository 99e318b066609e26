// Channels described by a fuzzer's input: every type the emitter links, with the awkward cases
// within reach (envelopes with odd keys, meshes without triangles, textures of odd sizes and
// formats, attractors with huge forces, collision managers with degenerate shapes), kept in the
// pool of channels a fuzzed host holds besides its emitters.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "fuzz/byte_reader.h"
#include "host/qen_channel.h"

namespace apefuzz {

// Any channel of the pool may be linked, changed or destroyed by a script. "Pinned" channels live
// until the pool goes, because a host API (the collision manager's AddMesh) asks the host to keep
// them alive.
class ChannelPool {
 public:
  // More channels than this are not made: a long script stays cheap.
  static constexpr std::size_t kMaximumChannels = 256;

  ChannelPool() = default;
  ~ChannelPool() { Clear(); }
  ChannelPool(const ChannelPool&) = delete;
  ChannelPool& operator=(const ChannelPool&) = delete;

  bool Full() const { return entries_.size() >= kMaximumChannels; }
  std::size_t Size() const { return entries_.size(); }
  // Null for an empty pool; the index wraps.
  Qen_Channel* At(std::size_t index) const;
  template <typename T>
  T* Add(std::unique_ptr<T> channel, bool pinned = false) {
    T* raw = channel.get();
    entries_.push_back({std::move(channel), pinned});
    return raw;
  }
  // Destroys the channel at the (wrapped) index unless it is pinned.
  void Destroy(std::size_t index);
  void Clear();  // the unpinned channels first, newest first, then the pinned ones

 private:
  struct Entry {
    std::unique_ptr<Qen_Channel> Channel;
    bool Pinned;
  };
  std::vector<Entry> entries_;
};

// A new channel of the type the emitter's link `link` takes, described by the input, kept in
// `pool` (with any channels it links in turn). Null when the pool is full.
Qen_Channel* MakeChannelForLink(int link, ByteReader& in, ChannelPool& pool);

// Changes the channel in a way that fits its type, as a host may between frames.
void MutateChannel(Qen_Channel& channel, ByteReader& in, ChannelPool& pool);

}  // namespace apefuzz

/*
 * Gives the pool wrapped lookup, removal of unpinned channels only, and a teardown in a fixed
 * order.
 */
#include "fuzz/channel_pool.h"

namespace apefuzz {

Qen_Channel* ChannelPool::At(std::size_t index) const {
  return entries_.empty() ? nullptr : entries_[index % entries_.size()].Channel.get();
}

void ChannelPool::Destroy(std::size_t index) {
  if (entries_.empty() || entries_[index % entries_.size()].Pinned) return;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index % entries_.size()));
}

void ChannelPool::Clear() {
  // Resetting entries one at a time fixes the destruction order; clear then drops the emptied
  // entries.
  for (const bool pinned : {false, true})
    for (std::size_t i = entries_.size(); i-- > 0;)
      if (entries_[i].Pinned == pinned) entries_[i].Channel.reset();
  entries_.clear();
}

}  // namespace apefuzz

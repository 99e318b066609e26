/*
 * Each repeated text increments its first entry's count instead of adding another entry.
 */
#include "studio/message_log.h"

namespace apestudio {

void MessageLog::Add(const std::string& text) {
  ++total_;
  for (Entry& entry : entries_)
    if (entry.Text == text) {
      ++entry.Count;
      return;
    }
  if (entries_.size() < kMaximumDistinct) entries_.push_back({text, 1});
}

}  // namespace apestudio

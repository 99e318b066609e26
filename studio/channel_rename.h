// Renaming a channel where it stands: only its key changes, at its place among "channels", so the
// channels are still made and called in the same order (the effect stays the same) and a save
// changes only that key in the file; every place that names the channel follows it.
#pragma once

#include <cstddef>
#include <string>

#include "scene/json_values.h"

namespace apestudio {

// `channels` (a scene's "channels" object, holding `from` and not `to`) with the channel `from`
// named `to`, and every place that named it naming `to`: a link, an entry of a link list and a
// mesh collider, of named channels and of channels written inline in links. *rewritten counts
// those places.
apescene::Json RenamedChannels(const apescene::Json& channels, const std::string& from,
                               const std::string& to, std::size_t* rewritten);

}  // namespace apestudio

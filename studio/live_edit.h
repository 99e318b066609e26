// Edits that can reach the running effect at once: an edit inside one inline value, vector,
// matrix or envelope of one link is copied into the channel already linked there, so the next
// frame shows it without re-simulating. Anything else (a new link, a named channel, an animated
// value, a channel's own settings) needs the scene built afresh.
#pragma once

#include <string>

#include "scene/json_values.h"
#include "scene/scene.h"

namespace apestudio {

struct LinkPlace {
  std::string Channel;  // its name in the scene
  std::string LinkKey;  // as the document writes it: the link's name or its index in digits
};

// The link when an edit at `path` (a list of keys and indices), which made `after` of `before`,
// lies inside the value of one link of one named channel, and that value changed from one inline
// value to another that a channel already linked there can take.
bool FindLiveEditableChange(const apescene::Json& path, const apescene::Json& before,
                            const apescene::Json& after, LinkPlace* place);

// Whether the channel linked at `place` in `live` is one of its own (not a named, shared one) of a
// kind whose value CopyLinkValue sets.
bool CanTakeLinkValue(const apescene::Scene& live, const LinkPlace& place);

// Copies the value of the link at `place` from `source` (the edited scene, loaded to check it)
// into `live`. False when either scene lacks the channel or its linked child, or when the live
// one cannot take it (see CanTakeLinkValue).
bool CopyLinkValue(const apescene::Scene& source, apescene::Scene& live, const LinkPlace& place);

}  // namespace apestudio

// Saving a scene without rewriting what was not edited: the text of the file as opened (or last
// saved) is kept, and only the values that differ are written anew, each where it stood, in the
// layout of the lines around it. Comments, blank lines, key order and the way every untouched
// number is written stay byte for byte.
#pragma once

#include <string>

#include "scene/json_values.h"

namespace apestudio {

// `text` (whose document is `before`, comments allowed) with the document changed to `after`: a
// changed value is replaced where it stood, a removed member is taken out with its line, a member
// whose key alone changed at its place (a renamed channel) gets the new key there, and a new
// member is added after the last one in the same layout. False when the change cannot be
// made that way (e.g. members reordered); the caller then writes the document whole.
bool PatchSceneText(const std::string& text, const apescene::Json& before,
                    const apescene::Json& after, std::string* patched);

}  // namespace apestudio

// Animated values read from a scene file: a plain value or keys (scene/track.h).
#pragma once

#include <functional>

#include "scene/json_values.h"
#include "scene/track.h"

namespace apescene {

// Reads either a plain value (one key) or {"keys": [[seconds, value], ...], "interpolation":
// "linear" | "hold"}, the value read by `read_value`.
template <typename T>
Track<T> ReadTrack(const Json& json, const DocPath& path,
                   const std::function<T(const Json&, const DocPath&)>& read_value);

// Whether a value is written in the animated form (an object with "keys").
bool IsAnimatedForm(const Json& json);

}  // namespace apescene

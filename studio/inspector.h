// What the inspector shows: every named channel of the scene with its type, its own settings
// from the document, and each link the channel declares, by its own name, with the kind of
// field that fits the link's type, the value the document gives it and the channels that could
// be linked there.
#pragma once

#include "scene/json_values.h"
#include "scene/scene.h"

namespace apestudio {

// {"channels": [{"name", "type", "settings", "logicRate", "links": [{"index", "name", "key",
// "type", "kind", "many", "value", "choices", and from the link reference "group", "unit",
// "default", "help", and for a link that may be written per second "perSecond" (its key,
// "per_second" or "per_second_squared") and "perSecondUnit"}]}]}. `kind` is "number", "yesno",
// "vector", "matrix", "envelope" or "channel"; `logicRate` is the emitter's steps per second that
// converts between the forms (null when its links give none that holds still).
apescene::Json DescribeChannels(const apescene::Scene& scene, const apescene::Json& document);

}  // namespace apestudio

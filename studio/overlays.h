// What the page draws over the viewport, in world space as the built scene holds it at the frame
// shown (so animated and linked positions are right): the camera's view and projection, every
// collider, attractor and emitter, and for each the place in the document whose translation or
// point moves it. Nothing of it is drawn by the engine, so pictures and exports stay as they are.
#pragma once

#include "scene/json_values.h"
#include "scene/scene.h"

namespace apestudio {

// The most triangles given of one mesh; more are cut off, with "truncated": true.
inline constexpr std::size_t kMaximumOverlayTriangles = 4000;

// The overlays of `scene`, run up to `seconds` and shown at `width` x `height`; `document` is the
// scene's JSON, for the paths that move things.
apescene::Json DescribeOverlays(apescene::Scene& scene, const apescene::Json& document,
                                double seconds, int width, int height);

}  // namespace apestudio

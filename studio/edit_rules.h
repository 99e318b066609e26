// What the studio accepts beyond what the scene loader checks: numbers it can show and run
// (finite, within a sane range, and within the ranges of the links that size memory or time),
// and scenes small enough to stream and scrub live.
#pragma once

#include <cstddef>
#include <string>

#include "scene/json_values.h"

namespace apestudio {

// Numbers of an edit must lie within +-kMaximumMagnitude.
inline constexpr double kMaximumMagnitude = 1e6;
// Values nested deeper than this are refused.
inline constexpr int kMaximumValueDepth = 32;
// The largest picture the studio streams, and the longest timeline it re-simulates to scrub.
inline constexpr int kMaximumWidth = 1920;
inline constexpr int kMaximumHeight = 1080;
inline constexpr int kMaximumFrames = 10000;
// Slower than this, playing would show one picture for seconds on end.
inline constexpr double kMinimumFps = 1.0;
// What a scene may hold in the studio, so that its memory and its rebuilds stay bounded.
inline constexpr std::size_t kMaximumChannels = 256;
inline constexpr std::size_t kMaximumKeys = 1000;  // per envelope or animated value
inline constexpr std::size_t kMaximumDocumentBytes = std::size_t{4} << 20;  // as JSON text

// Empty when the value may be written at `path`, else why not (one line, for beside the field).
std::string CheckEditValue(const apescene::Json& path, const apescene::Json& value);

// Empty when `name` may name a channel, else why not: the loader's rules, and a length that an
// edit's path can still reach.
std::string CheckChannelName(const std::string& name);

// Empty when the whole document suits the studio (the loader checks the rest): its picture size,
// timeline and frame rate, a camera "up" that is not zero, and its size, channels and keys.
std::string CheckStudioLimits(const apescene::Json& root);

}  // namespace apestudio

/*
 * Checks scene edits against the studio's bounds, returning an empty string when they pass and
 * otherwise a message about the first problem found. CheckEditValue judges one value about to be
 * written at a path, CheckChannelName judges a new channel name, and CheckStudioLimits judges a
 * whole document for size, channel count, key counts, resolution, timeline length, frame rate and
 * camera. The private helpers walk JSON values recursively with a depth count and stop at the
 * first problem.
 */
#include "studio/edit_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scene/scene.h"
#include "studio/scene_document.h"

namespace apestudio {
namespace {

using apescene::Json;

// Links whose values size the pool or the work per frame: a slip of the slider there should be
// refused rather than stall the studio.
struct LinkRange {
  const char* Name;
  double Minimum;
  double Maximum;
  bool Whole;  // a whole number
};
// Only ParticleCount must be whole, so 2.5 is refused there but accepted for "Lifespan_Min".
constexpr LinkRange kLinkRanges[] = {
    {"ParticleCount", 1.0, 1'000'000.0, true},    {"Logic Updates Per Second", 0.0, 1000.0, false},
    {"Births Per Second", 0.0, 100'000.0, false}, {"Lifespan_Min", 0.0, 3600.0, false},
    {"Lifespan_Max", 0.0, 3600.0, false},
};

std::string Number(double value) {
  char text[32];
  // With "%.10g", 100000 prints as "100000" and 0.5 as "0.5", without trailing zeros or an
  // exponent.
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The first number of `value` that is not finite or beyond the studio's range, as a message.
std::string CheckNumbers(const Json& value, int depth) {
  if (depth > kMaximumValueDepth) return "the value nests too deeply";
  // Only floating-point numbers can be NaN or infinite; integers need just the magnitude test.
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (!std::isfinite(number)) return "numbers must be finite";
    if (std::fabs(number) > kMaximumMagnitude)
      return Number(number) + " is out of range (the studio takes -1000000 to 1000000)";
  } else if (value.is_number()) {
    const double number = value.get<double>();
    if (std::fabs(number) > kMaximumMagnitude)
      return Number(number) + " is out of range (the studio takes -1000000 to 1000000)";
  }
  // Arrays and objects are both walked, each level adding one to the depth, and the first problem
  // found is returned.
  if (value.is_structured())
    for (const Json& item : value) {
      const std::string problem = CheckNumbers(item, depth + 1);
      if (!problem.empty()) return problem;
    }
  return "";
}

// The link name when the path is channels.<name>.links.<link>.
const std::string* LinkNameOf(const Json& path) {
  if (path.size() != 4 || !path[0].is_string() || !path[2].is_string() || !path[3].is_string())
    return nullptr;
  if (path[0] != "channels" || path[2] != "links") return nullptr;
  return &path[3].get_ref<const std::string&>();
}

// Keys of an envelope or an animated value: a list under "keys", or a link's list of [x, y] keys.
bool IsKeyList(const Json& value, const std::string& key) {
  // A list under the key "keys" always counts; any other list counts only if its first element is
  // itself a list, as in [[0, 1], [2, 3]].
  return value.is_array() && (key == "keys" || (!value.empty() && value.front().is_array()));
}

// The first list of keys in `value` longer than the studio takes, as a message.
std::string CheckKeys(const Json& value, const std::string& key, const std::string& where,
                      int depth) {
  if (depth > kMaximumValueDepth * 2) return "";  // keys lie a few levels down
  if (IsKeyList(value, key) && value.size() > kMaximumKeys)
    return where + ": " + std::to_string(value.size()) + " keys; the studio takes at most " +
           std::to_string(kMaximumKeys) + " per envelope or animated value";
  if (value.is_object()) {
    for (const auto& item : value.items())
      if (std::string problem =
              CheckKeys(item.value(), item.key(), where + "." + item.key(), depth + 1);
          !problem.empty())
        return problem;
  } else if (value.is_array()) {
    // Array elements get an empty key, so only the [x, y] shape marks them as keys; the location
    // grows like "the scene.channels.sparks.links.X[2]".
    for (std::size_t i = 0; i < value.size(); ++i)
      if (std::string problem =
              CheckKeys(value[i], "", where + "[" + std::to_string(i) + "]", depth + 1);
          !problem.empty())
        return problem;
  }
  return "";
}

// The document's size, channels and keys against the studio's bounds.
std::string CheckSize(const Json& root) {
  // The size is that of the serialised text; for example, 3,145,728 bytes is reported as 3072 KiB.
  const std::size_t bytes = JsonText(root).size();
  if (bytes > kMaximumDocumentBytes)
    return "the scene would be " + std::to_string(bytes >> 10) +
           " KiB; the studio edits scenes of at most " +
           std::to_string(kMaximumDocumentBytes >> 20) + " MiB";
  const auto channels = root.find("channels");
  if (channels != root.end() && channels->is_object() && channels->size() > kMaximumChannels)
    return "the studio takes at most " + std::to_string(kMaximumChannels) +
           " channels in a scene, this one has " + std::to_string(channels->size());
  return CheckKeys(root, "", "the scene", 0);
}

}  // namespace

std::string CheckEditValue(const Json& path, const Json& value) {
  // A link's own range first: it says more than the studio's general one.
  const std::string* link = LinkNameOf(path);
  // Only finite numbers are tested against a link's range; anything else falls through to
  // CheckNumbers, which reports non-finite numbers.
  if (link != nullptr && value.is_number() && std::isfinite(value.get<double>())) {
    const double number = value.get<double>();
    for (const LinkRange& range : kLinkRanges)
      if (*link == range.Name && (!(number >= range.Minimum && number <= range.Maximum) ||
                                  (range.Whole && number != std::floor(number))))
        return "\"" + *link + "\" takes " + (range.Whole ? "a whole number from " : "") +
               Number(range.Minimum) + " to " + Number(range.Maximum) + ", got " + Number(number);
  }
  return CheckNumbers(value, 0);
}

std::string CheckChannelName(const std::string& name) {
  // The scene's own naming rules are checked before the byte length.
  if (std::string problem = apescene::ChannelNameProblem(name); !problem.empty()) return problem;
  if (name.size() > kMaximumKeyLength)
    return "a channel's name takes at most " + std::to_string(kMaximumKeyLength) + " bytes";
  return "";
}

std::string CheckStudioLimits(const Json& root) {
  // A root that is not an object gets none of these limits.
  if (!root.is_object()) return "";
  if (const std::string bounds = CheckSize(root); !bounds.empty()) return bounds;
  const auto resolution = root.find("resolution");
  // Resolution is tested only when it is an array of exactly two numbers.
  if (resolution != root.end() && resolution->is_array() && resolution->size() == 2 &&
      (*resolution)[0].is_number() && (*resolution)[1].is_number()) {
    const double width = (*resolution)[0].get<double>(), height = (*resolution)[1].get<double>();
    if (width > kMaximumWidth || height > kMaximumHeight)
      return "the studio shows at most " + std::to_string(kMaximumWidth) + "x" +
             std::to_string(kMaximumHeight) + " pixels";
  }
  const auto frames = root.find("frames");
  if (frames != root.end() && frames->is_number() && frames->get<double>() > kMaximumFrames)
    return "the studio's timeline holds at most " + std::to_string(kMaximumFrames) + " frames";
  const auto duration = root.find("duration");
  const auto fps = root.find("fps");
  // Without a numeric fps the rate is taken as 30, so a duration of 10 gives 300 frames.
  const double rate = fps != root.end() && fps->is_number() ? fps->get<double>() : 30.0;
  if (duration != root.end() && duration->is_number() &&
      duration->get<double>() * rate > kMaximumFrames)
    return "the studio's timeline holds at most " + std::to_string(kMaximumFrames) + " frames";
  // A zero or negative fps makes duration times rate small enough to pass the frame limit above,
  // so it is caught here instead.
  if (!(rate >= kMinimumFps))
    return "the studio plays at least " + Number(kMinimumFps) + " frame per second; fps " +
           Number(rate) + " would show one picture for " + Number(1.0 / rate) + " s";
  const auto camera = root.find("camera");
  if (camera != root.end() && camera->is_object()) {
    const auto up = camera->find("up");
    // The camera's up is refused only when it has exactly three numbers and all of them are zero;
    // any other shape passes here.
    if (up != camera->end() && up->is_array() && up->size() == 3 &&
        std::all_of(up->begin(), up->end(), [](const Json& v) { return v.is_number(); }) &&
        std::all_of(up->begin(), up->end(), [](const Json& v) { return v.get<double>() == 0.0; }))
      return "camera.up must point somewhere: [0, 0, 0] gives the camera no up";
  }
  return "";
}

}  // namespace apestudio

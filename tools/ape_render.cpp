// ape-render: renders a scene file (or the built-in fountain) with the particle emitter through a
// real device, and leaves numbered frames, a contact sheet, a GIF preview and per-frame
// statistics in a folder, and a video of the frames when asked.
//
// Exit status: 0 done; 1 the device or the output failed; 2 a bad command line or scene file
// (then nothing is written).
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "host/device_channel.h"
#include "host/host_context.h"
#include "host/plugin_loader.h"
#include "platform/windows_types.h"
#include "player/default_scene.h"
#include "player/progress.h"
#include "player/render_device.h"
#include "player/render_output.h"
#include "player/scene_player.h"
#include "player/summary.h"
#include "player/video_writer.h"
#include "scene/link_reference.h"
#include "scene/link_reference_text.h"
#include "scene/scene_loader.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

// Everything the command line sets. The optionals stay empty when their option is absent, so
// Render can tell an omitted value from one that was given and keep the scene's own setting.
struct Options {
  std::string scene;
  std::optional<int> frames;
  std::optional<double> fps;
  std::string size;
  std::string out;
  std::string device = "gl";
  std::optional<unsigned> seed;
  bool quiet = false;
  bool check = false;                     // load and check only
  std::optional<std::string> list_links;  // a channel type, or empty for every type
  std::optional<double> at;               // seconds: render only the frame shown then
  std::string video;                      // a video file of the frames, too
  bool overwrite = false;                 // the video may replace a file of its name
};

// Prints the message with the program's prefix and returns the status, so callers can write return
// Fail(...).
int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "ape-render: %s\n", message.c_str());
  return status;
}

// "WxH" into width and height.
bool ParseSize(const std::string& text, int* width, int* height) {
  // Each side has one to five digits, so stoi cannot overflow. The check below then rejects zero
  // and anything over 8192: "640x0" and "10000x10" both fail.
  static const std::regex kSize(R"((\d{1,5})x(\d{1,5}))");
  std::smatch match;
  if (!std::regex_match(text, match, kSize)) return false;
  *width = std::stoi(match[1]);
  *height = std::stoi(match[2]);
  return *width >= 1 && *height >= 1 && *width <= 8192 && *height <= 8192;
}

// %g drops trailing zeros: 30.0 shows as "30" and 0.5 as "0.5".
std::string ShowNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

struct AtFrame {
  int Frame = 1;
  std::string Note;   // said on stderr when the frame's moment is not the one asked for
  std::string Error;  // the moment lies beyond the scene's end
};

// Frame n shows the scene n / fps seconds in. The moment 0 s comes before the first frame (nothing
// has run yet), so the earliest moment a frame shows is 1 / fps: --at 0 gives frame 1.
AtFrame FrameAt(double seconds, const apescene::RenderSettings& settings) {
  AtFrame at;
  const int last = settings.FrameCount();
  // Rounds to the nearest frame. At 30 fps, --at 1.02 gives lround(30.6) = 31. With 10 frames at
  // 30 fps, --at 0.4 gives 12, which is more than 10, so it is an error.
  const long frame = std::lround(seconds * settings.Fps);
  const std::string asked = "--at " + ShowNumber(seconds);
  if (frame > last) {
    at.Error = asked + ": the scene ends at " + ShowNumber(last / settings.Fps) + " s (frame " +
               std::to_string(last) + " at " + ShowNumber(settings.Fps) +
               " fps); give a moment up to that, or more --frames";
  } else if (frame < 1) {
    // Only a moment that rounds to frame 0 reaches this branch, because the option's range keeps
    // seconds non-negative. For example, 0.01 s at 30 fps gives lround(0.3) = 0; Frame stays 1 and
    // the note explains why.
    at.Note = asked + ": frame 1 shows " + ShowNumber(1 / settings.Fps) +
              " s, the first moment rendered (frame n shows n / fps seconds)";
  } else {
    at.Frame = static_cast<int>(frame);
  }
  return at;
}

// A scene path scenes/rain.json gives out/rain. Without a scene, the built-in fountain's folder is
// used.
std::string DefaultOutFolder(const std::string& scene) {
  if (scene.empty()) return "out/fountain";
  return "out/" + std::filesystem::path(scene).stem().string();
}

// An empty type lists the links of every known channel type, joined by newlines. A type that
// matches none leaves text empty and fails with status 2, listing the known names.
int ListLinks(const std::string& type) {
  std::string text;
  for (std::string_view known : apescene::KnownChannelTypes())
    if (type.empty() || type == known)
      text += (text.empty() ? "" : "\n") + apescene::LinkListing(known);
  if (text.empty()) {
    std::string known;
    for (std::string_view name : apescene::KnownChannelTypes())
      known += (known.empty() ? "" : ", ") + std::string(name);
    return Fail(kExitBadInput,
                "--list-links: no links known for \"" + type + "\" (known: " + known + ")");
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}

// --check: the warnings on stdout, one a line, then how many.
int ReportCheck(const apescene::Scene& scene) {
  // Returns 0 whether or not there are warnings. A scene that does not load fails before this is
  // reached.
  for (const apescene::SceneWarning& warning : scene.Warnings)
    std::printf("%s\n", apescene::FormatWarning(scene.SourceName, warning).c_str());
  const std::size_t count = scene.Warnings.size();
  std::printf("%s: %s\n", scene.SourceName.c_str(),
              count == 0
                  ? "no warnings"
                  : (std::to_string(count) + (count == 1 ? " warning" : " warnings")).c_str());
  return 0;
}

// Works in a fixed order: first the settings and the command-line checks that need no device, then
// the host context, device and scene, then the video and output folder, and last the frame loop
// and summary. Bad-input failures return 2 and device or output failures return 1.
int Render(const Options& options) {
  // The scene's settings first, so that the device is made at the right size.
  apescene::SceneSource source;
  std::string error;
  if (options.scene.empty()) {
    source.Text = apeplayer::DefaultSceneText();
    source.DisplayName = apeplayer::kDefaultSceneName;
  } else if (!apescene::ReadSceneFile(options.scene, &source, &error)) {
    return Fail(kExitBadInput, error);
  }
  apescene::RenderSettings settings;
  if (!apescene::ReadSceneSettings(source, &settings, &error)) return Fail(kExitBadInput, error);
  // The overrides come before FrameAt and FrameCount, so both see the final frame count and fps.
  if (options.frames) settings.Frames = *options.frames;
  if (options.fps) settings.Fps = *options.fps;
  if (options.seed) settings.Seed = *options.seed;
  // The frame that shows the moment asked for; the frames before it run all the same.
  if (options.at) {
    const AtFrame at = FrameAt(*options.at, settings);
    if (!at.Error.empty()) return Fail(kExitBadInput, at.Error);
    if (!at.Note.empty() && !options.quiet)
      std::fprintf(stderr, "ape-render: %s\n", at.Note.c_str());
    // The run is cut to the chosen frame: every frame up to it is still simulated in the loop
    // below.
    settings.Frames = at.Frame;
  }
  // A size that does not parse stops here with status 2, before any device is made.
  if (!options.size.empty() && !ParseSize(options.size, &settings.Width, &settings.Height))
    return Fail(kExitBadInput,
                "--size: expected WIDTHxHEIGHT (1 to 8192 each), got \"" + options.size + "\"");
  const int frames = settings.FrameCount();
  std::string video_kind;
  // Under --check nothing is rendered, so the video options are not checked. Otherwise a bad
  // --video fails here, before any device or scene is set up.
  if (!options.video.empty() && !options.check) {
    if (options.device != "gl") return Fail(kExitBadInput, "--video needs pixels: --device gl");
    if (options.at) return Fail(kExitBadInput, "--video writes every frame: leave out --at");
    if (!apeplayer::VideoWriter::KindOf(options.video, &video_kind, &error))
      return Fail(kExitBadInput, "--video: " + error);
  }

  Qen_HostContext context;
  Qen_HostContext::ScopedCurrent current(&context);
  std::map<std::string, int> messages;
  int message_count = 0;
  // Each distinct message once; on a terminal it starts below the progress bar.
  const char* line_start = isatty(STDERR_FILENO) ? "\n" : "";
  auto collect = [&](const char* text) {
    ++message_count;
    // Each text is printed only the first time it arrives, but message_count counts every arrival,
    // so the summary's total includes repeats.
    if (messages[text]++ == 0 && !options.quiet)
      std::fprintf(stderr, "%sape-render: emitter message: %s\n", line_start, text);
  };
  context.DebugMessages.SetSink(collect);
  context.OverloadMessages.SetSink(collect);
  TestClock clock;

  // --check always uses the null device, whatever --device says, because it only loads the scene.
  const std::string device_kind = options.check ? "null" : options.device;
  std::unique_ptr<apeplayer::RenderDevice> device =
      apeplayer::RenderDevice::Create(device_kind, settings.Width, settings.Height, &error);
  // The hint about --device null is added only when gl was the device asked for.
  if (device == nullptr)
    return Fail(
        kExitFailure,
        "no device: " + error +
            (options.device == "gl" ? " (--device null renders statistics without pixels)" : ""));
  Tev_DX8_DeviceChannel device_channel(device->Device());

  PluginLoader loader;
  std::unique_ptr<apescene::Scene> scene = apescene::LoadScene(source, loader, &error);
  if (scene == nullptr) return Fail(kExitBadInput, error);
  // --check returns once the scene loads, so its warnings go to stdout through ReportCheck and are
  // never repeated on stderr.
  if (options.check) return ReportCheck(*scene);
  if (!options.quiet)
    for (const apescene::SceneWarning& warning : scene->Warnings)
      std::fprintf(stderr, "ape-render: %s\n",
                   apescene::FormatWarning(scene->SourceName, warning).c_str());

  // Made before the output folder is touched: a video that cannot be made changes nothing.
  apeplayer::VideoWriter video;
  // video_kind is empty without --video or under --check, and then no video is opened. The
  // --overwrite hint is added only when the file exists and --overwrite was not given.
  if (!video_kind.empty() && !video.Open(options.video, settings.Width, settings.Height,
                                         settings.Fps, options.overwrite, &error))
    return Fail(kExitFailure, "--video: " + error +
                                  (!options.overwrite && std::filesystem::exists(options.video)
                                       ? " (--overwrite replaces it)"
                                       : ""));

  apeplayer::RenderOutput output;
  // --out wins; otherwise the folder is derived from the scene's name.
  const std::string folder = options.out.empty() ? DefaultOutFolder(options.scene) : options.out;
  // Pictures are written only for the gl device. The last argument is the final frame's number
  // under --at, and 0 without it.
  if (!output.Open(folder, frames, settings.Fps, options.device == "gl", &error,
                   options.at ? frames : 0))
    return Fail(kExitFailure, error);

  apeplayer::ScenePlayer renderer(*scene, *device, context, clock, settings.Width, settings.Height,
                                  settings.Fps, settings.Seed);
  apeplayer::Progress progress(apeplayer::Progress::ChooseMode(options.quiet), frames, stderr);
  const auto start = std::chrono::steady_clock::now();
  // Prime runs once before frame 1. The loop then renders frames 1 to frames in order, and each
  // result goes to the output and, when asked, to the video.
  renderer.Prime();
  for (int frame = 1; frame <= frames; ++frame) {
    const apeplayer::FrameResult result = renderer.RenderFrame(frame);
    // On either failure the progress display is finished before the error prints.
    if (!output.AddFrame(result, &error) ||
        (!video_kind.empty() && !video.AddFrame(result.Picture, &error))) {
      progress.Finish();
      return Fail(kExitFailure, error);
    }
    progress.FrameDone(frame);
  }
  progress.Finish();
  // The output is finished before the video. Either failure returns status 1, even though every
  // frame has been rendered.
  if (!output.Finish(&error)) return Fail(kExitFailure, error);
  if (!video_kind.empty() && !video.Finish(&error)) return Fail(kExitFailure, error);

  apeplayer::SummaryFacts facts;
  facts.SceneName = scene->SourceName;
  facts.Width = settings.Width;
  facts.Height = settings.Height;
  facts.Fps = settings.Fps;
  facts.Seed = settings.Seed;
  facts.Device = device->Description();
  // The time is measured from before Prime to after both outputs are finished.
  facts.WallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  facts.Messages = message_count;
  facts.Folder = folder;
  facts.FramesWritten = output.FramesWritten();
  // Under --at only one frame file is written, named after the last frame.
  if (options.at) facts.OnlyFrameFile = apeplayer::RenderOutput::FrameFileName(frames, frames);
  std::printf("%s\n", apeplayer::RenderSummary(facts, output.Stats().Summarise()).c_str());
  if (!video_kind.empty())
    std::printf("Video: %s, %d frames of %s at %s fps.\n", options.video.c_str(),
                video.FramesWritten(), video_kind.c_str(), ShowNumber(settings.Fps).c_str());
  scene.reset();  // its channels go before the loader unloads their libraries
  return 0;
}

}  // namespace

// Parses the command line, then either lists links or renders. Any std::exception escaping those
// becomes status 1.
int main(int argc, char** argv) {
  Options options;
  CLI::App app{
      "Renders a particle scene with the Advanced Particle Emitter and writes numbered frames "
      "(frame_0001.png...), contact_sheet.png, preview.gif and stats.csv into a folder."};
  app.footer(
      "Without SCENE the built-in fountain is rendered. Options given here override the "
      "scene's own settings.\n"
      "--device gl draws real pixels through OpenGL (headless EGL; llvmpipe without a GPU).\n"
      "--device null uses the reference device, which draws nothing: no frames, contact sheet "
      "or preview are written, only stats.csv and the summary.\n"
      "Exit status: 0 done, 1 device or output failure, 2 bad command line or scene file.\n"
      "Scene format: docs/scene-format.md; every link: docs/links.md or --list-links.");
  app.add_option("SCENE", options.scene, "scene file (JSON)");
  // A value out of range makes CLI11 throw a parse error, which main turns into status 2.
  app.add_option("--frames", options.frames, "number of frames (default: the scene's)")
      ->check(CLI::Range(1, 1'000'000));
  app.add_option("--fps", options.fps, "frames per second of scene time (default: the scene's)")
      ->check(CLI::Range(0.001, 1000.0));
  app.add_option("--size", options.size, "picture size WIDTHxHEIGHT (default: the scene's)");
  app.add_option("--out", options.out, "output folder (default: out/<scene name>)");
  app.add_option("--device", options.device, "gl or null")->check(CLI::IsMember({"gl", "null"}));
  app.add_option("--seed", options.seed, "seed for rand (default: the scene's)");
  app.add_flag("--quiet", options.quiet,
               "no progress, no scene warnings and no emitter messages on stderr");
  app.add_flag("--check", options.check,
               "only load SCENE and print its warnings (likely mistakes), one a line: exit 0 "
               "with or without warnings, 2 when the scene does not load");
  app.add_option("--list-links", options.list_links,
                 "print every link of a channel type (AdvancedParticleEmitter, "
                 "MultiCollisionManager, AdvPE_Attractor, AdvPE_SmokeSettings; all without "
                 "TYPE): index, type, unit, default and meaning")
      ->expected(0, 1)
      ->type_name("[TYPE]");
  app.add_option("--video", options.video,
                 "also write the frames as a video: FILE.mp4 (H.264; even sizes only) or "
                 "FILE.webm (VP9); an existing file is never replaced without --overwrite")
      ->type_name("FILE");
  app.add_flag("--overwrite", options.overwrite, "let --video replace a file of its name");
  app.add_option("--at", options.at,
                 "render only the frame that shows this moment, frame round(SECONDS x fps) and "
                 "at least 1 (frame_NNNN.png and stats.csv; the frames before it are simulated)")
      ->check(CLI::Range(0.0, 3600.0));
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help ends parsing with CLI::Success; app.exit prints the help and returns its status.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the parse error, but its status is discarded: every other parse failure
    // exits with 2.
    app.exit(e);
    return kExitBadInput;
  }
  try {
    if (options.list_links) return ListLinks(*options.list_links);
    return Render(options);
  } catch (const std::exception& e) {
    return Fail(kExitFailure, e.what());
  }
}

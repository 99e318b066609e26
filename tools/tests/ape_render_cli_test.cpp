// The ape-render program as a user meets it: exit statuses, messages, and what it leaves in the
// output folder (nothing at all when the scene is broken).
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/devices/gl/tests/gl_required.h"
#include "scene/png_io.h"
#include "scene/tests/scene_test_host.h"

namespace scenetest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Status holds the exit code, or -1 when the program did not exit normally (for example, killed by
// a signal), so it never equals an expected status; Out and Err hold the captured stdout and
// stderr text.
struct RunResult {
  int Status;
  std::string Out, Err;
};

// A missing or unreadable file gives an empty string, because the failed stream yields an empty
// iterator range.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Each test gets a fresh TempFolder that holds the scene file, the captured streams and the output
// folder, so tests share no files.
class ApeRenderTest : public ::testing::Test {
 protected:
  // No shader cache for the renders on the GL device: see visual_regression_test.cpp.
  RunResult Render(const std::string& arguments) {
    // Both streams go to files rather than pipes, so they can be read in full after the process
    // has exited.
    const std::string out = folder_.File("stdout"), err = folder_.File("stderr");
    // The `--out` option is always appended, so every render in a test targets the same Out()
    // folder; APE_RENDER_PROGRAM is a string literal that joins the adjacent literals at compile
    // time.
    const std::string command = "MESA_SHADER_CACHE_DISABLE=true " APE_RENDER_PROGRAM " " +
                                arguments + " --out " + Out() + " >" + out + " 2>" + err;
    // Standard input comes from /dev/null so the program cannot wait on the terminal; std::system
    // returns a raw wait status.
    const int status = std::system((command + " </dev/null").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
  }
  // Each call rewrites the same scene.json and returns its path.
  std::string Scene(const std::string& text) {
    std::ofstream(folder_.File("scene.json")) << text;
    return folder_.File("scene.json");
  }
  std::string Out() const { return folder_.File("out"); }
  // The output folder's files, by name, and the lines of its stats.csv.
  std::string Written() const {
    std::set<std::string> names;
    // std::set sorts the names, which makes the string comparable, and fs::directory_iterator
    // throws if Out() does not exist, so this is only called after a render has created the
    // folder.
    for (const auto& entry : fs::directory_iterator(Out())) names.insert(entry.path().filename());
    std::string written;
    for (const std::string& name : names) written += name + " ";
    const std::string stats = ReadFile(Out() + "/stats.csv");
    // The count is of newline characters, so a missing stats.csv gives "0 lines"; a result looks
    // like "stats.csv 5 lines".
    return written + std::to_string(std::count(stats.begin(), stats.end(), '\n')) + " lines";
  }

  TempFolder folder_;
};

TEST_F(ApeRenderTest, BrokenSceneOrCommandLineFailsWithStatusTwoAndWritesNothing) {
  // The bad value sits on the third line of this text, which is why the expected message says
  // ":3:".
  const std::string scene = Scene(R"({"channels": {
  "fx": {"type": "AdvancedParticleEmitter",
    "links": {"Births Per Second": "lots"}}}})");
  const RunResult run = Render(scene + " --device null");
  EXPECT_EQ(std::tie(run.Status, run.Out, run.Err),
            std::make_tuple(2, "",
                            "ape-render: " + scene +
                                ":3: channels.fx.links.\"Births Per Second\": expected a "
                                "number, got a string (\"lots\" names no channel)\n"));
  // In turn: a malformed size, a device that is refused, zero frames, and a scene file that does
  // not exist.
  for (const char* arguments : {"--size 640by360 --device null", "--device vulkan", "--frames 0",
                                "/nonexistent/scene.json --device null"})
    EXPECT_EQ(Render(arguments).Status, 2) << arguments;
  // None of the failing runs may create the output folder.
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(ApeRenderTest, OptionsOverrideTheSceneAndTheNullDeviceWritesStatsOnly) {
  const std::string file = Scene(R"({"resolution": [100, 50], "fps": 10, "frames": 2, "seed": 3})");
  // The command line wins over the scene: 4 frames at 20 fps is 0.20 s of scene time, at 64x32
  // instead of 100x50 and with seed 9 instead of 3.
  const RunResult run =
      Render(file + " --device null --quiet --fps 20 --frames 4 --seed 9 --size 64x32");
  ASSERT_EQ(std::tie(run.Status, run.Err), std::make_tuple(0, ""));  // quiet
  EXPECT_THAT(run.Out, StartsWith("Rendered 4 frames of " + file +
                                  " (0.20 s of scene time at 20 fps, seed 9) at 64x32 on the "
                                  "reference device (no pixels)"));
  // Only stats.csv is written here; its header plus four frames makes 5 newline-terminated lines.
  EXPECT_EQ(Written(), "stats.csv 5 lines");  // a header and four frames
}

TEST_F(ApeRenderTest, GlDeviceWritesFramesSheetPreviewAndStatsOrAtItsOneFrame) {
  RunResult run = Render("--frames 3 --size 64x36 --quiet --device gl");
  // Only status 1 together with "no device" counts as a missing OpenGL context; any other failure
  // reaches the assertion below.
  if (run.Status == 1 && run.Err.find("no device") != std::string::npos)
    APE_END_TEST_WITHOUT_GL("no OpenGL context: " + run.Err);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(Written(),
            "contact_sheet.png frame_0001.png frame_0002.png frame_0003.png "
            "preview.gif stats.csv 4 lines");
  apescene::Image frame;
  std::string error;
  // The third frame's PNG must have exactly the size given by `--size`.
  ASSERT_TRUE(apescene::ReadPng(Out() + "/frame_0003.png", &frame, &error)) << error;
  EXPECT_EQ(std::make_pair(frame.Width, frame.Height), std::make_pair(64, 36));
  EXPECT_THAT(run.Out, HasSubstr("Written to " + Out() + ": 3 frames"));

  // 0.1 s at 30 fps is frame 3: the frames before it run, unwritten; the earlier render's go.
  run = Render("--at 0.1 --fps 30 --size 64x36 --quiet --device gl");
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Frames 1 and 2 still run, so stats.csv again has a header plus three rows, while only the
  // requested PNG is written.
  EXPECT_EQ(Written(), "frame_0003.png stats.csv 4 lines");
  EXPECT_THAT(run.Out, HasSubstr("Written to " + Out() + ": frame_0003.png and stats.csv."));
}

// Frame n shows n / fps s: --at 0 gives frame 1 and says so; a moment past the end is refused.
TEST_F(ApeRenderTest, AtZeroIsFrameOneAndAtPastTheEndIsRefused) {
  // At 20 fps, frame 1 shows 1/20 = 0.05 s; the note goes to stderr and does not fail the run, and
  // the stats hold a header plus one frame.
  RunResult run = Render("--at 0 --fps 20 --device null");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_THAT(run.Err, HasSubstr("ape-render: --at 0: frame 1 shows 0.05 s"));
  EXPECT_EQ(Written(), "stats.csv 2 lines");
  // With no `--frames` or `--fps` given, the program reports 120 frames at 30 fps, so the scene
  // ends at 4 s and 4.5 s is refused with status 2.
  run = Render("--at 4.5 --device null");
  EXPECT_EQ(
      std::tie(run.Status, run.Err),
      std::make_tuple(2, std::string("ape-render: --at 4.5: the scene ends at 4 s (frame 120 "
                                     "at 30 fps); give a moment up to that, or more --frames\n")));
}

// What a command prints on stdout (binary safe).
std::string Output(const std::string& command) {
  std::string text;
  // If popen fails, the empty string is returned; reading with explicit lengths keeps NUL bytes,
  // which the raw video output contains.
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// FFmpeg's own decoder reads the video back: as many frames as the PNGs, at the scene's rate and
// size, each within compression of its PNG (PSNR over R, G and B above 35 dB).
TEST_F(ApeRenderTest, VideoHoldsThePngFramesAndNeverReplacesAFile) {
  const struct {
    const char* Name;
    const char* Size;
    int Width, Height;
  } videos[] = {{"v.mp4", "640x360", 640, 360}, {"v.webm", "161x91", 161, 91}};
  for (const auto& v : videos) {
    SCOPED_TRACE(v.Name);
    const std::string video = folder_.File(v.Name);
    const RunResult run =
        Render(std::string("--frames 12 --fps 24 --quiet --size ") + v.Size + " --video " + video);
    if (run.Status == 1 && run.Err.find("no device") != std::string::npos)
      APE_END_TEST_WITHOUT_GL("no OpenGL context: " + run.Err);
    ASSERT_EQ(run.Status, 0) << run.Err;
    // ffprobe prints width, height, frame rate and decoded frame count as one CSV line.
    EXPECT_EQ(Output("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                     "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 " +
                     video),
              std::to_string(v.Width) + "," + std::to_string(v.Height) + ",24/1,12\n");
    const std::string rgb = Output("ffmpeg -v error -i " + video + " -f rawvideo -pix_fmt rgb24 -");
    // rgb24 is three bytes per pixel with frames back to back; for example, 640x360 gives 691200
    // bytes per frame and 8294400 bytes for all 12 frames.
    const std::size_t bytes = 3u * v.Width * v.Height;
    ASSERT_EQ(rgb.size(), 12 * bytes);
    for (int frame = 1; frame <= 12; ++frame) {
      apescene::Image png;
      std::string error;
      ASSERT_TRUE(apescene::ReadPng(
          Out() + "/" + (frame < 10 ? "frame_000" : "frame_00") + std::to_string(frame) + ".png",
          &png, &error))
          << error;
      double squares = 0.0;
      for (std::size_t i = 0; i < bytes; ++i) {
        // Byte i belongs to pixel i / 3, and its channel is i % 3; R, G and B sit at bits 16, 8
        // and 0 of the ARGB word.
        const int shift = 16 - 8 * static_cast<int>(i % 3);  // R, G, B
        const int d = static_cast<int>((png.Argb[i / 3] >> shift) & 0xFF) -
                      static_cast<unsigned char>(rgb[(frame - 1) * bytes + i]);
        squares += d * d;
      }
      // PSNR is 10·log10(255²·N / SSE) over N samples; clamping SSE at 1 keeps identical frames
      // from dividing by zero.
      EXPECT_GT(10.0 * std::log10(255.0 * 255.0 * bytes / std::max(squares, 1.0)), 35.0)
          << "frame " << frame;
    }
  }
  // The video's name is taken now: nothing is written over it unless asked, nor is H.264 made
  // at an odd size; the output folder stays as it was.
  const std::string video = folder_.File("v.mp4"), kept = ReadFile(video);
  for (const char* arguments : {"", "--size 161x91 --overwrite"}) {
    const RunResult refused =
        Render(std::string("--frames 2 --quiet --video ") + video + " " + arguments);
    EXPECT_EQ(refused.Status, 1) << arguments;
    // A non-empty argument string selects the odd-size refusal, and an empty one selects the
    // existing-file refusal; both exit with status 1.
    EXPECT_THAT(refused.Err, HasSubstr(*arguments ? "even width and height" : "exists already"));
  }
  EXPECT_EQ(ReadFile(video), kept);
  // The folder still holds the WebM pass's twelve frames (a header plus 12 rows in stats.csv), so
  // the refused runs left it untouched.
  EXPECT_THAT(Written(), HasSubstr("frame_0012.png preview.gif stats.csv 13 lines"));
  EXPECT_EQ(Render("--frames 2 --quiet --overwrite --video " + video).Status, 0);
  // With `--overwrite` and the default size the video is replaced; it now holds 2 frames, so its
  // bytes differ.
  EXPECT_NE(ReadFile(video), kept);
}

TEST_F(ApeRenderTest, CheckPrintsWarningsOnlyAndExitsZero) {
  const std::string scene =
      Scene(R"({"channels": {"fx": {"type": "AdvancedParticleEmitter", "links": {
  "Emitter_Active?": 1, "Births Per Second": 10, "Logic Updates Per Second": 60, "ParticleCount": 10,
  "Lifespan_Min": 3, "Lifespan_Max": 1, "Emitter": {"shape": "disc"}, "LookAt": "camera.eye",
  "Size Envelope": [[0, 0.1]], "Red Color Envelope": [[0, 255]]}}}})");
  const RunResult run = Render(scene + " --check");
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Lifespan_Min is on the scene text's third line, hence ":3:".
  const std::string warning = scene + ":3: channels.fx.links.Lifespan_Min: warning: ";
  EXPECT_EQ(run.Out, warning +
                         "3 s is above \"Lifespan_Max\" (1 s): every particle lives Lifespan_Min "
                         "and the maximum is ignored\n" +
                         scene + ": 1 warning\n");
  // `--check` only reads and validates the scene, so no output folder appears.
  EXPECT_FALSE(fs::exists(Out()));  // nothing rendered
  // Rendering prints the same warning on stderr.
  const RunResult rendered = Render(scene + " --device null --frames 1");
  ASSERT_EQ(rendered.Status, 0) << rendered.Err;
  EXPECT_THAT(rendered.Err, HasSubstr("ape-render: " + warning));
  // A scene that does not load: its error, status 2.
  EXPECT_EQ(Render(Scene(R"({"fps": "fast"})") + " --check").Status, 2);
}

TEST_F(ApeRenderTest, ListLinksPrintsTheReference) {
  const RunResult one = Render("--list-links AdvPE_SmokeSettings");
  ASSERT_EQ(one.Status, 0) << one.Err;
  EXPECT_THAT(one.Out, StartsWith("AdvPE_SmokeSettings: 14 links, by group\n"));
  const RunResult all = Render("--list-links");
  ASSERT_EQ(all.Status, 0) << all.Err;
  // Each entry is checked as a substring of the full listing; a single link is printed as "1
  // link", not "1 links".
  for (const char* type : {"AdvancedParticleEmitter: 54 links", "MultiCollisionManager: 1 link",
                           "AdvPE_Attractor: 7 links", "AdvPE_SmokeSettings: 14 links"})
    EXPECT_THAT(all.Out, HasSubstr(type));
  const RunResult unknown = Render("--list-links Sparks");
  EXPECT_EQ(unknown.Status, 2);
  // An unknown type exits with status 2 and lists the known types on stderr.
  EXPECT_THAT(unknown.Err, HasSubstr("known: AdvancedParticleEmitter"));
}

}  // namespace
}  // namespace scenetest

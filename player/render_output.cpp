/*
 * Writes a render's files as frames arrive. Calls must go Open, then AddFrame for each frame, then
 * Finish. Open clears the folder of this program's own file names and works out which frames feed
 * the sheet and the GIF. AddFrame writes each picture and keeps the shrunk copies those need.
 * Finish builds the sheet, renames the finished GIF and writes stats.csv. Statistics are gathered
 * for every frame, even when no picture is written.
 */
#include "player/render_output.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "player/contact_sheet.h"
#include "player/tile_label.h"
#include "scene/png_io.h"

namespace apeplayer {
namespace fs = std::filesystem;

std::string RenderOutput::FrameFileName(int frame, int frames) {
  // At least four digits, more when the frame count has more: 120 frames gives "frame_0007.png",
  // 12345 frames gives "frame_00007.png".
  const int digits = std::max(4, static_cast<int>(std::to_string(frames).size()));
  char name[64];
  std::snprintf(name, sizeof name, "frame_%0*d.png", digits, frame);
  return name;
}

std::string RenderOutput::Path(const std::string& name) const {
  return (fs::path(folder_) / name).string();
}

bool RenderOutput::Open(const std::string& folder, int frames, double fps, bool pictures,
                        std::string* error, int only_frame) {
  folder_ = folder;
  only_frame_ = only_frame;
  frames_ = frames;
  fps_ = fps;
  pictures_ = pictures;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // create_directories reports no error when the folder already exists; is_directory catches a
  // plain file of that name.
  if (ec || !fs::is_directory(folder_)) {
    *error = "cannot make the output folder \"" + folder_ + "\"" +
             (ec ? ": " + ec.message() : std::string());
    return false;
  }
  // Only names this program writes, so that an earlier, longer render leaves no stray frames.
  static const std::regex kOwnFile(
      R"(frame_\d+\.png|contact_sheet\.png|preview\.gif(\.partial)?|stats\.csv)");
  // Errors while listing or removing are held in ec and otherwise ignored.
  for (const auto& entry : fs::directory_iterator(folder_, ec))
    if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), kOwnFile))
      fs::remove(entry.path(), ec);

  if (!pictures_) return true;
  sheet_frames_ = ContactSheetFrames(frames_, kSheetCells);
  // Keeps every n-th frame so the GIF stays at or under 25 fps. At 30 fps, 1.2 rounds up to 2; at
  // 50 fps the step is 2. The 1e-9 keeps 25 fps at a step of 1 when the division lands a hair
  // above 1.0.
  preview_step_ = std::max(1, static_cast<int>(std::ceil(fps_ / kPreviewFps - 1e-9)));
  return true;
}

bool RenderOutput::AddFrame(const FrameResult& frame, std::string* error) {
  stats_.Add(frame);
  if (!pictures_ || !frame.HasPicture) return true;
  // With a single frame asked for, every other frame still counts in the statistics but writes no
  // picture.
  if (only_frame_ > 0 && frame.Frame != only_frame_) return true;
  if (!apescene::WritePng(Path(FrameFileName(frame.Frame, frames_)), frame.Picture, false, error))
    return false;
  ++frames_written_;
  if (only_frame_ > 0) return true;

  const bool in_sheet =
      std::find(sheet_frames_.begin(), sheet_frames_.end(), frame.Frame) != sheet_frames_.end();
  // Frames are numbered from 1, so a step of 2 takes frames 1, 3, 5 and so on.
  const bool in_preview = (frame.Frame - 1) % preview_step_ == 0;
  if (!in_sheet && !in_preview) return true;
  // One shrunk copy serves both the sheet and the GIF.
  const apescene::Image small = apescene::ShrinkToWidth(frame.Picture, kPreviewWidth);
  if (in_sheet) {
    apescene::Image tile = small;
    DrawCaption(&tile, TileCaption(frame.Frame, frame.Seconds), kCaptionScale);
    sheet_pictures_.push_back(std::move(tile));
  }
  if (in_preview) {
    if (!gif_open_) {
      // The delay is in hundredths of a second: a step of 2 at 30 fps is 100 * 2 / 30 = 6.67,
      // rounded to 7.
      const int delay_cs = static_cast<int>(std::lround(100.0 * preview_step_ / fps_));
      // The GIF's size is taken from its first frame.
      if (!gif_.Open(Path("preview.gif.partial"), small.Width, small.Height, delay_cs, error))
        return false;
      gif_open_ = true;
    }
    if (!gif_.AddFrame(small, error)) return false;
  }
  return true;
}

bool RenderOutput::Finish(std::string* error) {
  // No sheet or GIF is made when no picture was written or only one frame was asked for.
  if (pictures_ && frames_written_ > 0 && only_frame_ == 0) {
    const apescene::Image sheet = BuildContactSheet(sheet_pictures_, kSheetColumns, 4, 0xFF202020u);
    if (!apescene::WritePng(Path("contact_sheet.png"), sheet, false, error)) return false;
    if (gif_open_) {
      gif_open_ = false;
      if (!gif_.Close(error)) return false;
      std::error_code ec;
      // The finished name appears only after the GIF was closed without error.
      fs::rename(Path("preview.gif.partial"), Path("preview.gif"), ec);
      if (ec) {
        *error = "cannot name the preview \"" + Path("preview.gif") + "\": " + ec.message();
        return false;
      }
    }
  }
  // stats.csv is written even when no picture was, as on the null device.
  return stats_.Write(Path("stats.csv"), error);
}

}  // namespace apeplayer

// A video of a render's frames, written through FFmpeg's libraries: H.264 in MP4 for a name
// ending ".mp4", VP9 in WebM for ".webm", both with 4:2:0 colour (BT.709, limited range) at the
// render's frame rate. The file is made only when no file has its name, unless replacing was
// asked for, and a video that cannot be finished is removed again.
#pragma once

#include <memory>
#include <string>

#include "scene/image.h"

namespace apeplayer {

class VideoWriter {
 public:
  VideoWriter();
  ~VideoWriter();  // an unfinished video is removed
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Whether the name asks for a kind of video this writer makes, and which ("H.264 in MP4");
  // otherwise false with the reason in *error.
  static bool KindOf(const std::string& path, std::string* kind, std::string* error);
  // Every frame must be width x height. H.264 with 4:2:0 colour takes only even sizes.
  bool Open(const std::string& path, int width, int height, double fps, bool replace,
            std::string* error);
  bool AddFrame(const apescene::Image& picture, std::string* error);
  // Writes what the encoder still holds and the file's index.
  bool Finish(std::string* error);
  int FramesWritten() const;

 private:
  struct Encoder;
  std::unique_ptr<Encoder> encoder_;
};

}  // namespace apeplayer

/*
 * Encodes rendered BGRA frames to an H.264/MP4 or VP9/WebM file with FFmpeg. Open chooses the kind
 * from the extension, creates the file, and builds muxer, encoder, stream, an AVIO context over
 * the file's own descriptor, and a colour converter, stopping at the first failing step. AddFrame
 * converts one picture to 4:2:0 YUV and encodes it, and Finish drains the encoder and writes the
 * trailer. All FFmpeg state lives in one heap Encoder, so AddFrame and Finish need a successful
 * Open first.
 */
#include "player/video_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace apeplayer {
namespace {

struct Kind {
  const char* Extension;
  const char* Format;   // FFmpeg's muxer
  const char* Encoder;  // FFmpeg's encoder
  const char* Name;
  // Constant quality: PSNR stays well above 35 dB on rendered particles.
  const char* Options;
};

constexpr Kind kKinds[] = {
    {".mp4", "mp4", "libx264", "H.264 in MP4", "crf=12:preset=medium"},
    {".webm", "webm", "libvpx-vp9", "VP9 in WebM", "crf=14:b=0:deadline=good:cpu-used=4:row-mt=1"},
};

const Kind* KindFor(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  for (const Kind& kind : kKinds)
    if (extension == kind.Extension) return &kind;
  return nullptr;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The file is written through its own descriptor, opened exclusively, so that no other file of
// that name is ever written through.
// FFmpeg 6.1 made the bytes const.
#if LIBAVFORMAT_VERSION_INT >= AV_VERSION_INT(60, 12, 100)
using WrittenBytes = const std::uint8_t*;
#else
using WrittenBytes = std::uint8_t*;
#endif

// write may take fewer bytes than asked, so the loop carries on from where it stopped and retries
// calls cut short by a signal. It returns the whole size only once every byte is out, and a
// negative AVERROR code otherwise.
int WriteToFile(void* opaque, WrittenBytes data, int size) {
  const int fd = *static_cast<int*>(opaque);
  for (int done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AVERROR(errno != 0 ? errno : EIO);
    done += static_cast<int>(n);
  }
  return size;
}

std::int64_t SeekInFile(void* opaque, std::int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  // AVSEEK_SIZE asks only for the file's length, which fstat answers without moving the offset.
  // For real seeks the AVSEEK_FORCE bit is masked off so that lseek sees a plain whence.
  if (whence == AVSEEK_SIZE) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? status.st_size : AVERROR(errno);
  }
  const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

// Fd stays -1 until the file is made. Frames counts the frames the encoder accepted and doubles as
// the next timestamp. Finished is set only by a successful Finish, and it decides whether the
// destructor deletes the file.
struct VideoWriter::Encoder {
  std::string Path;
  int Fd = -1;
  bool Finished = false;
  int Width = 0;
  int Height = 0;
  int Frames = 0;
  AVFormatContext* Format = nullptr;
  AVIOContext* Io = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  SwsContext* Scale = nullptr;

  ~Encoder() {
    sws_freeContext(Scale);
    av_packet_free(&Packet);
    av_frame_free(&Frame);
    avcodec_free_context(&Codec);
    if (Format != nullptr) avformat_free_context(Format);
    // With custom I/O the format context does not free pb, so the buffer and context are freed
    // here. The buffer is taken from Io->buffer because AVIO may have replaced the one it was
    // given.
    if (Io != nullptr) av_freep(&Io->buffer);
    avio_context_free(&Io);
    if (Fd >= 0) ::close(Fd);
    // Only what this writer made is removed: the file exists by its exclusive creation.
    if (!Finished && !Path.empty()) ::unlink(Path.c_str());
  }

  // Sends a frame (null: the end) and writes every packet the encoder gives back.
  bool Send(AVFrame* frame, std::string* error) {
    int result = avcodec_send_frame(Codec, frame);
    while (result >= 0) {
      result = avcodec_receive_packet(Codec, Packet);
      // EAGAIN means the encoder wants more input, and EOF means a flush has emptied it; either
      // ends the round successfully. A failing send, receive or write leaves the loop with its
      // negative code and reaches the error below.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) break;
      // Packets carry times in the codec's 1/fps units, while the muxer may have chosen another
      // time base for the stream when the header was written.
      av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
      Packet->stream_index = Stream->index;
      result = av_interleaved_write_frame(Format, Packet);
    }
    *error = "cannot write the video \"" + Path + "\": " + AvError(result);
    return false;
  }
};

VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

bool VideoWriter::KindOf(const std::string& path, std::string* kind, std::string* error) {
  if (const Kind* found = KindFor(path)) {
    *kind = found->Name;
    return true;
  }
  *error = "\"" + path + "\" names no kind of video made here: .mp4 (H.264) or .webm (VP9)";
  return false;
}

bool VideoWriter::Open(const std::string& path, int width, int height, double fps, bool replace,
                       std::string* error) {
  std::string name;
  if (!KindOf(path, &name, error)) return false;
  const Kind* kind = KindFor(path);
  // 4:2:0 keeps one chroma sample per 2x2 block, so a size such as 641x480 is rejected here,
  // before any file is made.
  if (std::string(kind->Encoder) == "libx264" && (width % 2 != 0 || height % 2 != 0)) {
    *error = "H.264 with 4:2:0 colour needs an even width and height, not " +
             std::to_string(width) + "x" + std::to_string(height) +
             ": render at an even size, or write a .webm (VP9 takes any size)";
    return false;
  }
  const AVCodec* codec = avcodec_find_encoder_by_name(kind->Encoder);
  if (codec == nullptr) {
    *error = std::string("this FFmpeg has no ") + kind->Encoder + " encoder";
    return false;
  }
  // FFmpeg's own notes would break into the progress line; its errors are reported here.
  av_log_set_level(AV_LOG_ERROR);
  auto e = std::make_unique<Encoder>();
  e->Width = width;
  e->Height = height;
  // Without replacing, O_EXCL makes creation fail with EEXIST when the name is taken, and the
  // existing file is left alone. With replacing, O_TRUNC empties an existing file.
  e->Fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL), 0644);
  if (e->Fd < 0) {
    *error = errno == EEXIST ? "\"" + path +
                                   "\" exists already: a video is written only under a new name "
                                   "unless replacing is asked for"
                             : "cannot make the video \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  // Path is set only once the file exists, so a failed open leaves it empty and the destructor
  // removes nothing.
  e->Path = path;

  // av_d2q keeps numerator and denominator within 100000, so 25 becomes 25/1 and 29.97 becomes
  // 2997/100. The time base is the inverse of the rate, so a frame's timestamp is its index.
  const AVRational rate = av_d2q(fps, 100000);
  int result = avformat_alloc_output_context2(&e->Format, nullptr, kind->Format, nullptr);
  if (result >= 0) {
    e->Codec = avcodec_alloc_context3(codec);
    e->Codec->width = width;
    e->Codec->height = height;
    e->Codec->pix_fmt = AV_PIX_FMT_YUV420P;
    e->Codec->time_base = av_inv_q(rate);
    e->Codec->framerate = rate;
    e->Codec->color_range = AVCOL_RANGE_MPEG;
    e->Codec->colorspace = AVCOL_SPC_BT709;
    e->Codec->color_primaries = AVCOL_PRI_BT709;
    e->Codec->color_trc = AVCOL_TRC_BT709;
    if (e->Format->oformat->flags & AVFMT_GLOBALHEADER)
      e->Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if (result >= 0) {
    AVDictionary* options = nullptr;
    result = av_dict_parse_string(&options, kind->Options, "=", ":", 0);
    if (result >= 0) result = avcodec_open2(e->Codec, codec, &options);
    // An option the encoder does not know is left in the dictionary.
    if (result >= 0 && av_dict_count(options) > 0) result = AVERROR_OPTION_NOT_FOUND;
    av_dict_free(&options);
  }
  if (result >= 0) {
    e->Stream = avformat_new_stream(e->Format, nullptr);
    result = e->Stream != nullptr ? avcodec_parameters_from_context(e->Stream->codecpar, e->Codec)
                                  : AVERROR(ENOMEM);
  }
  if (result >= 0) {
    e->Stream->time_base = e->Codec->time_base;
    e->Stream->avg_frame_rate = rate;
    constexpr int kBufferBytes = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    // The opaque pointer is the address of the Encoder's Fd. It stays valid because the Encoder
    // sits on the heap and moving the unique_ptr never moves the Encoder. If allocation fails, the
    // buffer is freed here because nothing else owns it yet.
    e->Io = avio_alloc_context(buffer, kBufferBytes, 1, &e->Fd, nullptr, WriteToFile, SeekInFile);
    if (e->Io == nullptr) av_free(buffer);
    e->Format->pb = e->Io;
    e->Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    result = e->Io != nullptr ? avformat_write_header(e->Format, nullptr) : AVERROR(ENOMEM);
  }
  if (result >= 0) {
    e->Frame = av_frame_alloc();
    e->Packet = av_packet_alloc();
    e->Scale = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                              SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                              nullptr);
    result =
        e->Frame != nullptr && e->Packet != nullptr && e->Scale != nullptr ? 0 : AVERROR(ENOMEM);
  }
  if (result >= 0) {
    // RGB in full range to BT.709 YUV in limited range.
    sws_setColorspaceDetails(e->Scale, sws_getCoefficients(SWS_CS_ITU709), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    e->Frame->format = AV_PIX_FMT_YUV420P;
    e->Frame->width = width;
    e->Frame->height = height;
    result = av_frame_get_buffer(e->Frame, 0);
  }
  if (result < 0) {
    *error = "cannot start the video \"" + path + "\": " + AvError(result);
    return false;  // the file made above goes with `e`
  }
  encoder_ = std::move(e);
  return true;
}

bool VideoWriter::AddFrame(const apescene::Image& picture, std::string* error) {
  Encoder& e = *encoder_;
  if (picture.Width != e.Width || picture.Height != e.Height) {
    *error =
        "a frame of the video is not " + std::to_string(e.Width) + "x" + std::to_string(e.Height);
    return false;
  }
  // The encoder may still hold a reference to the previous frame's buffers, so this gives the
  // frame buffers of its own before sws_scale overwrites them.
  const int result = av_frame_make_writable(e.Frame);
  if (result < 0) {
    *error = "cannot write the video \"" + e.Path + "\": " + AvError(result);
    return false;
  }
  // A8R8G8B8 words are B, G, R, A bytes in memory on this little-endian machine.
  const auto* rows = reinterpret_cast<const std::uint8_t*>(picture.Argb.data());
  const int stride = 4 * picture.Width;
  sws_scale(e.Scale, &rows, &stride, 0, e.Height, e.Frame->data, e.Frame->linesize);
  // At 25 fps the fourth frame gets pts 3, which is 0.12 s.
  e.Frame->pts = e.Frames;
  if (!e.Send(e.Frame, error)) return false;
  ++e.Frames;
  return true;
}

bool VideoWriter::Finish(std::string* error) {
  Encoder& e = *encoder_;
  if (!e.Send(nullptr, error)) return false;
  int result = av_write_trailer(e.Format);
  // The trailer goes through the AVIO buffer. Flushing pushes the rest to the descriptor, and a
  // write failure there shows only in Io->error.
  if (result >= 0) avio_flush(e.Io);
  if (result >= 0 && e.Io->error < 0) result = e.Io->error;
  if (result >= 0 && ::close(e.Fd) != 0) result = AVERROR(errno);
  // Fd is cleared even when close fails, so the destructor never closes it twice. On any failure
  // Finished stays false and the destructor deletes the file.
  e.Fd = -1;
  if (result < 0) {
    *error = "cannot finish the video \"" + e.Path + "\": " + AvError(result);
    return false;
  }
  e.Finished = true;
  return true;
}

int VideoWriter::FramesWritten() const {
  return encoder_ != nullptr ? encoder_->Frames : 0;
}

}  // namespace apeplayer

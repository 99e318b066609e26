// The OpenGL context a device draws with. Either its own: a headless OpenGL 4.5 compatibility
// context made through EGL, and the offscreen framebuffer (RGBA8 colour, 24-bit depth with 8-bit
// stencil) it draws into, where a GPU's EGL device platform is tried first and Mesa's surfaceless
// platform (llvmpipe without a GPU) is the fallback; when it goes, it is kept for the next one of
// its size. Or the caller's: the context current on the calling thread, drawing into whatever
// framebuffer the caller has bound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows_types.h"

// Drains GL's error flags: S_OK when there were none, D3DERR_OUTOFVIDEOMEMORY when GL ran out of
// memory, E_FAIL for any other error. Every operation that calls GL ends with it, so no error is
// left for the next one to find.
HRESULT TakeGlErrors();

class CallerGlState;

class GlContext {
 public:
  // Null, with the reason in *error, when no context or framebuffer of that size can be made.
  static std::shared_ptr<GlContext> Create(std::uint32_t width, std::uint32_t height,
                                           std::string* error);
  // The context current on the calling thread, whose framebuffers are width x height pixels:
  // OpenGL 4.5 or later with the compatibility profile (the device draws through the
  // fixed-function pipeline). Null, with the reason in *error, when no such context is current.
  static std::shared_ptr<GlContext> Adopt(std::uint32_t width, std::uint32_t height,
                                          std::string* error);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // Every GL call of the device and its resources happens while one of these lives. On its own
  // context it makes the context current on the calling thread when it is not already, so that
  // several devices can live. On the caller's, the outermost one saves the caller's state and
  // sets the device's (CallerGlState), and puts the caller's back when it ends; GL errors the
  // caller left pending are taken as the caller's and dropped.
  class Use {
   public:
    explicit Use(GlContext& context);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    GlContext& context_;
  };
  bool IsCallers() const { return caller_ != nullptr; }

  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  // "llvmpipe (LLVM ...)" or the GPU's renderer string, and which EGL platform gave it.
  const std::string& Renderer() const { return renderer_; }
  const std::string& Platform() const { return platform_; }
  // The largest point the driver rasterises, in pixels.
  float MaxPointSizePx() const { return max_point_size_px_; }

  // The framebuffer as width x height A8R8G8B8 pixels, top row first: its own, or the one the
  // caller has bound for reading.
  void ReadPixels(std::vector<std::uint32_t>* argb);

  struct Egl;  // EGL handles, defined in the source

 private:
  GlContext();
  // Takes a context kept from a device that has gone, of this size (a new one compiles its
  // shaders afresh); false when there is none.
  bool TakeSpare();
  bool MakeFramebuffer(std::string* error);
  void QueryLimits();

  std::unique_ptr<CallerGlState> caller_;  // only on the caller's context
  int uses_ = 0;                           // Use objects alive

  std::unique_ptr<Egl> egl_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::string renderer_;
  std::string platform_;
  float max_point_size_px_ = 1.0f;
  unsigned framebuffer_ = 0;
  unsigned colour_buffer_ = 0;
  unsigned depth_buffer_ = 0;
  bool keepable_ = false;  // made whole, so kept for the next device when this one goes
};

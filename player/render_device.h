// The device a render draws on: the OpenGL device ("gl", real pixels) or the reference
// MemoryDevice ("null", no pixels: for timing and statistics only), behind a TimingDevice.
#pragma once

#include <memory>
#include <string>

#include "player/timing_device.h"
#include "scene/image.h"

namespace apeplayer {

class RenderDevice {
 public:
  // Null with the reason in *error when the kind is unknown or the device cannot be made.
  static std::unique_ptr<RenderDevice> Create(const std::string& kind, int width, int height,
                                              std::string* error);
  // The OpenGL device drawing with the context current on the calling thread into the
  // framebuffer bound there (GlDevice::CreateInCurrentContext). Null with the reason in *error.
  static std::unique_ptr<RenderDevice> CreateInCurrentContext(int width, int height,
                                                              std::string* error);
  // Whether this build has the OpenGL device at all.
  static bool HasGl();

  virtual ~RenderDevice();
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  // What channels draw through (the timing wrapper).
  TimingDevice* Device() { return timing_; }
  // False when the device draws no pixels.
  virtual bool ReadPixels(apescene::Image* image) = 0;
  // Drops the device's call log, which would otherwise grow every frame.
  virtual void ForgetCalls() = 0;
  // E.g. "OpenGL (llvmpipe (LLVM 15.0.6, 256 bits), EGL surfaceless)".
  virtual std::string Description() const = 0;

 protected:
  explicit RenderDevice(IDirect3DDevice9* inner);

 private:
  static std::unique_ptr<RenderDevice> CreateGl(int width, int height, bool callers_context,
                                                std::string* error);

  TimingDevice* timing_;
};

}  // namespace apeplayer

/*
 * Makes both kinds of device behind one interface: the reference MemoryDevice for "null", and, in
 * builds with APE_HAVE_GL, a GlDevice for "gl" with its own context or the caller's. Each wrapper
 * releases its inner device in its destructor. The base builds a TimingDevice over that inner
 * device and releases it in its own destructor, which runs after the derived one.
 */
#include "player/render_device.h"

#include "platform/devices/memory/memory_device.h"
#if APE_HAVE_GL
#include "platform/devices/gl/gl_device.h"
#endif

namespace apeplayer {
namespace {

class NullRenderDevice final : public RenderDevice {
 public:
  // The inner device goes to the base, which wraps it for timing, and is also kept here for the
  // calls only the memory device has.
  explicit NullRenderDevice(MemoryDevice* device) : RenderDevice(device), device_(device) {}
  ~NullRenderDevice() override { device_->Release(); }
  // No pixels, so ScenePlayer::Render reports HasPicture false even when read_back is asked.
  bool ReadPixels(apescene::Image*) override { return false; }
  // Without this the memory device's call log would grow with every frame.
  void ForgetCalls() override { device_->ClearCalls(); }
  std::string Description() const override { return "the reference device (no pixels)"; }

 private:
  MemoryDevice* device_;
};

#if APE_HAVE_GL
class GlRenderDevice final : public RenderDevice {
 public:
  explicit GlRenderDevice(GlDevice* device) : RenderDevice(device), device_(device) {
    // Smooth sprites: nearest-texel sampling makes small particles shimmer.
    device_->SetLinearFiltering(true);
  }
  ~GlRenderDevice() override { device_->Release(); }
  bool ReadPixels(apescene::Image* image) override {
    // The image takes its size from the device, whatever it held before.
    image->Width = static_cast<int>(device_->Width());
    image->Height = static_cast<int>(device_->Height());
    device_->ReadPixels(&image->Argb);
    return true;
  }
  void ForgetCalls() override { device_->ClearCalls(); }
  std::string Description() const override {
    return "OpenGL (" + device_->Renderer() + ", " + device_->Platform() + ")";
  }

 private:
  GlDevice* device_;
};
#endif

}  // namespace

RenderDevice::RenderDevice(IDirect3DDevice9* inner) : timing_(TimingDevice::Create(inner)) {}
RenderDevice::~RenderDevice() {
  timing_->Release();
}

bool RenderDevice::HasGl() {
  // APE_HAVE_GL is a preprocessor value; comparing it with 0 turns it into a bool.
  return APE_HAVE_GL != 0;
}

std::unique_ptr<RenderDevice> RenderDevice::Create(const std::string& kind, int width, int height,
                                                   std::string* error) {
  // The null device ignores width and height.
  if (kind == "null") return std::make_unique<NullRenderDevice>(MemoryDevice::Create());
  if (kind != "gl") {
    *error = "unknown device \"" + kind + "\" (known: gl, null)";
    return nullptr;
  }
  return CreateGl(width, height, false, error);
}

std::unique_ptr<RenderDevice> RenderDevice::CreateInCurrentContext(int width, int height,
                                                                   std::string* error) {
  return CreateGl(width, height, true, error);
}

std::unique_ptr<RenderDevice> RenderDevice::CreateGl(int width, int height, bool callers_context,
                                                     std::string* error) {
#if APE_HAVE_GL
  // Checked before the cast to UINT, where a negative size would wrap to a huge one.
  if (width < 1 || height < 1) {
    *error = "the picture needs a width and a height of at least 1 pixel";
    return nullptr;
  }
  const UINT w = static_cast<UINT>(width), h = static_cast<UINT>(height);
  GlDevice* device = callers_context ? GlDevice::CreateInCurrentContext(w, h, error)
                                     : GlDevice::Create(w, h, error);
  if (device == nullptr) return nullptr;
  return std::make_unique<GlRenderDevice>(device);
#else
  (void)width, (void)height, (void)callers_context;
  *error = "this build has no OpenGL device (OpenGL or EGL development files were missing)";
  return nullptr;
#endif
}

}  // namespace apeplayer

// GlDevice: creation, resources, the scene's end and the picture. Drawing is in
// gl_device_draw.cpp.
#include "platform/devices/gl/gl_device.h"

#include <new>
#include <utility>

#include "platform/devices/gl/gl_buffers.h"
#include "platform/devices/gl/gl_device_state.h"
#include "platform/devices/gl/gl_pipeline_state.h"
#include "platform/devices/gl/gl_texture.h"

namespace {

// Both ends are inclusive, so 0 and 1 pass while 1.0001 and -0.0001 fail; ViewportFits applies it
// to MinZ and MaxZ.
bool InUnitRange(float v) {
  return v >= 0.0f && v <= 1.0f;  // false for NaN
}

}  // namespace

GlDevice* GlDevice::Create(UINT width, UINT height, std::string* error) {
  return Make(width, height, false, error);
}

GlDevice* GlDevice::CreateInCurrentContext(UINT width, UINT height, std::string* error) {
  return Make(width, height, true, error);
}

// Both public creators end here. The context comes first, then the device, then the point program
// under a Use; any later failure releases the half-made device and returns null. A bad_alloc from
// any step becomes an error message instead of escaping.
GlDevice* GlDevice::Make(UINT width, UINT height, bool callers_context, std::string* error) {
  std::string ignored;
  // Every later write to *error can then dereference it without a check.
  if (error == nullptr) error = &ignored;
  try {
    std::shared_ptr<GlContext> context = callers_context ? GlContext::Adopt(width, height, error)
                                                         : GlContext::Create(width, height, error);
    if (!context) return nullptr;
    GlDevice* device = new GlDevice(width, height);
    State& s = *device->state_;
    s.context = std::move(context);
    bool built = false;
    HRESULT set_up = S_OK;
    {
      // Closing this scope ends the Use, so the caller's state is put back before Release below
      // runs the destructor, which opens a Use of its own.
      GlContext::Use use(*s.context);
      built = s.points.Build(error);
      // The caller's context gets the device's defaults with every use.
      if (built && !s.context->IsCallers()) SetFixedPipelineDefaults();
      // When Build fails, set_up stays S_OK and *error keeps whatever Build left there.
      if (built) set_up = TakeGlErrors();
    }
    if (built && FAILED(set_up))
      *error =
          "GlDevice: setting up the fixed-function pipeline failed on " + s.context->Renderer();
    if (!built || FAILED(set_up)) {
      // The device starts with a reference count of 1, so Release drops it; the destructor then
      // destroys the point program while the context is in use.
      device->Release();
      return nullptr;
    }
    return device;
  } catch (const std::bad_alloc&) {
    *error = "GlDevice: out of memory";
    return nullptr;
  }
}

// The starting viewport covers the whole target with depth 0 to 1.
GlDevice::GlDevice(UINT width, UINT height)
    : RecordingDevice(D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f}), state_(new State) {}

// The point program is destroyed while the context is in use, and its GL errors are drained so
// none is left pending. The Use ends before state_ is deleted, since it refers to the context held
// there.
GlDevice::~GlDevice() {
  if (state_->context) {
    GlContext::Use use(*state_->context);
    state_->points.Destroy();
    TakeGlErrors();
  }
  delete state_;
}

HRESULT GlDevice::NewVertexBuffer(const D3DVERTEXBUFFER_DESC& desc, IDirect3DVertexBuffer9** out) {
  return CreateGlVertexBuffer(state_->context, SharedJournal(), desc, out);
}

HRESULT GlDevice::NewIndexBuffer(const D3DINDEXBUFFER_DESC& desc, IDirect3DIndexBuffer9** out) {
  return CreateGlIndexBuffer(state_->context, SharedJournal(), desc, out);
}

HRESULT GlDevice::NewTexture(const D3DSURFACE_DESC& top, UINT levels, IDirect3DTexture9** out) {
  return CreateGlTexture(state_->context, SharedJournal(), top, levels, out);
}

// The sums are 64-bit so they cannot wrap: in 32 bits, X 0xFFFFFFF0 plus Width 0x20 would become
// 0x10 and pass. With a target 640 wide, X 600 and Width 50 give right 650, which fails.
bool GlDevice::ViewportFits(const D3DVIEWPORT9& v) const {
  const std::uint64_t right = std::uint64_t{v.X} + v.Width;
  const std::uint64_t bottom = std::uint64_t{v.Y} + v.Height;
  return v.Width != 0 && v.Height != 0 && right <= Width() && bottom <= Height() &&
         InUnitRange(v.MinZ) && InUnitRange(v.MaxZ);
}

// glFlush hands queued commands to the driver without waiting for them to finish.
HRESULT GlDevice::SceneEnded() {
  GlContext::Use use(*state_->context);
  glFlush();
  return TakeGlErrors();
}

UINT GlDevice::Width() const {
  return state_->context->Width();
}

UINT GlDevice::Height() const {
  return state_->context->Height();
}

void GlDevice::ReadPixels(std::vector<std::uint32_t>* argb) {
  state_->context->ReadPixels(argb);
}

const std::string& GlDevice::Renderer() const {
  return state_->context->Renderer();
}

const std::string& GlDevice::Platform() const {
  return state_->context->Platform();
}

float GlDevice::MaxPointSizePx() const {
  return state_->context->MaxPointSizePx();
}

void GlDevice::SetLinearFiltering(bool linear) {
  state_->linear_filtering = linear;
}

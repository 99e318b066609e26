// EGL display and context set-up, and the offscreen framebuffer.
#include "platform/devices/gl/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include "platform/devices/gl/gl_api.h"

#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/d3d9_types.h"
#include "platform/devices/gl/gl_caller_state.h"

// Filled only for a context the device makes; Adopt leaves egl_ empty, and the destructor returns
// at once when it is.
struct GlContext::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// A display, once initialised, stays so for the life of the process: initialising is slow,
// eglTerminate would end it for every other device on the same display too, and Mesa leaves a
// little of its driver state behind on each terminate-and-initialise cycle.
bool InitialiseDisplay(EGLDisplay display) {
  // The lock lets devices on several threads share one display and initialise it only once.
  static std::mutex mutex;
  static std::set<EGLDisplay> initialised;
  std::lock_guard<std::mutex> lock(mutex);
  if (initialised.count(display) != 0) return true;
  EGLint major = 0, minor = 0;
  // A failed initialise is not recorded, so a later call tries again.
  if (!eglInitialize(display, &major, &minor)) return false;
  initialised.insert(display);
  return true;
}

// Matches a whole space-separated token, not a substring. Example: looking for "EGL_A_b" in
// "EGL_A_bc EGL_A_b", the first hit fails the end test and the search resumes one character past
// it, finding the second.
bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const std::size_t length = std::strlen(name);
  for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name)) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[length] == '\0' || p[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// A 4.5 compatibility context on an initialised display, or EGL_NO_CONTEXT.
EGLContext MakeContext(EGLDisplay display) {
  // The surfaceless extension is required because the context is made current with no surface.
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!HasExtension(extensions, "EGL_KHR_surfaceless_context")) return EGL_NO_CONTEXT;
  if (!eglBindAPI(EGL_OPENGL_API)) return EGL_NO_CONTEXT;
  EGLConfig config = EGL_NO_CONFIG_KHR;
  // With EGL_KHR_no_config_context the context is made with no config. Without it, the first
  // config eglChooseConfig returns that can render OpenGL is used.
  if (!HasExtension(extensions, "EGL_KHR_no_config_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1) {
      return EGL_NO_CONTEXT;
    }
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               5,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                               EGL_NONE};
  // eglCreateContext answers EGL_NO_CONTEXT when the driver cannot give 4.5 with the compatibility
  // profile.
  return eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
}

// Tries one display: initialise, make a context, make it current.
bool TryDisplay(EGLDisplay display, GlContext::Egl* egl) {
  // A display that fails later in this function stays initialised, since InitialiseDisplay never
  // terminates one.
  if (display == EGL_NO_DISPLAY || !InitialiseDisplay(display)) return false;
  EGLContext context = MakeContext(display);
  if (context != EGL_NO_CONTEXT &&
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    egl->display = display;
    egl->context = context;
    return true;
  }
  // A context made but not made current is destroyed, so a failed try leaves only the initialised
  // display behind.
  if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  return false;
}

// The first hardware EGL device that gives a context; software devices are left to the
// surfaceless platform, which picks the same renderer with less ceremony.
bool TryGpuDevices(GlContext::Egl* egl) {
  // Client extensions are queried with EGL_NO_DISPLAY; both device enumeration and the device
  // platform must be present before the entry points are looked up.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(client, "EGL_EXT_device_enumeration") ||
      !HasExtension(client, "EGL_EXT_platform_device")) {
    return false;
  }
  auto query_devices =
      reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto query_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
      eglGetProcAddress("eglQueryDeviceStringEXT"));
  if (query_devices == nullptr || query_string == nullptr) return false;
  // At most 16 devices are listed, and count receives how many were written.
  constexpr EGLint kMaxDevices = 16;
  EGLDeviceEXT devices[kMaxDevices];
  EGLint count = 0;
  if (!query_devices(kMaxDevices, devices, &count)) return false;
  for (EGLint i = 0; i < count; ++i) {
    // Devices advertising EGL_MESA_device_software are skipped. The loop stops at the first
    // display that gives a current context.
    if (HasExtension(query_string(devices[i], EGL_EXTENSIONS), "EGL_MESA_device_software")) {
      continue;
    }
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
    if (TryDisplay(display, egl)) return true;
  }
  return false;
}

bool TrySurfaceless(GlContext::Egl* egl) {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(client, "EGL_MESA_platform_surfaceless")) return false;
  return TryDisplay(
      eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr), egl);
}

// Contexts whose devices have gone, with their framebuffers, kept for the next device of the same
// size: a new context compiles every shader it draws with afresh (with llvmpipe, most of the fixed
// cost of a short run), where a kept one still has them.
struct SpareContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  std::string platform;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned framebuffer = 0;
  unsigned colour_buffer = 0;
  unsigned depth_buffer = 0;
};

class SpareContexts {
 public:
  // Hands out the first kept context of exactly the requested size and removes it from the list,
  // so no two devices get the same one; a size with none kept answers false.
  bool Take(std::uint32_t width, std::uint32_t height, SpareContext* spare) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->width == width && it->height == height) {
        *spare = *it;
        kept_.erase(it);
        return true;
      }
    }
    return false;
  }
  // The context is current on no thread.
  void Keep(const SpareContext& spare) {
    std::lock_guard<std::mutex> lock(mutex_);
    // At most kKept contexts are held: the oldest, first in the vector, is destroyed to make room
    // for the new one.
    if (kept_.size() == kKept) {
      eglDestroyContext(kept_.front().display, kept_.front().context);
      kept_.erase(kept_.begin());
    }
    kept_.push_back(spare);
  }

 private:
  static constexpr std::size_t kKept = 2;  // a preview's and an export's, say
  std::mutex mutex_;
  std::vector<SpareContext> kept_;
};

// Never destroyed: at exit, EGL may be gone before static objects are.
SpareContexts& Spares() {
  static SpareContexts* spares = new SpareContexts();
  return *spares;
}

// glGetString answers null with no current context; that becomes an empty string rather than a
// std::string built from null.
std::string GlString(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

// Each call also clears GL's error flags. Out-of-memory outranks every other error in the same
// sweep: INVALID_VALUE then OUT_OF_MEMORY gives D3DERR_OUTOFVIDEOMEMORY, while any other error
// alone gives E_FAIL.
HRESULT TakeGlErrors() {
  HRESULT result = S_OK;
  // GL keeps one flag per kind of error; a bounded loop also survives a lost context, where
  // some drivers answer an error for ever.
  for (int i = 0; i < 16; ++i) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    if (error == GL_OUT_OF_MEMORY) {
      result = D3DERR_OUTOFVIDEOMEMORY;
    } else if (result == S_OK) {
      result = E_FAIL;
    }
  }
  return result;
}

GlContext::GlContext() = default;

// The query gives a minimum and a maximum; only the maximum is kept, and it stays 1 if GL writes
// nothing.
void GlContext::QueryLimits() {
  renderer_ = GlString(GL_RENDERER);
  GLfloat range_px[2] = {1.0f, 1.0f};
  glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range_px);
  max_point_size_px_ = range_px[1];
}

// Wraps the context already current on the calling thread instead of making one. No EGL handles or
// framebuffer are made, and caller_ is what makes each Use save and restore the caller's state.
std::shared_ptr<GlContext> GlContext::Adopt(std::uint32_t width, std::uint32_t height,
                                            std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  if (width == 0 || height == 0) {
    *error = "GlDevice: the framebuffer needs a width and a height of at least 1 pixel";
    return nullptr;
  }
  // glGetString answers null when no context is current, which is the test here.
  if (glGetString(GL_VERSION) == nullptr) {
    *error = "GlDevice: no OpenGL context is current on this thread";
    return nullptr;
  }
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  // The compatibility bit is required because the device draws with fixed-function calls such as
  // glMatrixMode and glPushAttrib. Example: 4.6 core fails the profile test, and 4.4 compatibility
  // fails the version test.
  if (major < 4 || (major == 4 && minor < 5) ||
      (profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) == 0) {
    *error = "GlDevice: the current context is OpenGL " + GlString(GL_VERSION) +
             "; drawing needs OpenGL 4.5 or later with the compatibility profile";
    return nullptr;
  }
  std::shared_ptr<GlContext> gl(new GlContext());
  gl->width_ = width;
  gl->height_ = height;
  gl->platform_ = "the caller's context";
  gl->QueryLimits();
  gl->caller_ = std::make_unique<CallerGlState>();
  TakeGlErrors();  // the caller's
  return gl;
}

// Tries a spare context of the same size first, then GPU EGL devices, then Mesa's surfaceless
// platform. Only a new context needs QueryLimits and a framebuffer here, since TakeSpare does both
// for a reused one.
std::shared_ptr<GlContext> GlContext::Create(std::uint32_t width, std::uint32_t height,
                                             std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  if (width == 0 || height == 0) {
    *error = "GlDevice: the framebuffer needs a width and a height of at least 1 pixel";
    return nullptr;
  }
  std::shared_ptr<GlContext> gl(new GlContext());
  gl->egl_ = std::make_unique<Egl>();
  gl->width_ = width;
  gl->height_ = height;
  if (gl->TakeSpare()) return gl;
  if (TryGpuDevices(gl->egl_.get())) {
    gl->platform_ = "EGL device";
  } else if (TrySurfaceless(gl->egl_.get())) {
    gl->platform_ = "EGL surfaceless";
  } else {
    *error =
        "GlDevice: no OpenGL 4.5 compatibility context could be made through EGL (neither a GPU "
        "EGL device nor Mesa's surfaceless platform answered; is Mesa's libegl-mesa0 with "
        "libgl1-mesa-dri installed?)";
    return nullptr;
  }
  gl->QueryLimits();
  // On failure gl is released at return. Its destructor, with keepable_ still false, deletes
  // whatever framebuffer objects exist and destroys the context instead of keeping it.
  if (!gl->MakeFramebuffer(error)) return nullptr;
  // Set last, so only a context with a complete framebuffer is ever offered to the spares.
  gl->keepable_ = true;
  return gl;
}

bool GlContext::TakeSpare() {
  SpareContext spare;
  if (!Spares().Take(width_, height_, &spare)) return false;
  // A spare that cannot be made current is destroyed, and Create goes on to make a new context.
  if (!eglMakeCurrent(spare.display, EGL_NO_SURFACE, EGL_NO_SURFACE, spare.context)) {
    eglDestroyContext(spare.display, spare.context);
    return false;
  }
  egl_->display = spare.display;
  egl_->context = spare.context;
  platform_ = spare.platform;
  framebuffer_ = spare.framebuffer;
  colour_buffer_ = spare.colour_buffer;
  depth_buffer_ = spare.depth_buffer;
  // The limits are read again because this GlContext object is new, even though the context is
  // not.
  QueryLimits();
  // As a new context would be for the device: its framebuffer bound, the last device's state gone.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  ReadyGlForDevice();
  TakeGlErrors();
  keepable_ = true;
  return true;
}

bool GlContext::MakeFramebuffer(std::string* error) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_size);
  // max_size <= 0 covers a failed query. Example: with a limit of 16384, a 20000x100 framebuffer
  // fails on its width.
  if (max_size <= 0 || width_ > static_cast<std::uint32_t>(max_size) ||
      height_ > static_cast<std::uint32_t>(max_size)) {
    *error = "GlDevice: " + std::to_string(width_) + "x" + std::to_string(height_) +
             " is larger than the driver's largest framebuffer (" + std::to_string(max_size) +
             " pixels a side)";
    return false;
  }
  const GLsizei w = static_cast<GLsizei>(width_);
  const GLsizei h = static_cast<GLsizei>(height_);
  glGenFramebuffers(1, &framebuffer_);
  glGenRenderbuffers(1, &colour_buffer_);
  glGenRenderbuffers(1, &depth_buffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_buffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_buffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_buffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            depth_buffer_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    *error = "GlDevice: the offscreen framebuffer is incomplete on " + renderer_;
    return false;
  }
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // glGetError also reports any earlier error of this set-up, such as a renderbuffer allocation
  // that failed, and clears the flag it returns.
  if (glGetError() != GL_NO_ERROR) {
    *error = "GlDevice: the offscreen framebuffer could not be set up on " + renderer_;
    return false;
  }
  return true;
}

GlContext::~GlContext() {
  if (!egl_ || egl_->context == EGL_NO_CONTEXT) return;  // the caller's, or none made
  // Only a context current here can be handed on: one current on another thread stays there.
  if (keepable_ && eglGetCurrentContext() == egl_->context &&
      eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT)) {
    Spares().Keep({egl_->display, egl_->context, platform_, width_, height_, framebuffer_,
                   colour_buffer_, depth_buffer_});
    return;
  }
  // Past the kept path, the context is made current if it is not, so the deletes below reach its
  // objects; it is then released and destroyed.
  if (eglGetCurrentContext() != egl_->context)
    eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context);
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  if (colour_buffer_ != 0) glDeleteRenderbuffers(1, &colour_buffer_);
  if (depth_buffer_ != 0) glDeleteRenderbuffers(1, &depth_buffer_);
  eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(egl_->display, egl_->context);
}

// For an owned context, the Use only makes it current when it is not, and nothing is undone when
// the Use ends. For the caller's context, uses_ counts nesting, so only the outermost Use saves
// and readies state and inner ones return at once.
GlContext::Use::Use(GlContext& context) : context_(context) {
  if (context_.caller_ == nullptr) {
    if (eglGetCurrentContext() != context_.egl_->context)
      eglMakeCurrent(context_.egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                     context_.egl_->context);
    return;
  }
  if (context_.uses_++ > 0) return;
  TakeGlErrors();  // the caller's
  context_.caller_->Enter();
}

// Leave runs only when the count returns to 0, at the end of the outermost Use.
GlContext::Use::~Use() {
  if (context_.caller_ != nullptr && --context_.uses_ == 0) context_.caller_->Leave();
}

// Fills argb with width × height words, top row first. Example: for 2x2, GL's row 1 goes to
// argb[0..1] and its bottom row 0 to argb[2..3].
void GlContext::ReadPixels(std::vector<std::uint32_t>* argb) {
  Use use(*this);
  const std::size_t row = width_;
  argb->assign(row * height_, 0u);
  // With an adopted context nothing is bound here, so the read comes from whatever framebuffer is
  // bound for reading.
  if (caller_ == nullptr) glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // Rows are width × 4 bytes, always a multiple of 4, so with these settings GL packs them with no
  // padding, as the copy loop below expects.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // BGRA bytes read as 8_8_8_8_REV are A8R8G8B8 words; GL's rows start at the bottom.
  std::vector<std::uint32_t> bottom_up(row * height_);
  glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_BGRA,
               GL_UNSIGNED_INT_8_8_8_8_REV, bottom_up.data());
  for (std::size_t y = 0; y < height_; ++y) {
    std::memcpy(argb->data() + y * row, bottom_up.data() + (height_ - 1 - y) * row,
                row * sizeof(std::uint32_t));
  }
}

// Draws a scene file into this program's own OpenGL context: the program makes an offscreen EGL
// context and a framebuffer (a window system's context works the same), paints its own picture
// each frame, lets the emitters draw over it on its own clock, and reads its framebuffer back as
// a PNG.
//
//   own_context SCENE.json [OUT.png] [SECONDS]      (default: own_context.png, 2 s)
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "player/particle_host.h"
#include "scene/png_io.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;  // pixels
constexpr double kFrameSeconds = 1.0 / 60.0;

// An OpenGL 4.5 compatibility context on Mesa's surfaceless EGL platform, current on this thread.
bool MakeContext() {
  EGLDisplay display =
      eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
  if (!eglBindAPI(EGL_OPENGL_API)) return false;
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               5,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  return context != EGL_NO_CONTEXT &&
         eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

// The program's framebuffer: colour and depth, bound for drawing and reading.
void MakeFramebuffer() {
  GLuint framebuffer = 0, buffers[2] = {0, 0};
  glGenFramebuffers(1, &framebuffer);
  glGenRenderbuffers(2, buffers);
  glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            buffers[1]);
}

// The program's own picture: a night sky over dark ground, with the depth cleared.
void PaintBackground() {
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0.05f, 0.06f, 0.16f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, kWidth, kHeight / 3);
  glClearColor(0.10f, 0.08f, 0.06f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// The framebuffer as A8R8G8B8 pixels, top row first.
apescene::Image ReadFramebuffer() {
  apescene::Image image;
  image.Width = kWidth;
  image.Height = kHeight;
  image.Argb.resize(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)  // GL's rows start at the bottom
    glReadPixels(0, kHeight - 1 - y, kWidth, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 &image.Argb[static_cast<std::size_t>(y) * kWidth]);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: own_context SCENE.json [OUT.png] [SECONDS]\n");
    return 2;
  }
  const std::string out = argc > 2 ? argv[2] : "own_context.png";
  const double seconds = argc > 3 ? std::atof(argv[3]) : 2.0;
  if (!MakeContext()) {
    std::fprintf(stderr, "own_context: no OpenGL 4.5 compatibility context through EGL\n");
    return 1;
  }
  MakeFramebuffer();

  // The host draws with the context current now, into the framebuffer bound when it draws.
  apeplayer::HostOptions options;
  options.Target = apeplayer::DrawTarget::CurrentContext;
  options.Width = kWidth;
  options.Height = kHeight;
  std::string error;
  std::unique_ptr<apeplayer::ParticleHost> host = apeplayer::ParticleHost::Create(options, &error);
  if (host == nullptr || !host->LoadSceneFile(argv[1], &error)) {
    std::fprintf(stderr, "own_context: %s\n", error.c_str());
    return 1;
  }

  // The program's clock: here fixed 60 Hz steps; a real-time program passes its measured time.
  apeplayer::FrameResult frame;
  for (double t = kFrameSeconds; t <= seconds + 1e-9; t += kFrameSeconds) {
    PaintBackground();
    frame = host->FrameAt(t, false);  // the particles, drawn over the background
  }
  std::printf("own_context: %s at %.2f s: %d particles live\n", argv[1], frame.Seconds,
              frame.Particles.Live);

  if (!apescene::WritePng(out, ReadFramebuffer(), false, &error)) {
    std::fprintf(stderr, "own_context: %s\n", error.c_str());
    return 1;
  }
  std::printf("own_context: wrote %s (%dx%d)\n", out.c_str(), kWidth, kHeight);
  return 0;
}

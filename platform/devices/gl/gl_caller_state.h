// Internal to the OpenGL device. A device drawing with a context it does not own: the state of
// the caller's context that the device changes or depends on, saved on the way in and put back on
// the way out, with the state the device relies on set in between, so that the caller's drawing
// and the device's never disturb each other.
#pragma once

#include "platform/devices/gl/gl_api.h"

// Readies the current context for the device, whatever state it is in: no program, vertex array,
// pixel buffer or sampler bound, GL's defaults for what the device never sets (fog, stencil,
// lights, texture units other than 0...), and the device's own defaults. The device sets the rest
// with every draw.
void ReadyGlForDevice();

class CallerGlState {
 public:
  // Saves the caller's state and readies GL for the device (ReadyGlForDevice).
  void Enter();
  // Puts the caller's state back as Enter found it.
  void Leave();

 private:
  GLint program_ = 0;
  GLint pipeline_ = 0;
  GLint vertex_array_ = 0;
  GLint array_buffer_ = 0;
  GLint element_buffer_ = 0;  // of vertex array 0
  GLint pack_buffer_ = 0;
  GLint unpack_buffer_ = 0;
  GLint sampler_ = 0;  // of texture unit 0
  GLint clip_origin_ = 0;
  GLint clip_depth_ = 0;
  GLint provoking_vertex_ = 0;
  GLint sprite_origin_ = 0;
  GLboolean program_point_size_ = GL_FALSE;
  GLfloat modelview_[16] = {};
  GLfloat projection_[16] = {};
  GLfloat texture_[16] = {};  // of texture unit 0
};

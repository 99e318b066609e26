/*
 * Saves and restores the parts of a caller's GL context that the device touches, and puts any
 * context into the state the device starts from. Enter records the bindings, modes and
 * fixed-function matrices that glPushAttrib and glPushClientAttrib do not keep, pushes both
 * attribute stacks and then calls ReadyGlForDevice. Leave reloads the matrices, pops the stacks
 * and rebinds the recorded objects. Each Leave must follow an Enter on the same context with the
 * attribute stacks balanced in between, because the pops restore whatever was last pushed.
 * ReadyGlForDevice is also called on its own for a reused context, and ends with
 * SetFixedPipelineDefaults.
 */
#include "platform/devices/gl/gl_caller_state.h"

#include "platform/devices/gl/gl_pipeline_state.h"

namespace {

// Capabilities the device never turns on, off as GL starts (or as the device needs them).
constexpr GLenum kOffCapabilities[] = {
    GL_FOG,
    GL_STENCIL_TEST,
    GL_SCISSOR_TEST,
    GL_COLOR_LOGIC_OP,
    GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_OFFSET_LINE,
    GL_POLYGON_OFFSET_POINT,
    GL_POLYGON_STIPPLE,
    GL_NORMALIZE,
    GL_RESCALE_NORMAL,
    GL_COLOR_SUM,
    GL_POINT_SMOOTH,
    GL_POLYGON_SMOOTH,
    GL_SAMPLE_ALPHA_TO_COVERAGE,
    GL_SAMPLE_ALPHA_TO_ONE,
    GL_SAMPLE_COVERAGE,
    GL_SAMPLE_MASK,
    GL_FRAMEBUFFER_SRGB,
    GL_DEPTH_CLAMP,
    GL_PRIMITIVE_RESTART,
    GL_PRIMITIVE_RESTART_FIXED_INDEX,
    GL_RASTERIZER_DISCARD,
    GL_VERTEX_PROGRAM_TWO_SIDE,
};
// Per fixed-function texture unit: units other than 0 are off altogether, unit 0 only draws 2D
// textures without generated coordinates.
constexpr GLenum kUnitTargets[] = {GL_TEXTURE_1D,        GL_TEXTURE_3D,    GL_TEXTURE_CUBE_MAP,
                                   GL_TEXTURE_RECTANGLE, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
                                   GL_TEXTURE_GEN_R,     GL_TEXTURE_GEN_Q};
// Pixel storage that the device's uploads and read-backs leave at GL's defaults.
constexpr GLenum kZeroPixelStore[] = {
    GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST,   GL_UNPACK_ROW_LENGTH,  GL_UNPACK_IMAGE_HEIGHT,
    GL_UNPACK_SKIP_ROWS,  GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_IMAGES, GL_PACK_SWAP_BYTES,
    GL_PACK_LSB_FIRST,    GL_PACK_ROW_LENGTH,    GL_PACK_IMAGE_HEIGHT,  GL_PACK_SKIP_ROWS,
    GL_PACK_SKIP_PIXELS,  GL_PACK_SKIP_IMAGES};
// Scales of 1 and biases of 0, with colour mapping off below, make pixel transfer copy values
// unchanged.
constexpr GLenum kPixelScales[] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE,
                                   GL_DEPTH_SCALE};
constexpr GLenum kPixelBiases[] = {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS,
                                   GL_DEPTH_BIAS};

// value starts at 0, so the answer is 0 when GL writes nothing.
GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// Queries return object names as GLint; this casts them back for the bind calls.
GLuint Name(GLint value) {
  return static_cast<GLuint>(value);
}

// The clip-distance and light limits are queried again at every loop test.
void ResetWhatTheDeviceNeverSets() {
  for (GLenum capability : kOffCapabilities) glDisable(capability);
  for (GLint i = 0; i < Integer(GL_MAX_CLIP_DISTANCES); ++i)
    glDisable(static_cast<GLenum>(GL_CLIP_DISTANCE0 + i));
  for (GLint i = 0; i < Integer(GL_MAX_LIGHTS); ++i) glDisable(static_cast<GLenum>(GL_LIGHT0 + i));
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
  const GLint units = Integer(GL_MAX_TEXTURE_UNITS);
  // Every unit loses the other targets and coordinate generation, but unit 0 keeps GL_TEXTURE_2D
  // as it is, because the device draws 2D textures there.
  for (GLint unit = units - 1; unit >= 0; --unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    for (GLenum target : kUnitTargets) glDisable(target);
    if (unit != 0) glDisable(GL_TEXTURE_2D);
  }
  // Client-side array calls that name a texture unit then address unit 0.
  glClientActiveTexture(GL_TEXTURE0);
  for (GLenum name : kZeroPixelStore) glPixelStorei(name, 0);
  // Alignment is set apart from the list above because GL's default alignment is 4, not 0.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
  for (GLenum name : kPixelScales) glPixelTransferf(name, 1.0f);
  for (GLenum name : kPixelBiases) glPixelTransferf(name, 0.0f);
}

}  // namespace

// Unbinding the pixel pack and unpack buffers makes the pointers that GL read-backs and uploads
// take mean client memory rather than offsets into a buffer. Sampler 0 on unit 0 lets the bound
// texture's own parameters apply. The texture matrix of unit 0 goes back to identity before the
// device's defaults are set.
void ReadyGlForDevice() {
  glUseProgram(0);
  glBindProgramPipeline(0);
  glBindVertexArray(0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glBindSampler(0, 0);
  ResetWhatTheDeviceNeverSets();
  glActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  SetFixedPipelineDefaults();
}

// Enter must run before any device GL call, and each Enter needs one matching Leave.
void CallerGlState::Enter() {
  // What the push below does not keep.
  program_ = Integer(GL_CURRENT_PROGRAM);
  pipeline_ = Integer(GL_PROGRAM_PIPELINE_BINDING);
  vertex_array_ = Integer(GL_VERTEX_ARRAY_BINDING);
  array_buffer_ = Integer(GL_ARRAY_BUFFER_BINDING);
  pack_buffer_ = Integer(GL_PIXEL_PACK_BUFFER_BINDING);
  unpack_buffer_ = Integer(GL_PIXEL_UNPACK_BUFFER_BINDING);
  clip_origin_ = Integer(GL_CLIP_ORIGIN);
  clip_depth_ = Integer(GL_CLIP_DEPTH_MODE);
  provoking_vertex_ = Integer(GL_PROVOKING_VERTEX);
  sprite_origin_ = Integer(GL_POINT_SPRITE_COORD_ORIGIN);
  program_point_size_ = glIsEnabled(GL_PROGRAM_POINT_SIZE);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview_);
  glGetFloatv(GL_PROJECTION_MATRIX, projection_);
  glPushAttrib(GL_ALL_ATTRIB_BITS);  // keeps the matrix mode and the active texture unit
  // Reading at unit 0 is safe here because the push has already saved the caller's active unit,
  // which the pop in Leave brings back.
  glActiveTexture(GL_TEXTURE0);
  glGetFloatv(GL_TEXTURE_MATRIX, texture_);
  sampler_ = Integer(GL_SAMPLER_BINDING);
  // The element buffer binding belongs to the bound vertex array, so vertex array 0 is bound first
  // and only that array's element buffer is saved.
  glBindVertexArray(0);
  element_buffer_ = Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING);
  // Pushed while vertex array 0 is bound; Leave pops it before rebinding the caller's vertex
  // array.
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  ReadyGlForDevice();
}

// The matrices are loaded first, at unit 0, each after switching mode. The mode and unit this
// leaves behind are undone by glPopAttrib below.
void CallerGlState::Leave() {
  glActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_TEXTURE);
  glLoadMatrixf(texture_);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection_);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(modelview_);
  glBindSampler(0, Name(sampler_));
  glPopClientAttrib();
  // Rebound before the caller's vertex array, matching Enter, which read it with vertex array 0
  // bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Name(element_buffer_));
  glBindVertexArray(Name(vertex_array_));
  glBindBuffer(GL_ARRAY_BUFFER, Name(array_buffer_));
  glBindBuffer(GL_PIXEL_PACK_BUFFER, Name(pack_buffer_));
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, Name(unpack_buffer_));
  // Restores, among the rest, the caller's matrix mode and active texture unit that the matrix
  // loads above changed.
  glPopAttrib();
  glUseProgram(Name(program_));
  glBindProgramPipeline(Name(pipeline_));
  // Clip control, provoking vertex, sprite origin and program point size are restored from saved
  // values rather than by the pops.
  glClipControl(static_cast<GLenum>(clip_origin_), static_cast<GLenum>(clip_depth_));
  glProvokingVertex(static_cast<GLenum>(provoking_vertex_));
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, sprite_origin_);
  if (program_point_size_ != GL_FALSE) {
    glEnable(GL_PROGRAM_POINT_SIZE);
  } else {
    glDisable(GL_PROGRAM_POINT_SIZE);
  }
}

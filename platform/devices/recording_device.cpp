/*
 * Implements the behaviour every backend device shares. Each IDirect3DDevice9 call is first logged
 * in the shared DeviceJournal, then has its arguments checked, and only then changes state.
 * States, transforms, viewport and FVF go into tables_, while stream, index and texture bindings
 * are kept in the journal. Creation calls clear the output, spend any armed failure and validate
 * before handing the work to the backend's New* hooks. The inspection accessors read the same
 * state back without logging anything.
 */
#include "platform/devices/recording_device.h"

#include "platform/d3d9_defaults.h"
#include "platform/devices/com_texture.h"
#include "platform/devices/device_journal.h"

namespace {

// Zero-initialises the matrix and sets the four diagonal entries to 1. It seeds every transform
// and is what Transform returns for a number outside the table.
D3DMATRIX IdentityMatrix() {
  D3DMATRIX m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// Whether Direct3D 9 has a transform of this number.
bool IsTransformState(std::uint32_t state) {
  // Accepts VIEW, PROJECTION, the texture-stage transforms and D3DTS_WORLD up to
  // kTransformStateCount - 1. Every accepted number is below kTransformStateCount, so indexing
  // transforms with it stays inside the array. State 1, for example, is refused.
  return state == D3DTS_VIEW || state == D3DTS_PROJECTION ||
         (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kD3DTextureStageCount) ||
         (state >= D3DTS_WORLD && state < kTransformStateCount);
}

}  // namespace

// Joins the arguments as unsigned decimals separated by ", ". A call with no arguments prints as
// "BeginScene()".
std::string DeviceCall::ToString() const {
  std::string text = Name + "(";
  for (std::size_t i = 0; i < Args.size(); ++i) {
    if (i != 0) text += ", ";
    text += std::to_string(Args[i]);
  }
  return text + ")";
}

// Fills every table from Direct3D 9's defaults so that Get* before any Set* answers as a real
// device would. Only the viewport comes from the backend.
RecordingDevice::RecordingDevice(const D3DVIEWPORT9& viewport)
    : journal_(std::make_shared<DeviceJournal>()) {
  for (std::uint32_t rs = 0; rs < kD3DRenderStateCount; ++rs)
    tables_.render_states[rs] = D3D9DefaultRenderState(static_cast<D3DRENDERSTATETYPE>(rs));
  for (DWORD stage = 0; stage < kD3DTextureStageCount; ++stage)
    for (std::uint32_t type = 0; type < kD3DTextureStageStateCount; ++type)
      tables_.stage_states[stage][type] =
          D3D9DefaultTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type));
  tables_.transforms.fill(IdentityMatrix());
  tables_.viewport = viewport;
}

RecordingDevice::~RecordingDevice() = default;

ULONG RecordingDevice::AddRef() {
  return ++refs_;
}

// Returns the local copy of the count, which stays valid after delete this frees the object.
ULONG RecordingDevice::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Logging comes first so that refused calls appear in the log too. The output is nulled before any
// check so that every failure path leaves it null.
HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer9** buffer, HANDLE* /*shared*/) {
  DeviceJournal& j = *journal_;
  j.Record("CreateVertexBuffer", {length, usage, fvf, pool});
  if (buffer != nullptr) *buffer = nullptr;
  // The injected failure is checked before the arguments, so an armed failure is spent on the next
  // call of this kind even when its arguments would have been refused anyway.
  if (DeviceJournal::TakeFailure(j.fail_create_vertex_buffer)) return D3DERR_INVALIDCALL;
  if (buffer == nullptr || length == 0) return D3DERR_INVALIDCALL;
  return NewVertexBuffer({D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf}, buffer);
}

HRESULT RecordingDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DIndexBuffer9** buffer, HANDLE* /*shared*/) {
  DeviceJournal& j = *journal_;
  j.Record("CreateIndexBuffer", {length, usage, format, pool});
  if (buffer != nullptr) *buffer = nullptr;
  if (DeviceJournal::TakeFailure(j.fail_create_index_buffer)) return D3DERR_INVALIDCALL;
  // Only the 16- and 32-bit index formats are accepted; any other format is refused.
  if (buffer == nullptr || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  return NewIndexBuffer({format, D3DRTYPE_INDEXBUFFER, usage, pool, length}, buffer);
}

HRESULT RecordingDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                       D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                       HANDLE* /*shared*/) {
  DeviceJournal& j = *journal_;
  j.Record("CreateTexture", {width, height, levels, usage, format, pool});
  if (texture != nullptr) *texture = nullptr;
  if (DeviceJournal::TakeFailure(j.fail_create_texture)) return D3DERR_INVALIDCALL;
  // A format whose TextureBytesPerPixel is 0, such as D3DFMT_UNKNOWN or D3DFMT_INDEX16, has no
  // texel size and is refused.
  if (texture == nullptr || width == 0 || height == 0 || width > kMaxTextureSide ||
      height > kMaxTextureSide || TextureBytesPerPixel(format) == 0)
    return D3DERR_INVALIDCALL;
  // For an 8 x 4 texture the chain is 4 levels: 8x4, 4x2, 2x1, 1x1. Asking for 5 is refused, and 0
  // becomes 4.
  const UINT chain = FullMipChainLength(width, height);
  if (levels > chain) return D3DERR_INVALIDCALL;
  return NewTexture({format, D3DRTYPE_SURFACE, usage, pool, 0, 0, width, height},
                    levels == 0 ? chain : levels, texture);
}

HRESULT RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                         UINT stride) {
  DeviceJournal& j = *journal_;
  // The buffer's id is logged before the checks, so a foreign buffer appears under
  // kForeignObjectId and a null one as 0.
  j.Record("SetStreamSource", {stream, j.IdOf(buffer), offset, stride});
  // One stream is all the callers use; a buffer of another device cannot be bound.
  if (stream != 0 || (buffer != nullptr && !j.Owns(buffer))) return D3DERR_INVALIDCALL;
  // Binding null unbinds the stream and also zeroes offset and stride, so BoundStreamStride then
  // reports 0.
  j.stream = buffer;
  j.stream_offset = buffer != nullptr ? offset : 0;
  j.stream_stride = buffer != nullptr ? stride : 0;
  return S_OK;
}

HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
  DeviceJournal& j = *journal_;
  j.Record("SetIndices", {j.IdOf(buffer)});
  // Null is always accepted and unbinds the index buffer.
  if (buffer != nullptr && !j.Owns(buffer)) return D3DERR_INVALIDCALL;
  j.indices = buffer;
  return S_OK;
}

// The FVF is stored without any check.
HRESULT RecordingDevice::SetFVF(DWORD fvf) {
  journal_->Record("SetFVF", {fvf});
  tables_.fvf = fvf;
  return S_OK;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  journal_->Record("SetRenderState", {state, value});
  // An out-of-range state is still logged, but it is refused before the table is touched.
  if (state >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
  tables_.render_states[state] = value;
  return S_OK;
}

HRESULT RecordingDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  journal_->Record("GetRenderState", {state});
  // On refusal *value is left as it was.
  if (value == nullptr || state >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
  *value = tables_.render_states[state];
  return S_OK;
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                              DWORD value) {
  journal_->Record("SetTextureStageState", {stage, type, value});
  if (stage >= kD3DTextureStageCount || type >= kD3DTextureStageStateCount)
    return D3DERR_INVALIDCALL;
  tables_.stage_states[stage][type] = value;
  return S_OK;
}

HRESULT RecordingDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                              DWORD* value) {
  journal_->Record("GetTextureStageState", {stage, type});
  if (value == nullptr || stage >= kD3DTextureStageCount || type >= kD3DTextureStageStateCount)
    return D3DERR_INVALIDCALL;
  *value = tables_.stage_states[stage][type];
  return S_OK;
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DTexture9* texture) {
  DeviceJournal& j = *journal_;
  j.Record("SetTexture", {stage, j.IdOf(texture)});
  if (stage >= kD3DTextureStageCount || (texture != nullptr && !j.Owns(texture)))
    return D3DERR_INVALIDCALL;
  // Stores a raw pointer and takes no reference on the texture.
  j.textures[stage] = texture;
  return S_OK;
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  // The matrix is logged by value. A null matrix logs the state alone.
  journal_->RecordSetTransform(state, matrix);
  if (matrix == nullptr || !IsTransformState(state)) return D3DERR_INVALIDCALL;
  tables_.transforms[state] = *matrix;
  return S_OK;
}

HRESULT RecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  journal_->Record("GetTransform", {state});
  if (matrix == nullptr || !IsTransformState(state)) return D3DERR_INVALIDCALL;
  *matrix = tables_.transforms[state];
  return S_OK;
}

HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT9* viewport) {
  journal_->RecordSetViewport(viewport);
  // ViewportFits is the backend's hook and accepts everything by default. A refused viewport
  // leaves the table unchanged.
  if (viewport == nullptr || !ViewportFits(*viewport)) return D3DERR_INVALIDCALL;
  tables_.viewport = *viewport;
  return S_OK;
}

HRESULT RecordingDevice::GetViewport(D3DVIEWPORT9* viewport) {
  journal_->Record("GetViewport", {});
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = tables_.viewport;
  return S_OK;
}

HRESULT RecordingDevice::BeginScene() {
  journal_->Record("BeginScene", {});
  // Scenes must pair: a second BeginScene without an EndScene is refused.
  if (in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = true;
  return S_OK;
}

HRESULT RecordingDevice::EndScene() {
  journal_->Record("EndScene", {});
  if (!in_scene_) return D3DERR_INVALIDCALL;
  // The scene is closed before SceneEnded runs, so it stays closed even when SceneEnded fails.
  in_scene_ = false;
  return SceneEnded();
}

// The returned reference points into the journal and sees every call logged after it is taken.
const std::vector<DeviceCall>& RecordingDevice::Calls() const {
  return journal_->calls;
}

std::vector<std::string> RecordingDevice::CallStrings() const {
  std::vector<std::string> lines;
  lines.reserve(journal_->calls.size());
  for (const DeviceCall& call : journal_->calls) lines.push_back(call.ToString());
  return lines;
}

// Only the log is emptied; states and bindings keep their values.
void RecordingDevice::ClearCalls() {
  journal_->calls.clear();
}

// Inspection accessors log nothing and answer 0 for out-of-range numbers instead of refusing.
DWORD RecordingDevice::RenderState(D3DRENDERSTATETYPE state) const {
  return state < kD3DRenderStateCount ? tables_.render_states[state] : 0;
}

DWORD RecordingDevice::TextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const {
  if (stage >= kD3DTextureStageCount || type >= kD3DTextureStageStateCount) return 0;
  return tables_.stage_states[stage][type];
}

IDirect3DTexture9* RecordingDevice::BoundTexture(DWORD stage) const {
  return stage < kD3DTextureStageCount ? journal_->textures[stage] : nullptr;
}

IDirect3DVertexBuffer9* RecordingDevice::BoundStream() const {
  return journal_->stream;
}

UINT RecordingDevice::BoundStreamStride() const {
  return journal_->stream_stride;
}

IDirect3DIndexBuffer9* RecordingDevice::BoundIndices() const {
  return journal_->indices;
}

DWORD RecordingDevice::BoundFvf() const {
  return tables_.fvf;
}

D3DMATRIX RecordingDevice::Transform(D3DTRANSFORMSTATETYPE state) const {
  // A number outside the transform table yields identity rather than an error.
  return IsTransformState(state) ? tables_.transforms[state] : IdentityMatrix();
}

std::uint64_t RecordingDevice::ObjectId(const void* object) const {
  const std::uint64_t id = journal_->IdOf(object);
  // Foreign objects map to 0, the same value as null.
  return id == kForeignObjectId ? 0 : id;
}

int RecordingDevice::LiveObjectCount() const {
  return journal_->live_objects;
}

// Each arming only sets a flag, so arming twice before a call still yields a single failure.
void RecordingDevice::FailNextCreateVertexBuffer() {
  journal_->fail_create_vertex_buffer = true;
}
void RecordingDevice::FailNextCreateIndexBuffer() {
  journal_->fail_create_index_buffer = true;
}
void RecordingDevice::FailNextCreateTexture() {
  journal_->fail_create_texture = true;
}
void RecordingDevice::FailNextBufferLock() {
  journal_->fail_buffer_lock = true;
}
void RecordingDevice::FailNextTextureLock() {
  journal_->fail_texture_lock = true;
}

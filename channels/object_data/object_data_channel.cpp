// The renderable mesh channel: vertex and index lists, their Direct3D buffers and the draw.
#include "channels/object_data/object_data_channel.h"

#include <cstring>
#include <exception>
#include <limits>

#include "host/device_channel.h"
#include "host/host_context.h"

namespace {

// The stride is the whole ObjectVertex, so the buffer length, the stream source binding and
// GetVertexSize all use the same byte count.
constexpr UINT kVertexStride = sizeof(ObjectVertex);
// The buffers are only written, once each, by lock and memcpy in the Fill methods, and are never
// read back, which is what write-only usage allows.
constexpr DWORD kBufferUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
// Direct3D refuses dynamic buffers in the managed pool.
constexpr D3DPOOL kBufferPool = D3DPOOL_DEFAULT;
// A vertex nobody has written yet draws opaque white, as Direct3D's default diffuse colour.
constexpr D3DCOLOR kDefaultVertexColor = 0xFFFFFFFFu;

// The pointer is set to null after the release, so a second call does nothing; ReleaseBuffers
// depends on this because it runs from creation, assignment, Release and the destructor.
template <typename Interface>
void ReleaseInterface(Interface*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// True when `index` (an int or a DWORD from the caller) names an element of a list of `size`.
bool InRange(long long index, std::size_t size) {
  // Negative values are refused before the unsigned cast, so -1 gives false instead of wrapping; a
  // DWORD such as 0xFFFFFFFF widens to 4294967295 and is simply compared with the size.
  return index >= 0 && static_cast<unsigned long long>(index) < size;
}

// Null when no device channel is found or it has no device; every create and draw path checks for
// null and returns.
IDirect3DDevice9* DeviceOf(const Tev_DX8_D3DDeviceUse& channel) {
  Tev_DX8_DeviceChannel* device_channel = channel.FindDeviceChannel();
  return device_channel != nullptr ? device_channel->GetDevice() : nullptr;
}

// Resizes a list, leaving it empty when the memory cannot be had: no exception reaches the
// host through a virtual operation.
template <typename List>
void ResizeOrEmpty(List& list, int count, const typename List::value_type& fill) {
  // A negative count gives an empty list; on a failed allocation, swapping with an empty list also
  // gives up the old capacity, so SetVertexCount(-3) and an out-of-memory resize both leave no
  // elements.
  try {
    list.resize(static_cast<std::size_t>(count > 0 ? count : 0), fill);
  } catch (const std::exception&) {
    List().swap(list);
  }
}

}  // namespace

// --- Device-use layer ---

Tev_DX8_D3DDeviceUse::Tev_DX8_D3DDeviceUse() = default;
void Tev_DX8_D3DDeviceUse::InvalidateDeviceObjects() {}
void Tev_DX8_D3DDeviceUse::InvalidateDirectGraphics() {}
// The global lookup is named with :: so that this call does not recurse into this member of the
// same name.
Tev_DX8_DeviceChannel* Tev_DX8_D3DDeviceUse::FindDeviceChannel() const {
  return ::FindDeviceChannel(HostContext);
}

// --- Life cycle ---

Tev_DX8_ObjectDataChannel::Tev_DX8_ObjectDataChannel() {
  // With an identity world matrix, the mesh draws in its own coordinates until SetWorldMatrix is
  // called.
  D3DXMatrixIdentity(&WorldMatrix);
}

// The copy starts without Direct3D buffers: each object releases only its own.
Tev_DX8_ObjectDataChannel::Tev_DX8_ObjectDataChannel(const Tev_DX8_ObjectDataChannel& other)
    : Tev_DX8_D3DDeviceUse(other) {
  // CopyMeshFrom copies neither the buffer pointers nor the buffer counts, so this object must run
  // CreateVertexBuffer before it can draw.
  CopyMeshFrom(other);
}

Tev_DX8_ObjectDataChannel& Tev_DX8_ObjectDataChannel::operator=(
    const Tev_DX8_ObjectDataChannel& other) {
  // Assigning an object to itself would otherwise release its own buffers and leave it unable to
  // draw until it is rebuilt.
  if (this == &other) return *this;
  Tev_DX8_D3DDeviceUse::operator=(other);
  // The old buffers describe the old lists, so they are dropped before the new lists come in.
  ReleaseBuffers();
  CopyMeshFrom(other);
  return *this;
}

Tev_DX8_ObjectDataChannel::~Tev_DX8_ObjectDataChannel() {
  // The qualified call runs this class's Release, which frees both the lists and the Direct3D
  // buffers.
  Tev_DX8_ObjectDataChannel::Release();
}

void Tev_DX8_ObjectDataChannel::CopyMeshFrom(const Tev_DX8_ObjectDataChannel& other) {
  Vertices = other.Vertices;
  Indices = other.Indices;
  WorldMatrix = other.WorldMatrix;
  BoundingBoxMin = other.BoundingBoxMin;
  BoundingBoxMax = other.BoundingBoxMax;
  TransformedBoxMin = other.TransformedBoxMin;
  TransformedBoxMax = other.TransformedBoxMax;
  TuvOffset = other.TuvOffset;
  PolygonType = other.PolygonType;
  TextureTransform = other.TextureTransform;
  TextureMapping = other.TextureMapping;
  CustomDataChannels = other.CustomDataChannels;
}

// The mesh has no file format beyond what the channel base keeps.
bool Tev_DX8_ObjectDataChannel::SaveChannel(QenFileSaver& saver) {
  return Qen_Channel::SaveChannel(saver);
}
bool Tev_DX8_ObjectDataChannel::LoadChannel(QenFileLoader& loader, Qen_ChannelGroup* group) {
  return Qen_Channel::LoadChannel(loader, group);
}

void Tev_DX8_ObjectDataChannel::Release() {
  // Swapping with an empty vector frees the capacity, which clear would keep.
  std::vector<ObjectVertex>().swap(Vertices);
  std::vector<std::uint32_t>().swap(Indices);
  ReleaseBuffers();
}

// The lists stay; CreateVertexBuffer builds the buffers again.
void Tev_DX8_ObjectDataChannel::ReleaseVertexData() {
  ReleaseBuffers();
}

void Tev_DX8_ObjectDataChannel::ReleaseBuffers() {
  ReleaseInterface(VertexBuffer);
  ReleaseInterface(IndexBuffer);
  // Zero counts and null buffers make StreamVertexData and SetDataToStream return without drawing
  // or binding.
  IndexBuffer32 = false;
  BufferVertexCount = 0;
  BufferIndexCount = 0;
}

void Tev_DX8_ObjectDataChannel::UpdateData() {
  CreateVertexBuffer();
}

// --- Direct3D buffers and drawing ---

bool Tev_DX8_ObjectDataChannel::CreateVertexBuffer() {
  // Releasing first means that every early return below leaves no buffers, so buffers built from
  // older lists never stay behind.
  ReleaseBuffers();
  IDirect3DDevice9* device = DeviceOf(*this);
  if (device == nullptr || Vertices.empty()) return false;
  // Sizes must fit the device's 32-bit lengths, and no index may point past the vertices.
  if (Vertices.size() > std::numeric_limits<UINT>::max() / kVertexStride) return false;
  if (Indices.size() > std::numeric_limits<UINT>::max() / sizeof(std::uint32_t)) return false;
  // Every index must point into the vertex list, so the draw cannot read past it and narrowing an
  // index to 16 bits loses nothing.
  for (std::uint32_t index : Indices)
    if (index >= Vertices.size()) return false;

  // 32-bit indices are used only when the vertex count is above k16BitVertexLimit; below that,
  // each index fits 16 bits and takes half the memory.
  IndexBuffer32 = Vertices.size() > k16BitVertexLimit;
  // A mesh without indices gets no index buffer, and StreamVertexData then refuses to draw it; if
  // either fill fails, both buffers are released.
  if (!FillVertexBuffer(device) || (!Indices.empty() && !FillIndexBuffer(device))) {
    ReleaseBuffers();
    return false;
  }
  // The counts are recorded only after both buffers are filled, and StreamVertexData reads them
  // for the draw.
  BufferVertexCount = static_cast<UINT>(Vertices.size());
  BufferIndexCount = static_cast<UINT>(Indices.size());
  return true;
}

bool Tev_DX8_ObjectDataChannel::FillVertexBuffer(IDirect3DDevice9* device) {
  const UINT length = static_cast<UINT>(Vertices.size()) * kVertexStride;
  if (FAILED(device->CreateVertexBuffer(length, kBufferUsage, kFvf, kBufferPool, &VertexBuffer,
                                        nullptr)) ||
      VertexBuffer == nullptr)
    return false;
  void* data = nullptr;
  // On a failed lock the buffer has already been created; the caller's ReleaseBuffers frees it.
  if (FAILED(VertexBuffer->Lock(0, length, &data, 0)) || data == nullptr) return false;
  std::memcpy(data, Vertices.data(), length);
  VertexBuffer->Unlock();
  return true;
}

bool Tev_DX8_ObjectDataChannel::FillIndexBuffer(IDirect3DDevice9* device) {
  // For example, 300 indices in 16-bit form take 300 * 2 = 600 bytes, and in 32-bit form 1200.
  const UINT index_size = IndexBuffer32 ? sizeof(std::uint32_t) : sizeof(std::uint16_t);
  const UINT length = static_cast<UINT>(Indices.size()) * index_size;
  const D3DFORMAT format = IndexBuffer32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
  if (FAILED(device->CreateIndexBuffer(length, kBufferUsage, format, kBufferPool, &IndexBuffer,
                                       nullptr)) ||
      IndexBuffer == nullptr)
    return false;
  void* data = nullptr;
  if (FAILED(IndexBuffer->Lock(0, length, &data, 0)) || data == nullptr) return false;
  if (IndexBuffer32) {
    // The 32-bit buffer has the same layout as the std::uint32_t list, so it is copied in one
    // block.
    std::memcpy(data, Indices.data(), length);
  } else {
    // Every index is below the vertex count, which fits 16 bits here.
    auto* out = static_cast<std::uint16_t*>(data);
    for (std::size_t i = 0; i < Indices.size(); ++i)
      out[i] = static_cast<std::uint16_t>(Indices[i]);
  }
  IndexBuffer->Unlock();
  return true;
}

void Tev_DX8_ObjectDataChannel::StreamVertexData() {
  IDirect3DDevice9* device = DeviceOf(*this);
  // Integer division drops any partial triangle: 7 indices give 2 triangles, and the seventh index
  // is never drawn.
  const UINT triangles = BufferIndexCount / 3;
  if (device == nullptr || VertexBuffer == nullptr || IndexBuffer == nullptr || triangles == 0)
    return;
  // The world transform, stream, vertex format and indices are all set before the draw, which uses
  // base vertex 0 and spans all BufferVertexCount vertices.
  device->SetTransform(D3DTS_WORLD, &WorldMatrix);
  device->SetStreamSource(0, VertexBuffer, 0, kVertexStride);
  device->SetFVF(kFvf);
  device->SetIndices(IndexBuffer);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, BufferVertexCount, 0, triangles);
}

// A texture transform other than 0 (disabled) scrolls stage 0's coordinates by the offset:
// for two-coordinate sets Direct3D takes the translation from the matrix's third row.
void Tev_DX8_ObjectDataChannel::StreamTextureMatrices() {
  IDirect3DDevice9* device = DeviceOf(*this);
  // With the transform disabled, no texture state is touched here.
  if (device == nullptr || TextureTransform == 0) return;
  D3DXMATRIX matrix;
  D3DXMatrixIdentity(&matrix);
  // For two-coordinate sets, the third row holds the translation, so Tu and Tv are added to stage
  // 0's coordinates.
  matrix._31 = TuvOffset.Tu;
  matrix._32 = TuvOffset.Tv;
  device->SetTransform(D3DTS_TEXTURE0, &matrix);
  // The stored transform value is passed unchanged as the stage's flags.
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS,
                               static_cast<DWORD>(TextureTransform));
}

void Tev_DX8_ObjectDataChannel::SetDataToStream(int stream) {
  IDirect3DDevice9* device = DeviceOf(*this);
  // Only the vertex buffer is bound to the given stream, with no vertex format, indices or draw; a
  // negative stream number is refused.
  if (device == nullptr || VertexBuffer == nullptr || stream < 0) return;
  device->SetStreamSource(static_cast<UINT>(stream), VertexBuffer, 0, kVertexStride);
}

// The base's states before a draw: unlit vertices, stage 0 colour = texture x diffuse.
void Tev_DX8_ObjectDataChannel::DoCustomPreRenderStates() {
  // These states go through the device channel rather than straight to the Direct3D device.
  Tev_DX8_DeviceChannel* device = FindDeviceChannel();
  if (device == nullptr) return;
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

void Tev_DX8_ObjectDataChannel::RenderForShader() {
  StreamVertexData();
}

IDirect3DVertexBuffer9* Tev_DX8_ObjectDataChannel::GetVertexBuffer() {
  return VertexBuffer;
}
IDirect3DIndexBuffer9* Tev_DX8_ObjectDataChannel::GetIndexBuffer() {
  return IndexBuffer;
}

// --- Lists ---

void Tev_DX8_ObjectDataChannel::SetVertexCount(int count) {
  // New vertices start zeroed with an opaque white colour, while vertices already in the list keep
  // their values when it grows.
  ObjectVertex fresh{};
  fresh.Color = kDefaultVertexColor;
  ResizeOrEmpty(Vertices, count, fresh);
}
int Tev_DX8_ObjectDataChannel::GetVertexCount() {
  return static_cast<int>(Vertices.size());
}

void Tev_DX8_ObjectDataChannel::SetIndexCount(int count) {
  // Added indices start at 0, the first vertex.
  ResizeOrEmpty(Indices, count, 0u);
}
int Tev_DX8_ObjectDataChannel::GetIndexCount() {
  return static_cast<int>(Indices.size());
}

bool Tev_DX8_ObjectDataChannel::SetIndex(DWORD vertex, int position) {
  if (!InRange(position, Indices.size())) return false;
  // The vertex number is checked against the vertex list only later, when CreateVertexBuffer
  // builds the buffers and refuses any index that is out of range.
  Indices[static_cast<std::size_t>(position)] = vertex;
  return true;
}
DWORD Tev_DX8_ObjectDataChannel::GetIndexes(DWORD position) {
  // An out-of-range position gives 0, the same answer as a stored index of vertex 0.
  return InRange(position, Indices.size()) ? Indices[position] : 0;
}

bool Tev_DX8_ObjectDataChannel::SetVertexPosition(D3DXVECTOR3 position, int vertex) {
  if (!InRange(vertex, Vertices.size())) return false;
  Vertices[static_cast<std::size_t>(vertex)].Position = position;
  return true;
}
D3DXVECTOR3 Tev_DX8_ObjectDataChannel::GetVertexPosition(DWORD vertex) {
  return InRange(vertex, Vertices.size()) ? Vertices[vertex].Position : D3DXVECTOR3(0, 0, 0);
}

bool Tev_DX8_ObjectDataChannel::SetVertexNormal(D3DXVECTOR3 normal, int vertex) {
  if (!InRange(vertex, Vertices.size())) return false;
  Vertices[static_cast<std::size_t>(vertex)].Normal = normal;
  return true;
}
D3DXVECTOR3 Tev_DX8_ObjectDataChannel::GetVertexNormals(DWORD vertex) {
  return InRange(vertex, Vertices.size()) ? Vertices[vertex].Normal : D3DXVECTOR3(0, 0, 0);
}

bool Tev_DX8_ObjectDataChannel::SetVertexTUCoord(int set, D3DXVECTOR2 uv, int vertex) {
  // Each vertex holds a single Tu and Tv pair, so every valid set writes the same coordinates.
  if (!InRange(set, kTextureSets) || !InRange(vertex, Vertices.size())) return false;
  ObjectVertex& target = Vertices[static_cast<std::size_t>(vertex)];
  target.Tu = uv.x;
  target.Tv = uv.y;
  return true;
}
D3DXVECTOR2 Tev_DX8_ObjectDataChannel::GetVertexTUV(int set, DWORD vertex) {
  if (!InRange(set, kTextureSets) || !InRange(vertex, Vertices.size())) return {0.0f, 0.0f};
  return {Vertices[vertex].Tu, Vertices[vertex].Tv};
}

bool Tev_DX8_ObjectDataChannel::SetVertexColor(DWORD color, int vertex) {
  if (!InRange(vertex, Vertices.size())) return false;
  Vertices[static_cast<std::size_t>(vertex)].Color = color;
  return true;
}
DWORD Tev_DX8_ObjectDataChannel::GetVertexColor(DWORD vertex) {
  return InRange(vertex, Vertices.size()) ? Vertices[vertex].Color : 0;
}

// --- Settings kept for hosts and derived channels ---

void Tev_DX8_ObjectDataChannel::SetPolygonType(int type) {
  PolygonType = type;
}
int Tev_DX8_ObjectDataChannel::GetPolygonType() {
  return PolygonType;
}

bool Tev_DX8_ObjectDataChannel::GetVertexPositionUse() {
  return true;
}
bool Tev_DX8_ObjectDataChannel::GetVertexNormalUse() {
  return true;
}
bool Tev_DX8_ObjectDataChannel::GetVertexTUUse(int set) {
  // Every set in range reports as used, since all of them share the vertex's one coordinate pair.
  return InRange(set, kTextureSets);
}
bool Tev_DX8_ObjectDataChannel::GetVertexColorUse() {
  return true;
}
DWORD Tev_DX8_ObjectDataChannel::GetFVFlags() {
  return kFvf;
}
int Tev_DX8_ObjectDataChannel::GetVertexSize() {
  return static_cast<int>(kVertexStride);
}

// A single offset serves every valid set; an invalid set gives a zero offset.
VertTUVOffset Tev_DX8_ObjectDataChannel::GetTUVOffSet(int set) {
  return InRange(set, kTextureSets) ? TuvOffset : VertTUVOffset{0.0f, 0.0f};
}
void Tev_DX8_ObjectDataChannel::SetTUVOffSet(int set, VertTUVOffset offset) {
  if (InRange(set, kTextureSets)) TuvOffset = offset;
}

void Tev_DX8_ObjectDataChannel::SetWorldMatrix(D3DXMATRIX matrix) {
  WorldMatrix = matrix;
}
D3DXMATRIX Tev_DX8_ObjectDataChannel::GetWorldMatrix() {
  return WorldMatrix;
}

void Tev_DX8_ObjectDataChannel::SetTextureTransform(int set, int transform) {
  if (InRange(set, kTextureSets)) TextureTransform = transform;
}
int Tev_DX8_ObjectDataChannel::GetTextureTransform(int set) {
  return InRange(set, kTextureSets) ? TextureTransform : 0;
}

void Tev_DX8_ObjectDataChannel::AddCustomDataChannel(Qen_Channel* channel) {
  if (channel == nullptr) return;
  try {
    // A failed push_back is swallowed and the channel is simply not added. Copies share these
    // pointers, and neither Release nor the destructor here deletes them.
    CustomDataChannels.push_back(channel);
  } catch (const std::exception&) {
  }
}
Qen_Channel* Tev_DX8_ObjectDataChannel::GetCustomDataChannel(int index) {
  // An out-of-range index gives null rather than an error.
  return InRange(index, CustomDataChannels.size())
             ? CustomDataChannels[static_cast<std::size_t>(index)]
             : nullptr;
}
int Tev_DX8_ObjectDataChannel::GetCustomDataChannelCount() {
  return static_cast<int>(CustomDataChannels.size());
}

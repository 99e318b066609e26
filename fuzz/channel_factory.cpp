/*
 * Turns input bytes into new channels for the emitter's links and into later changes to channels.
 * MakeChannel chooses a builder by type GUID. MutateChannel uses the channel's own type GUID to
 * pick a table of change rows, and Pick's selector byte then chooses one row, which reads its own
 * arguments. The two functions recurse: a new attractor, collision manager or smoke settings
 * channel is changed a few times, and a change may make and link a new channel through
 * ChangeOrLink. Every new channel enters the ChannelPool, and nothing more is made once the pool
 * is full.
 */
#include "fuzz/channel_factory.h"

#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "channels/attractor/attractor.h"
#include "channels/collision/multi_collision_manager.h"
#include "channels/envelope/envelope_storage.h"
#include "channels/object_data/object_data_channel.h"
#include "channels/smoke/smoke_settings.h"
#include "emitter/link_table.h"
#include "host/device_channel.h"
#include "host/host_context.h"
#include "host/link_channels.h"
#include "host/type_guids.h"

namespace apefuzz {

namespace {

using Envelope = Tev_EnvelopeStorage;
using Mesh = Tev_DX8_ObjectDataChannel;
using Texture = Qen_TextureChannel;
using Manager = Tev_MultiCollisionManager;
using Attractor = Tev_AdvPE_Attractor;
using Pool = ChannelPool;

// Small enough that every shape stays cheap, large enough for partial triangles and indices
// past the vertices.
constexpr int kMaximumMeshVertices = 9;
// Count yields -1 to 13 indices, and each index entry is a byte taken modulo 16, so an entry can
// point past the last of at most 9 vertices.
constexpr int kMaximumMeshIndices = 13;
constexpr int kMaximumEnvelopeKeys = 8;
constexpr int kMaximumTextureEdge = 70;  // pixels
constexpr int kMaximumShapeSegments = 40;

// Below(6) picks one of these formats, so D3DFMT_UNKNOWN is reached as well.
constexpr D3DFORMAT kTextureFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,
                                         D3DFMT_R5G6B5,   D3DFMT_A8,       D3DFMT_UNKNOWN};

// Declared ahead because the collision and attractor change rows, reached from MakeChannel itself,
// make channels in turn.
Qen_Channel* MakeChannel(const GUID& type, ByteReader& in, Pool& pool);

// The row a selector byte picks, run on the channel (of the rows' type). The rows below read
// their arguments into locals first: a call's own arguments are evaluated in no set order.
template <typename T, std::size_t N, typename... Rest>
void Pick(void (*const (&rows)[N])(T&, ByteReader&, Rest...), Qen_Channel& channel, ByteReader& in,
          std::type_identity_t<Rest>... rest) {
  // N comes from the array's own size; for example, byte 7 over the 5 mesh shapes picks row 2, the
  // box. The static_cast is only sound because callers pick the table by the channel's type GUID.
  rows[in.Below(N)](static_cast<T&>(channel), in, rest...);
}

Envelope::Key ReadKey(ByteReader& in) {
  // A braced initializer evaluates left to right, so the two Values are read in a fixed order.
  Envelope::Key key{in.Value(), in.Value()};
  // Below(3) keeps the mode at 0, 1 or 2.
  key.Mode = static_cast<Envelope::Interpolation>(in.Below(3));
  return key;
}

// Keys set all at once or added one by one.
void FillEnvelope(Envelope& envelope, ByteReader& in) {
  // Zero to 8 keys; a count of 0 leaves the envelope as it was, or empty after ClearKeys.
  const int count = in.Below(kMaximumEnvelopeKeys + 1);
  const bool at_once = in.Flag();
  std::vector<Envelope::Key> keys;
  for (int k = 0; k < count; ++k) keys.push_back(ReadKey(in));
  // The same key list goes either through SetKeys or key by key through AddKey, so both insertion
  // paths see it.
  if (at_once)
    envelope.SetKeys(keys);
  else
    for (const Envelope::Key& key : keys) envelope.AddKey(key.X, key.Y, key.Mode);
}

void FillMeshLists(Mesh& mesh, ByteReader& in) {
  // A count of -1 reaches SetVertexCount unchanged; the loop below then reads no vertices.
  const int vertices = in.Count(kMaximumMeshVertices);
  mesh.SetVertexCount(vertices);
  // One flag decides normals for all vertices, read before the first position.
  const bool normals = in.Flag();
  for (int v = 0; v < vertices; ++v) {
    mesh.SetVertexPosition(in.Vector(), v);
    if (normals) mesh.SetVertexNormal(in.Vector(), v);
  }
  const int indices = in.Count(kMaximumMeshIndices);
  mesh.SetIndexCount(indices);
  for (int i = 0; i < indices; ++i) {
    const std::uint8_t entry = in.Byte();
    // The byte 0xFF becomes an all-ones index; any other byte is folded to 0–15, so 0x1A gives 10.
    mesh.SetIndex(entry == 0xFF ? 0xFFFFFFFFu : entry % 16u, i);
  }
  // The world matrix is optional and read after the lists, so a short input leaves it unset.
  if (in.Flag()) mesh.SetWorldMatrix(in.Matrix());
}

// clang-format off
// Lists, a quad, a box, a sphere or a disc, of bounded size.
constexpr void (*kMeshShapes[])(Mesh&, ByteReader&) = {
    FillMeshLists,
    [](Mesh& m, ByteReader& in) { const float width = in.Value(); m.BuildQuad(width, in.Value()); },
    [](Mesh& m, ByteReader& in) { m.BuildBox(in.Vector()); },
    [](Mesh& m, ByteReader& in) {
      const float radius = in.Value();
      // Slices and the following stack count are each 0–39, so zero segments is reachable.
      const int slices = in.Below(kMaximumShapeSegments);
      m.BuildUvSphere(radius, slices, in.Below(kMaximumShapeSegments));
    },
    [](Mesh& m, ByteReader& in) {
      const float radius = in.Value();
      m.BuildDisc(radius, in.Below(kMaximumShapeSegments));
    }};

// Row 0 rebuilds the mesh from a shape; the other rows change one count or entry at an Index that
// may be -1 or an end of the int range.
constexpr void (*kMeshChanges[])(Mesh&, ByteReader&) = {
    [](Mesh& m, ByteReader& in) { Pick(kMeshShapes, m, in); },
    [](Mesh& m, ByteReader& in) { m.SetVertexCount(in.Count(kMaximumMeshVertices)); },
    [](Mesh& m, ByteReader& in) { m.SetIndexCount(in.Count(kMaximumMeshIndices)); },
    [](Mesh& m, ByteReader& in) {
      const D3DXVECTOR3 position = in.Vector();
      m.SetVertexPosition(position, in.Index());
    },
    [](Mesh& m, ByteReader& in) { const DWORD v = in.Dword(); m.SetIndex(v, in.Index()); },
    [](Mesh& m, ByteReader&) { m.Release(); },
    [](Mesh& m, ByteReader& in) { m.SetWorldMatrix(in.Matrix()); }};

// Rows clear and refill the keys, add a key, remove or replace a key at any Index, or just clear.
constexpr void (*kEnvelopeChanges[])(Envelope&, ByteReader&) = {
    [](Envelope& e, ByteReader& in) { e.ClearKeys(); FillEnvelope(e, in); },
    [](Envelope& e, ByteReader& in) { const auto k = ReadKey(in); e.AddKey(k.X, k.Y, k.Mode); },
    [](Envelope& e, ByteReader& in) { e.RemoveKey(in.Index()); },
    [](Envelope& e, ByteReader& in) { const int i = in.Index(); e.ReplaceKey(i, ReadKey(in)); },
    [](Envelope& e, ByteReader&) { e.ClearKeys(); }};
// clang-format on

// One of any format and level count made on the device directly.
void SetDeviceTexture(Texture& texture, ByteReader& in) {
  const D3DFORMAT format = kTextureFormats[in.Below(std::size(kTextureFormats))];
  // Zero to 3 levels and each edge 0–69 pixels, so zero sizes and odd sizes both reach
  // CreateTexture.
  const auto levels = static_cast<UINT>(in.Below(4));
  const auto width = static_cast<UINT>(in.Below(kMaximumTextureEdge));
  const auto height = static_cast<UINT>(in.Below(kMaximumTextureEdge));
  // Without a device, or when creation fails, the texture is left as it was.
  IDirect3DDevice9* device = FindDevice(texture.GetHostContext());
  IDirect3DTexture9* made = nullptr;
  if (device != nullptr && SUCCEEDED(device->CreateTexture(width, height, levels, 0, format,
                                                           D3DPOOL_MANAGED, &made, nullptr))) {
    texture.SetTexture(made);
    // Drops the reference CreateTexture returned; after this, the texture lives only through a
    // reference the channel takes.
    made->Release();
  }
}

// None, the channel's own, or one made on the device directly.
constexpr void (*kTextures[])(Texture&, ByteReader&) = {
    [](Texture& t, ByteReader&) { t.ReleaseTexture(); },
    [](Texture& t, ByteReader& in) {
      const auto width = static_cast<UINT>(in.Below(kMaximumTextureEdge));
      t.CreateTexture(width, static_cast<UINT>(in.Below(kMaximumTextureEdge)));
    },
    SetDeviceTexture};

Mesh* MakeMesh(ByteReader& in, Pool& pool, bool pinned) {
  // Null when full; the mesh then gets its shape at once, reading from the same input.
  if (pool.Full()) return nullptr;
  Mesh* mesh = pool.Add(std::make_unique<Mesh>(), pinned);
  Pick(kMeshShapes, *mesh, in);
  return mesh;
}

// Rows add a plane, sphere or box from raw values, link an unpinned mesh, add a pinned one, clear
// the objects or rebuild them.
constexpr void (*kCollisionChanges[])(Manager&, ByteReader&, Pool&) = {
    [](Manager& m, ByteReader& in, Pool&) {
      const D3DXVECTOR3 point = in.Vector();
      m.AddPlane(point, in.Vector());
    },
    [](Manager& m, ByteReader& in, Pool&) {
      const D3DXVECTOR3 centre = in.Vector();
      m.AddSphere(centre, in.Value());
    },
    [](Manager& m, ByteReader& in, Pool&) {
      const D3DXMATRIX world = in.Matrix();
      m.AddBox(world, in.Vector());
    },
    [](Manager& m, ByteReader& in, Pool& pool) {
      // This mesh is unpinned, so a later Destroy may remove it while it is still linked.
      if (Mesh* mesh = MakeMesh(in, pool, false)) m.AddChild(Manager::kLinkCollisionObjects, mesh);
    },
    // The host keeps an added mesh alive for the manager's life: pinned.
    [](Manager& m, ByteReader& in, Pool& pool) {
      if (Mesh* mesh = MakeMesh(in, pool, true)) m.AddMesh(mesh);
    },
    [](Manager& m, ByteReader&, Pool&) { m.ClearObjects(); },
    [](Manager& m, ByteReader&, Pool&) { m.RebuildAllCollisionObjects(); }};

// Changes the channel at the owner's link, or links a new one of the link's type there.
void ChangeOrLink(Qen_Channel& owner, int link, ByteReader& in, Pool& pool) {
  // An existing child is changed in place; otherwise a new one of the type the link declares is
  // made, unless the pool is full.
  if (Qen_Channel* linked = owner.GetChild(link))
    MutateChannel(*linked, in, pool);
  else if (!pool.Full())
    owner.SetChild(link, MakeChannel(owner.GetChildCreation(link)->Type.TypeGuid, in, pool));
}

// A sibling's link emptied now and then; else a new envelope at an envelope link, a value
// changed or linked at the others.
void ChangeSiblingLink(Qen_Channel& owner, int link, ByteReader& in, Pool& pool) {
  const GUID type = owner.GetChildCreation(link)->Type.TypeGuid;
  // Bytes 0, 8, 16 and so on clear the link, and so does a full pool, so this never makes a
  // channel past the limit.
  if (in.Below(8) == 0 || pool.Full())
    owner.ClearChild(link);
  else if (type == kEnvelopeStorageGuid)
    owner.SetChild(link, MakeChannel(type, in, pool));
  else
    ChangeOrLink(owner, link, in, pool);
}

// The value links that the last attractor change row chooses among.
constexpr int kAttractorValueLinks[] = {Attractor::kLinkStrength, Attractor::kLinkLinearFalloff,
                                        Attractor::kLinkMinimumRadius, Attractor::kLinkRadius,
                                        Attractor::kLinkVortexStrength};

constexpr void (*kAttractorChanges[])(Attractor&, ByteReader&, Pool&) = {
    [](Attractor& a, ByteReader& in, Pool&) {
      a.Position = in.Vector();
      a.Strength = in.Value();
      // An odd Flag byte selects linear falloff, and an even one selects inverse square.
      a.FalloffMode = in.Flag() ? Attractor::Falloff::Linear : Attractor::Falloff::InverseSquare;
      a.MinimumRadius = in.Value();
      a.Radius = in.Value();
      a.VortexStrength = in.Value();
      a.VortexAxis = in.Vector();
    },
    [](Attractor& a, ByteReader& in, Pool& pool) {
      ChangeOrLink(a, Attractor::kLinkPosition, in, pool);
    },
    [](Attractor& a, ByteReader& in, Pool& pool) {
      ChangeOrLink(a, Attractor::kLinkVortexAxis, in, pool);
    },
    [](Attractor& a, ByteReader& in, Pool& pool) {
      const int link = kAttractorValueLinks[in.Below(std::size(kAttractorValueLinks))];
      ChangeSiblingLink(a, link, in, pool);
    }};

// A new channel of type T in the pool, changed `changes` times as a host would.
template <typename T>
T* Made(int changes, ByteReader& in, Pool& pool) {
  // Added before its changes, so channels those changes make follow it in the pool.
  T* channel = pool.Add(std::make_unique<T>());
  // A count of 0 leaves the channel as constructed.
  for (; changes > 0; --changes) MutateChannel(*channel, in, pool);
  return channel;
}

Qen_Channel* MakeChannel(const GUID& type, ByteReader& in, Pool& pool) {
  if (pool.Full()) return nullptr;
  if (type == kValueGuid) return pool.Add(std::make_unique<Qen_ValueChannel>(in.Value()));
  if (type == kValueVectorGuid)
    return pool.Add(std::make_unique<Qen_ValueVectorChannel>(in.Vector()));
  if (type == kMatrixGuid) return pool.Add(std::make_unique<Qen_MatrixChannel>(in.Matrix()));
  if (type == kObjectDataGuid) return MakeMesh(in, pool, false);
  // A texture gets exactly one change; managers get 0–3, smoke settings 0–5 and attractors 0–2.
  if (type == kTextureGuid) return Made<Texture>(1, in, pool);
  if (type == kMultiCollisionManagerGuid) return Made<Manager>(in.Below(4), in, pool);
  if (type == kSmokeSettingsGuid) return Made<Tev_AdvPE_SmokeSettings>(in.Below(6), in, pool);
  if (type == kEnvelopeStorageGuid) {
    Envelope* envelope = pool.Add(std::make_unique<Envelope>());
    FillEnvelope(*envelope, in);
    return envelope;
  }
  // Any GUID not matched above gets an attractor.
  return Made<Attractor>(in.Below(3), in, pool);
}

}  // namespace

Qen_Channel* ChannelPool::At(std::size_t index) const {
  // Wraps the index; with 3 entries, index 7 reads entry 1.
  return entries_.empty() ? nullptr : entries_[index % entries_.size()].Channel.get();
}

void ChannelPool::Destroy(std::size_t index) {
  // A pinned entry stays. Erasing an unpinned one destroys its channel and shifts later entries
  // down by one.
  if (entries_.empty() || entries_[index % entries_.size()].Pinned) return;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index % entries_.size()));
}

void ChannelPool::Clear() {
  for (const bool pinned : {false, true})
    for (std::size_t i = entries_.size(); i-- > 0;)
      if (entries_[i].Pinned == pinned) entries_[i].Channel.reset();
  entries_.clear();
}

Qen_Channel* MakeChannelForLink(int link, ByteReader& in, ChannelPool& pool) {
  return MakeChannel(GetEmitterLinkSpec(link).TypeGuid, in, pool);
}

void MutateChannel(Qen_Channel& channel, ByteReader& in, ChannelPool& pool) {
  // The type is read once; each branch below tests it against one GUID.
  const GUID type = channel.GetChannelType().TypeGuid;
  if (type == kValueGuid) static_cast<Qen_ValueChannel&>(channel).SetValue(in.Value());
  if (type == kValueVectorGuid)
    static_cast<Qen_ValueVectorChannel&>(channel).SetVector(in.Vector());
  if (type == kMatrixGuid) static_cast<Qen_MatrixChannel&>(channel).SetMatrix(in.Matrix());
  if (type == kEnvelopeStorageGuid) Pick(kEnvelopeChanges, channel, in);
  if (type == kObjectDataGuid) Pick(kMeshChanges, channel, in);
  if (type == kTextureGuid) Pick(kTextures, channel, in);
  if (type == kMultiCollisionManagerGuid) Pick(kCollisionChanges, channel, in, pool);
  if (type == kSmokeSettingsGuid)
    ChangeSiblingLink(channel, in.Below(Tev_AdvPE_SmokeSettings::kLinkCount), in, pool);
  if (type == kAttractorGuid) Pick(kAttractorChanges, channel, in, pool);
}

}  // namespace apefuzz

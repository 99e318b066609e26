// Every test here runs on each device, since the log, states, bindings, buffers and textures are
// RecordingDevice's and must not depend on the backend. GlDevice rows need an OpenGL context.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/gl/tests/gl_required.h"
#include "platform/devices/memory/memory_device.h"
#ifdef APE_WITH_GL
#include "platform/devices/gl/gl_device.h"
#endif

namespace {

constexpr HRESULT kRefused = D3DERR_INVALIDCALL;
constexpr DWORD kPointFvf = D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE;  // 20 bytes
constexpr D3DFORMAT kArgb = D3DFMT_A8R8G8B8;
constexpr D3DPOOL kManaged = D3DPOOL_MANAGED;
constexpr DWORD kDynamic = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
template <typename Object>
Object* const kJunk = reinterpret_cast<Object*>(1);  // an output a failed creation must clear

struct Backend {
  const char* name;
  RecordingDevice* (*make)(std::string* error);
  bool holds_every_format;  // GlDevice holds the 32-bit texture formats only
  friend void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }
};

const Backend kBackends[] = {
    {"Memory", [](std::string*) -> RecordingDevice* { return MemoryDevice::Create(); }, true},
#ifdef APE_WITH_GL
    {"Gl", [](std::string* error) -> RecordingDevice* { return GlDevice::Create(64, 64, error); },
     false},
#endif
};

// A fresh device, which must hold nothing once what owned_ holds is released.
class DeviceTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    std::string error;
    device_ = GetParam().make(&error);
    if (device_ == nullptr) APE_END_TEST_WITHOUT_GL("no OpenGL context on this machine: " + error);
  }
  void TearDown() override {
    for (IUnknown* object : owned_) object->Release();
    if (device_ == nullptr) return;
    EXPECT_EQ(device_->LiveObjectCount(), 0);
    EXPECT_EQ(device_->Release(), 0u);
  }

  RecordingDevice* device_ = nullptr;
  std::vector<IUnknown*> owned_;
};

// The answer of a call, or E_FAIL when what it should have done does not hold afterwards.
HRESULT Kept(HRESULT answer, const std::function<bool()>& holds) {
  return holds() ? answer : E_FAIL;
}
// The answer of a call that writes *out: E_FAIL unless it failed exactly when *out is null.
template <typename Object>
HRESULT Nulled(HRESULT answer, Object* const* out) {
  return FAILED(answer) == (*out == nullptr) ? answer : E_FAIL;
}
bool Same(const D3DMATRIX& a, const D3DMATRIX& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// One call, its answer and the log entry it must add (none when null).
struct Step {
  HRESULT answer;
  const char* logged;
  std::function<HRESULT()> call;
};

// Object ids count creations in order, whatever the kind; a failed creation takes none. Signed
// arguments are sign-extended, floats logged as their bits, structures by value.
TEST_P(DeviceTest, LogsEachCallWithItsArgumentsAndAnswersAsDirect3D) {
  RecordingDevice* d = device_;
  IDirect3DVertexBuffer9 *vb = nullptr, *vb2 = nullptr;
  IDirect3DIndexBuffer9 *ib = nullptr, *ib2 = nullptr;
  IDirect3DTexture9 *tex = nullptr, *mip = nullptr, *a8 = nullptr, *tex2 = nullptr;
  void* data = nullptr;
  D3DLOCKED_RECT locked{};
  D3DSURFACE_DESC desc{};
  D3DMATRIX matrix{}, zero{};
  const RECT part{1, 1, 2, 2}, outside{2, 2, 5, 3};
  BYTE* level1 = nullptr;
  const D3DRECT rect{-1, 2, 3, 4};
  const D3DVIEWPORT9 viewport{0, 0, 8, 6, 0.0f, 1.0f};
  D3DXMATRIX move, identity;
  D3DXMatrixTranslation(&move, 5, 0, 0);
  D3DXMatrixIdentity(&identity);
  MemoryDevice* other = MemoryDevice::Create();
  IDirect3DTexture9* foreign = nullptr;
  IDirect3DVertexBuffer9* foreign_vb = nullptr;
  other->CreateTexture(2, 2, 1, 0, kArgb, kManaged, &foreign, nullptr);
  other->CreateVertexBuffer(64, 0, 0, kManaged, &foreign_vb, nullptr);
  DWORD value = 0;
  // Creations into a junk output, which must come back null on failure.
  const auto texture = [&](UINT w, UINT h, UINT levels, D3DFORMAT f, IDirect3DTexture9** out) {
    *out = kJunk<IDirect3DTexture9>;
    return Nulled(d->CreateTexture(w, h, levels, 0, f, kManaged, out, nullptr), out);
  };
  const auto vertices = [&](UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                            IDirect3DVertexBuffer9** out) {
    *out = kJunk<IDirect3DVertexBuffer9>;
    return Nulled(d->CreateVertexBuffer(length, usage, fvf, pool, out, nullptr), out);
  };
  const auto indices = [&](UINT length, D3DFORMAT format, IDirect3DIndexBuffer9** out) {
    *out = kJunk<IDirect3DIndexBuffer9>;
    return Nulled(d->CreateIndexBuffer(length, 0, format, kManaged, out, nullptr), out);
  };
  const auto lock = [&](auto* buffer, UINT offset, UINT size, DWORD flags = 0) {
    data = &data;
    return Nulled(buffer->Lock(offset, size, &data, flags), &data);
  };
  const auto bytes = [&] { return static_cast<BYTE*>(data); };
  const auto kAfterTable = static_cast<D3DRENDERSTATETYPE>(kD3DRenderStateCount);
  const auto kList = D3DPT_TRIANGLELIST;
  // clang-format off
  const Step steps[] = {
      // Armed together, each injected failure waits for a call of its own kind, fails it with a
      // null output, and is then used up. D3DX forwards to the device.
      {S_OK, nullptr, [&] { d->FailNextCreateVertexBuffer(); d->FailNextCreateIndexBuffer(); d->FailNextCreateTexture(); d->FailNextBufferLock(); d->FailNextTextureLock(); return S_OK; }},
      {kRefused, "CreateVertexBuffer(80, 520, 98, 0)", [&] { return vertices(80, kDynamic, kPointFvf, D3DPOOL_DEFAULT, &vb); }},
      {S_OK, "CreateVertexBuffer(80, 520, 98, 0)", [&] { return vertices(80, kDynamic, kPointFvf, D3DPOOL_DEFAULT, &vb); }},
      {kRefused, "CreateTexture(8, 2, 1, 512, 21, 0)", [&] { tex = kJunk<IDirect3DTexture9>; return Nulled(D3DXCreateTexture(device_, 8, 2, 1, 512, kArgb, D3DPOOL_DEFAULT, &tex), &tex); }},
      {S_OK, "CreateTexture(4, 4, 2, 0, 21, 1)", [&] { return texture(4, 4, 2, kArgb, &tex); }},
      {kRefused, "CreateIndexBuffer(12, 0, 101, 1)", [&] { return indices(12, D3DFMT_INDEX16, &ib); }},
      {S_OK, "CreateIndexBuffer(12, 0, 101, 1)", [&] { return indices(12, D3DFMT_INDEX16, &ib); }},
      // Levels 0 asks for the full mip chain: 8 x 4, 4 x 2, 2 x 1, 1 x 1.
      {S_OK, "CreateTexture(8, 4, 0, 0, 21, 1)", [&] { return texture(8, 4, 0, kArgb, &mip); }},
      {S_OK, nullptr, [&] { return Kept(mip->GetLevelDesc(2, &desc), [&] { return mip->GetLevelCount() == 4 && desc.Width == 2 && desc.Height == 1; }); }},
      {kRefused, nullptr, [&] { return mip->GetLevelDesc(4, &desc); }},
      // GlDevice holds the 32-bit formats only.
      {GetParam().holds_every_format ? S_OK : kRefused, "CreateTexture(17, 2, 1, 0, 28, 1)", [&] { return texture(17, 2, 1, D3DFMT_A8, &a8); }},
      {kRefused, "CreateTexture(0, 4, 1, 0, 21, 1)", [&] { return texture(0, 4, 1, kArgb, &tex2); }},
      {kRefused, "CreateTexture(4, 0, 1, 0, 21, 1)", [&] { return texture(4, 0, 1, kArgb, &tex2); }},
      {kRefused, "CreateTexture(8, 4, 5, 0, 21, 1)", [&] { return texture(8, 4, 5, kArgb, &tex2); }},
      {kRefused, "CreateTexture(4, 4, 1, 0, 0, 1)", [&] { return texture(4, 4, 1, D3DFMT_UNKNOWN, &tex2); }},
      {kRefused, "CreateTexture(4, 4, 1, 0, 101, 1)", [&] { return texture(4, 4, 1, D3DFMT_INDEX16, &tex2); }},
      {kRefused, nullptr, [&] { tex2 = tex; return Nulled(D3DXCreateTexture(nullptr, 1, 1, 1, 0, kArgb, kManaged, &tex2), &tex2); }},
      {kRefused, "CreateTexture(100000, 4, 1, 0, 21, 1)", [&] { return texture(100000, 4, 1, kArgb, &tex2); }},
      {kRefused, "CreateVertexBuffer(0, 0, 0, 1)", [&] { return vertices(0, 0, 0, kManaged, &vb2); }},
      {kRefused, "CreateIndexBuffer(8, 0, 21, 1)", [&] { return indices(8, kArgb, &ib2); }},
      // Buffer locks lie inside the buffer; size 0 locks to the end; only a lock is unlocked.
      {kRefused, "VertexBuffer.Lock(1, 0, 0, 8192)", [&] { return lock(vb, 0, 0, D3DLOCK_DISCARD); }},
      {S_OK, "VertexBuffer.Lock(1, 0, 0, 8192)", [&] { return vb->Lock(0, 0, &data, D3DLOCK_DISCARD); }},
      {S_OK, "VertexBuffer.Unlock(1)", [&] { return vb->Unlock(); }},
      {kRefused, "IndexBuffer.Unlock(3)", [&] { return ib->Unlock(); }},
      // Nested locks share the bytes (index 5 becomes 3).
      {S_OK, "IndexBuffer.Lock(3, 0, 12, 0)", [&] { return Kept(lock(ib, 0, 12), [&] { return data && (bytes()[10] = 3); }); }},
      {S_OK, "IndexBuffer.Lock(3, 10, 0, 0)", [&] { return Kept(lock(ib, 10, 0), [&] { return data && bytes()[0] == 3; }); }},
      {S_OK, "IndexBuffer.Unlock(3)", [&] { return ib->Unlock(); }},
      {S_OK, "IndexBuffer.Unlock(3)", [&] { return ib->Unlock(); }},
      {kRefused, "IndexBuffer.Unlock(3)", [&] { return ib->Unlock(); }},
      {kRefused, "IndexBuffer.Lock(3, 12, 0, 0)", [&] { return lock(ib, 12, 0); }},
      {kRefused, "IndexBuffer.Lock(3, 6, 7, 0)", [&] { return lock(ib, 6, 7); }},
      {kRefused, "IndexBuffer.Lock(3, 1, 4294967295, 0)", [&] { return lock(ib, 1, ~0u); }},
      // Texture locks: one at a time per level, inside it; a null rect is the whole level.
      {kRefused, "Texture.LockRect(2, 0, 0, 0, 4, 4, 16)", [&] { locked.pBits = &locked; return Nulled(tex->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), &locked.pBits); }},
      {S_OK, "Texture.LockRect(2, 0, 0, 0, 4, 4, 16)", [&] { return tex->LockRect(0, &locked, nullptr, D3DLOCK_READONLY); }},
      {kRefused, "Texture.LockRect(2, 0, 1, 1, 2, 2, 0)", [&] { return tex->LockRect(0, &locked, &part, 0); }},
      // Rows are padded to 16 bytes: level 1's two texels take 16, and a rect starts a row lower.
      {S_OK, "Texture.LockRect(2, 1, 0, 0, 2, 2, 0)", [&] { return Kept(tex->LockRect(1, &locked, nullptr, 0), [&] { level1 = static_cast<BYTE*>(locked.pBits); return locked.Pitch == 16; }); }},
      {S_OK, "Texture.UnlockRect(2, 0)", [&] { return tex->UnlockRect(0); }},
      {S_OK, "Texture.UnlockRect(2, 1)", [&] { return tex->UnlockRect(1); }},
      {kRefused, "Texture.UnlockRect(2, 1)", [&] { return tex->UnlockRect(1); }},
      {S_OK, "Texture.LockRect(2, 1, 1, 1, 2, 2, 0)", [&] { return Kept(tex->LockRect(1, &locked, &part, 0), [&] { return locked.pBits == level1 + 16 + 4; }); }},
      {S_OK, "Texture.UnlockRect(2, 1)", [&] { return tex->UnlockRect(1); }},
      {kRefused, "Texture.LockRect(2, 1, 2, 2, 5, 3, 0)", [&] { return tex->LockRect(1, &locked, &outside, 0); }},
      {kRefused, "Texture.LockRect(2, 2, 0, 0, 0, 0, 0)", [&] { return tex->LockRect(2, &locked, nullptr, 0); }},
      // States stay within their tables, each stage and transform its own.
      {S_OK, "SetRenderState(154, 1073741824)", [&] { return d->SetRenderState(D3DRS_POINTSIZE, FloatToStateBits(2.0f)); }},
      {S_OK, "GetRenderState(154)", [&] { return Kept(d->GetRenderState(D3DRS_POINTSIZE, &value), [&] { return value == FloatToStateBits(2.0f); }); }},
      {kRefused, "SetRenderState(210, 1)", [&] { return d->SetRenderState(kAfterTable, 1); }},
      {kRefused, "GetRenderState(19)", [&] { return d->GetRenderState(D3DRS_SRCBLEND, nullptr); }},
      {kRefused, "GetRenderState(210)", [&] { value = 77; return Kept(d->GetRenderState(kAfterTable, &value), [&] { return value == 77; }); }},
      {S_OK, "SetTextureStageState(1, 1, 7)", [&] { return Kept(d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD), [&] {
          return d->TextureStageState(1, D3DTSS_COLOROP) == D3DTOP_ADD && d->TextureStageState(0, D3DTSS_COLOROP) == D3DTOP_MODULATE; }); }},
      {kRefused, "SetTextureStageState(8, 1, 1)", [&] { return d->SetTextureStageState(8, D3DTSS_COLOROP, 1); }},
      {S_OK, "SetTransform(256, 1065353216, 0, 0, 0, 0, 1065353216, 0, 0, 0, 0, 1065353216, 0, 1084227584, 0, 0, 1065353216)", [&] { return d->SetTransform(D3DTS_WORLD, &move); }},
      {S_OK, "GetTransform(256)", [&] { return Kept(d->GetTransform(D3DTS_WORLD, &matrix), [&] { return Same(matrix, move) && Same(d->Transform(D3DTS_VIEW), identity); }); }},
      {kRefused, "SetTransform(2)", [&] { return d->SetTransform(D3DTS_VIEW, nullptr); }},
      {kRefused, "SetTransform(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)", [&] { return d->SetTransform(D3DTRANSFORMSTATETYPE(1), &zero); }},
      {kRefused, "GetTransform(1)", [&] { return d->GetTransform(D3DTRANSFORMSTATETYPE(1), &matrix); }},
      {S_OK, "SetViewport(0, 0, 8, 6, 0, 1065353216)", [&] { return d->SetViewport(&viewport); }},
      {kRefused, "GetViewport()", [&] { return d->GetViewport(nullptr); }},
      {S_OK, "Clear(1, 18446744073709551615, 2, 3, 4, 3, 4278190080, 1065353216, 0)", [&] { return d->Clear(1, &rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0); }},
      {kRefused, "Clear(2, 1, 0, 1056964608, 0)", [&] { return d->Clear(2, nullptr, D3DCLEAR_TARGET, 0, 0.5f, 0); }},
      // Bindings take this device's objects only; draws stay within what is bound.
      {kRefused, "SetTexture(8, 2)", [&] { return d->SetTexture(8, tex); }},
      {S_OK, "SetTexture(1, 2)", [&] { return d->SetTexture(1, tex); }},
      {kRefused, "SetTexture(0, 18446744073709551615)", [&] { return d->SetTexture(0, foreign); }},
      {kRefused, "SetStreamSource(0, 18446744073709551615, 0, 16)", [&] { return d->SetStreamSource(0, foreign_vb, 0, 16); }},
      {kRefused, "DrawPrimitive(1, 0, 1)", [&] { return d->DrawPrimitive(D3DPT_POINTLIST, 0, 1); }},
      {S_OK, "SetStreamSource(0, 1, 0, 20)", [&] { return d->SetStreamSource(0, vb, 0, 20); }},
      {S_OK, "SetFVF(98)", [&] { return d->SetFVF(kPointFvf); }},
      {S_OK, "DrawPrimitive(1, 0, 4)", [&] { return d->DrawPrimitive(D3DPT_POINTLIST, 0, 4); }},
      {kRefused, "DrawPrimitive(1, 1, 4)", [&] { return d->DrawPrimitive(D3DPT_POINTLIST, 1, 4); }},
      {S_OK, "DrawPrimitive(5, 0, 2)", [&] { return d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }},
      {kRefused, "DrawPrimitive(4, 0, 2)", [&] { return d->DrawPrimitive(kList, 0, 2); }},
      {kRefused, "DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)", [&] { return d->DrawIndexedPrimitive(kList, 0, 0, 4, 0, 2); }},
      {S_OK, "SetIndices(3)", [&] { return d->SetIndices(ib); }},
      {S_OK, "DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)", [&] { return d->DrawIndexedPrimitive(kList, 0, 0, 4, 0, 2); }},
      {kRefused, "DrawIndexedPrimitive(4, 18446744073709551615, 0, 4, 3, 2)", [&] { return d->DrawIndexedPrimitive(kList, -1, 0, 4, 3, 2); }},
      // Scenes pair.
      {kRefused, "EndScene()", [&] { return d->EndScene(); }},
      {S_OK, "BeginScene()", [&] { return d->BeginScene(); }},
      {kRefused, "BeginScene()", [&] { return d->BeginScene(); }},
      {S_OK, "EndScene()", [&] { return d->EndScene(); }},
      // Bindings take no reference (counts are not logged); a released object is unbound.
      {S_OK, nullptr, [&] { return Kept(S_OK, [&] { return d->BoundStream() == vb && d->BoundIndices() == ib && d->BoundTexture(1) == tex; }); }},
      {S_OK, nullptr, [&] { return Kept(S_OK, [&] { return vb->AddRef() == 2 && vb->Release() == 1; }); }},
      {kRefused, "DrawPrimitive(1, 0, 1)", [&] { vb->Release(); ib->Release(); tex->Release(); return Kept(d->DrawPrimitive(D3DPT_POINTLIST, 0, 1),
          [&] { return !d->BoundStream() && !d->BoundIndices() && !d->BoundTexture(1); }); }},
  };
  // clang-format on
  std::vector<std::string> log;
  for (const Step& step : steps) {
    EXPECT_EQ(step.call(), step.answer)
        << "the call logged as " << (step.logged ? step.logged : "-");
    if (step.logged != nullptr) log.push_back(step.logged);
  }
  EXPECT_EQ(device_->CallStrings(), log);
  owned_.push_back(mip);
  if (a8 != nullptr) owned_.push_back(a8);
  EXPECT_EQ(device_->ObjectId(foreign), 0u);
  foreign->Release();
  foreign_vb->Release();
  other->Release();
}

// Buffers keep what they need of the device (GlDevice's context among it) to be used after it.
TEST_P(DeviceTest, DeviceIsReferenceCountedAndObjectsMayOutliveIt) {
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(8, 0, 0, kManaged, &buffer, nullptr), S_OK);
  EXPECT_EQ(device_->AddRef(), 2u);
  EXPECT_EQ(device_->Release(), 1u);
  EXPECT_EQ(std::exchange(device_, nullptr)->Release(), 0u);  // the sanitizers flag later use
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), S_OK);
  static_cast<BYTE*>(data)[7] = 0xAB;
  EXPECT_EQ(buffer->Unlock(), S_OK);
  EXPECT_EQ(buffer->Release(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceTest, testing::ValuesIn(kBackends),
                         [](const testing::TestParamInfo<Backend>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

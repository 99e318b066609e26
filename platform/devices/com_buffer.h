// Internal to the devices. The vertex and index buffers of every device: bytes in memory that Lock
// hands out, every lock logged. A backend that mirrors the bytes elsewhere derives and follows
// the locks (GlDevice uploads on the last Unlock).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/devices/com_object.h"

template <typename Interface>
struct BufferTraits;
template <>
struct BufferTraits<IDirect3DVertexBuffer9> {
  using Desc = D3DVERTEXBUFFER_DESC;
  static constexpr const char* kLock = "VertexBuffer.Lock";
  static constexpr const char* kUnlock = "VertexBuffer.Unlock";
};
template <>
struct BufferTraits<IDirect3DIndexBuffer9> {
  using Desc = D3DINDEXBUFFER_DESC;
  static constexpr const char* kLock = "IndexBuffer.Lock";
  static constexpr const char* kUnlock = "IndexBuffer.Unlock";
};

template <typename Interface>
class ComBuffer : public ComObject<Interface> {
 public:
  using Desc = typename BufferTraits<Interface>::Desc;

  // desc.Size bytes, zeroed.
  ComBuffer(std::shared_ptr<DeviceJournal> journal, const Desc& desc);

  // Size 0 locks from the offset to the end; a lock must lie inside the buffer. Locks may nest,
  // each Unlock releasing one.
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) final;
  HRESULT Unlock() final;
  HRESULT GetDesc(Desc* desc) final;

  const std::vector<BYTE>& Bytes() const { return bytes_; }

 protected:
  // A granted lock of bytes [offset, end).
  virtual void Locked(UINT /*offset*/, std::uint64_t /*end*/, DWORD /*flags*/) {}
  // The release of the last lock outstanding; its answer is Unlock's.
  virtual HRESULT LastUnlocked() { return S_OK; }

 private:
  Desc desc_;
  std::vector<BYTE> bytes_;
  int lock_count_ = 0;
};

extern template class ComBuffer<IDirect3DVertexBuffer9>;
extern template class ComBuffer<IDirect3DIndexBuffer9>;

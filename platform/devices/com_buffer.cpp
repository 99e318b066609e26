/*
 * Lock and Unlock of the devices' vertex and index buffers over a zeroed byte vector. Every call
 * is journaled first, and the hooks Locked and LastUnlocked let a backend follow each granted lock
 * and the final release.
 */
#include "platform/devices/com_buffer.h"

template <typename Interface>
ComBuffer<Interface>::ComBuffer(std::shared_ptr<DeviceJournal> journal, const Desc& desc)
    : ComObject<Interface>(std::move(journal)), desc_(desc), bytes_(desc.Size) {}

template <typename Interface>
HRESULT ComBuffer<Interface>::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  DeviceJournal& journal = this->Journal();
  journal.Record(BufferTraits<Interface>::kLock, {journal.IdOf(this->Self()), offset, size, flags});
  if (data != nullptr) *data = nullptr;
  // A pending injected failure is consumed here, before the other checks, so it is used up even by
  // a call that would have failed anyway.
  if (DeviceJournal::TakeFailure(journal.fail_buffer_lock)) return D3DERR_INVALIDCALL;
  if (data == nullptr || offset >= bytes_.size()) return D3DERR_INVALIDCALL;
  // Computed in 64 bits so that offset plus size cannot wrap. For a 64-byte buffer locked at 16,
  // size 0 ends at 64, while size 60 ends at 76 and fails.
  const std::uint64_t end = size == 0 ? bytes_.size() : std::uint64_t{offset} + size;
  if (end > bytes_.size()) return D3DERR_INVALIDCALL;
  *data = bytes_.data() + offset;
  ++lock_count_;
  Locked(offset, end, flags);
  return S_OK;
}

template <typename Interface>
HRESULT ComBuffer<Interface>::Unlock() {
  DeviceJournal& journal = this->Journal();
  journal.Record(BufferTraits<Interface>::kUnlock, {journal.IdOf(this->Self())});
  if (lock_count_ == 0) return D3DERR_INVALIDCALL;
  if (--lock_count_ > 0) return S_OK;
  return LastUnlocked();
}

template <typename Interface>
HRESULT ComBuffer<Interface>::GetDesc(Desc* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return S_OK;
}

template class ComBuffer<IDirect3DVertexBuffer9>;
template class ComBuffer<IDirect3DIndexBuffer9>;

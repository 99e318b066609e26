// Internal to the devices. The COM side of every buffer and texture: the reference count, and the
// object's id in its device's journal from the moment it is whole until it dies.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "platform/d3d9_interfaces.h"
#include "platform/devices/device_journal.h"

template <typename Interface>
class ComObject : public Interface {
 public:
  ULONG AddRef() final { return ++refs_; }
  ULONG Release() final {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // Lets the backend make what it needs, then registers the object. A failed object is only
  // released.
  HRESULT Finish() {
    const HRESULT result = Prepare();
    if (SUCCEEDED(result)) journal_->Register(Self());
    return result;
  }

 protected:
  explicit ComObject(std::shared_ptr<DeviceJournal> journal) : journal_(std::move(journal)) {}
  ~ComObject() override { journal_->Forget(Self()); }

  // The backend's part of Finish (a GL object, say); S_OK or the failure that Create answers.
  virtual HRESULT Prepare() { return S_OK; }
  DeviceJournal& Journal() const { return *journal_; }
  // The object as its interface: the pointer that callers bind and the journal knows.
  const void* Self() const { return static_cast<const Interface*>(this); }

 private:
  std::shared_ptr<DeviceJournal> journal_;
  ULONG refs_ = 1;
};

// Makes and finishes one object: S_OK and *out, E_OUTOFMEMORY, or the failure of Finish (the
// object is then destroyed and *out left alone).
template <typename Object, typename Interface, typename... Args>
HRESULT MakeComObject(Interface** out, Args&&... args) {
  Object* object = nullptr;
  try {
    object = new Object(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const HRESULT result = object->Finish();
  if (FAILED(result)) {
    object->Release();
    return result;
  }
  *out = object;
  return S_OK;
}

// An in-memory IStream whose Nth Read or Write can be made to fail or come up short.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <vector>

// The members are public so that a test can set the failure points beforehand and inspect bytes,
// position and call counts afterwards. An index of -1 matches no call.
class TestStream : public IStream {
 public:
  explicit TestStream(std::vector<uint8_t> bytes = {}) : m_bytes(std::move(bytes)) {}

  std::vector<uint8_t> m_bytes;
  size_t m_position = 0;
  int m_failRead = -1;   // index of the Read that fails (0-based)
  int m_shortRead = -1;  // index of the Read that returns S_OK with fewer bytes
  int m_failWrite = -1;
  // Returned by the chosen Read and by the chosen Write alike.
  HRESULT m_error = STG_E_READFAULT;
  int m_reads = 0;
  int m_writes = 0;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
      *out = static_cast<IStream*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constant and Release deletes nothing: the object belongs to the code that
  // declared it and must outlive its users.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  STDMETHODIMP Read(void* data, ULONG size, ULONG* read) override {
    // Failing calls are counted too, and they leave the position unchanged.
    int n = m_reads++;
    if (read) *read = 0;
    if (n == m_failRead) return m_error;
    ULONG available = static_cast<ULONG>(m_bytes.size() - m_position);
    ULONG count = size < available ? size : available;
    if (n == m_shortRead && count > 0) --count;
    memcpy(data, m_bytes.data() + m_position, count);
    m_position += count;
    if (read) *read = count;
    // S_OK means the full size was delivered. Asking for 8 bytes with 3 left gives 3 and S_FALSE,
    // and a read cut by m_shortRead ends the same way.
    return count == size ? S_OK : S_FALSE;
  }
  STDMETHODIMP Write(const void* data, ULONG size, ULONG* written) override {
    int n = m_writes++;
    if (written) *written = 0;
    if (n == m_failWrite) return m_error;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.begin() + m_position, p, p + size);
    m_position += size;
    if (written) *written = size;
    return S_OK;
  }
  // There is no seeking, so a test that wants to reread sets m_position itself.
  STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP Revert() override { return E_NOTIMPL; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }
};

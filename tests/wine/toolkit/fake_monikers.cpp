/*
 * Serves a fixed list of devices through COM's moniker interfaces, so that code which reads device
 * categories can be run on invented entries. The enumerator holds the list and makes a new moniker
 * for each device it hands out, and a moniker makes a new property bag on each successful
 * BindToStorage. Every level copies the data it needs, so an object stays usable after the one it
 * came from has been released. All three classes take their reference count from one base.
 */
#include "fake_monikers.h"

#include <atomic>
#include <cstring>

namespace {

// Reference counting for an object with the given COM interfaces. The count starts at one, so the
// creator owns the first reference and must release it or pass it on.
template <class... I>
class Object : public I... {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is kept in a local because the member no longer exists after the delete.
        // The atomic decrement lets exactly one caller see zero.
        ULONG n = --m_refs;
        if (n == 0) delete this;
        return n;
    }
    // Release deletes through this base class, so the destructor has to be virtual for the derived
    // members to be destroyed.
    virtual ~Object() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

class FakeBag : public Object<IPropertyBag> {
public:
    explicit FakeBag(std::map<std::wstring, std::wstring> values) : m_values(std::move(values)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IPropertyBag) {
            *ppv = static_cast<IPropertyBag*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        auto at = m_values.find(name);
        // A property that is not in the map fails, which is how a test device lacks a name or a
        // class identifier.
        if (at == m_values.end()) return E_INVALIDARG;
        value->vt = VT_BSTR;
        // The string is a fresh copy that belongs to the caller, who frees it with VariantClear or
        // SysFreeString.
        value->bstrVal = SysAllocString(at->second.c_str());
        return S_OK;
    }
    STDMETHODIMP Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }

private:
    std::map<std::wstring, std::wstring> m_values;
};

class FakeMoniker : public Object<IMoniker> {
public:
    explicit FakeMoniker(FakeDevice device) : m_device(std::move(device)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        // IMoniker derives from IPersistStream and that from IPersist, so one pointer serves all
        // four identifiers.
        if (riid == IID_IUnknown || riid == IID_IMoniker || riid == IID_IPersist || riid == IID_IPersistStream) {
            *ppv = static_cast<IMoniker*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (!m_device.bag) return E_FAIL;
        FakeBag* bag = new FakeBag(*m_device.bag);
        // The new bag has one reference. On success QueryInterface makes it two and the Release
        // below leaves the caller's one; on failure the Release takes it to zero and deletes the
        // bag.
        HRESULT hr = bag->QueryInterface(riid, ppv);
        bag->Release();
        return hr;
    }
    STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
        *name = nullptr;
        if (!m_device.displayName) return E_FAIL;
        // The size includes the terminator: a name of 3 characters takes (3 + 1) * 2 = 8 bytes.
        // The caller frees the block with CoTaskMemFree.
        size_t bytes = (m_device.displayName->size() + 1) * sizeof(wchar_t);
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        std::memcpy(*name, m_device.displayName->c_str(), bytes);
        return S_OK;
    }
    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP ComposeWith(IMoniker*, BOOL, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP Enum(BOOL, IEnumMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP IsEqual(IMoniker*) override { return S_FALSE; }
    STDMETHODIMP Hash(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
    STDMETHODIMP GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
    STDMETHODIMP Inverse(IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP IsSystemMoniker(DWORD* kind) override {
        *kind = MKSYS_NONE;
        return S_FALSE;
    }

private:
    FakeDevice m_device;
};

class FakeEnumerator : public Object<IEnumMoniker> {
public:
    explicit FakeEnumerator(std::vector<FakeDevice> devices) : m_devices(std::move(devices)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IEnumMoniker) {
            *ppv = static_cast<IEnumMoniker*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP Next(ULONG count, IMoniker** monikers, ULONG* fetched) override {
        // With three devices and a count of 2, the first call returns two monikers and S_OK, the
        // second returns one and S_FALSE. The caller owns each moniker.
        ULONG n = 0;
        while (n < count && m_next < m_devices.size()) monikers[n++] = new FakeMoniker(m_devices[m_next++]);
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        // The position may pass the end. Next then returns nothing, and Reset makes the list
        // usable again.
        m_next += count;
        return m_next <= m_devices.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_next = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumMoniker**) override { return E_NOTIMPL; }

private:
    std::vector<FakeDevice> m_devices;
    size_t m_next = 0;
};

}  // namespace

IEnumMoniker* CreateFakeMonikerEnumerator(std::vector<FakeDevice> devices) { return new FakeEnumerator(std::move(devices)); }

// Owning COM interface pointer.
#pragma once

#include "baseclasses/dshow_platform.h"

#include <cstddef>
#include <utility>

// Holds one counted reference to a COM object and releases it on destruction. Construction from a
// raw pointer adds a reference, while Adopt and Detach move an existing one in or out without
// touching the count. Both assignments build a temporary and swap, so the old object is released
// only after the new one is in place, and self-assignment is harmless. Reset clears the member
// before calling Release, so code re-entered from that call sees an empty pointer. Get lends the
// pointer without a reference, and dereferencing needs a non-null one.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to p.
    explicit ComPtr(T* p) : m_p(p) {
        if (m_p) m_p->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(other.Detach()) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other) {
        ComPtr copy(other);
        Swap(copy);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr moved(std::move(other));
        Swap(moved);
        return *this;
    }

    // Takes over a reference the caller already owns.
    static ComPtr Adopt(T* p) {
        ComPtr r;
        r.m_p = p;
        return r;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // Releases the current pointer and gives the address for an out parameter.
    T** ReleaseAndGetAddressOf() {
        Reset();
        return &m_p;
    }
    void** AsVoidOut() { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

    T* Detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    void Reset() {
        if (m_p) {
            T* p = m_p;
            m_p = nullptr;
            p->Release();
        }
    }
    void Swap(ComPtr& other) noexcept {
        T* p = m_p;
        m_p = other.m_p;
        other.m_p = p;
    }

    // QueryInterface for another interface.
    template <class U>
    HRESULT As(REFIID iid, ComPtr<U>* out) const {
        if (!m_p) return E_POINTER;
        return m_p->QueryInterface(iid, out->AsVoidOut());
    }
    template <class U>
    HRESULT As(ComPtr<U>* out) const {
        return As(__uuidof(U), out);
    }

private:
    T* m_p = nullptr;
};

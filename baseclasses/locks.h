// Critical sections, events and handles behind RAII owners.
#pragma once

#include "baseclasses/dshow_platform.h"

// Recursive lock (a CRITICAL_SECTION).
class CCritSec {
public:
    CCritSec() { InitializeCriticalSection(&m_CritSec); }
    ~CCritSec() { DeleteCriticalSection(&m_CritSec); }
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    void Lock() { EnterCriticalSection(&m_CritSec); }
    void Unlock() { LeaveCriticalSection(&m_CritSec); }

private:
    CRITICAL_SECTION m_CritSec;
};

// Holds a CCritSec for the lifetime of the guard.
class CAutoLock {
public:
    explicit CAutoLock(CCritSec* plock) : m_pLock(plock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

protected:
    CCritSec* m_pLock;
};

// Owns a kernel handle; closes it on destruction.
class CHandleOwner {
public:
    CHandleOwner() = default;
    explicit CHandleOwner(HANDLE h) : m_h(h) {}
    ~CHandleOwner() { Close(); }
    CHandleOwner(const CHandleOwner&) = delete;
    CHandleOwner& operator=(const CHandleOwner&) = delete;
    CHandleOwner(CHandleOwner&& other) noexcept : m_h(other.Detach()) {}
    CHandleOwner& operator=(CHandleOwner&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }

    HANDLE Get() const { return m_h; }
    bool IsValid() const { return m_h != nullptr && m_h != INVALID_HANDLE_VALUE; }
    HANDLE Detach() {
        HANDLE h = m_h;
        m_h = nullptr;
        return h;
    }
    void Reset(HANDLE h = nullptr) {
        Close();
        m_h = h;
    }

private:
    void Close() {
        if (IsValid()) CloseHandle(m_h);
        m_h = nullptr;
    }
    HANDLE m_h = nullptr;
};

// Win32 event; auto-reset unless asked for manual reset.
class CAMEvent {
public:
    explicit CAMEvent(BOOL fManualReset = FALSE, HRESULT* phr = nullptr)
        : m_hEvent(CreateEventW(nullptr, fManualReset, FALSE, nullptr)) {
        if (!m_hEvent.IsValid() && phr) *phr = HRESULT_FROM_WIN32(GetLastError());
    }
    CAMEvent(const CAMEvent&) = delete;
    CAMEvent& operator=(const CAMEvent&) = delete;

    operator HANDLE() const { return m_hEvent.Get(); }
    void Set() { SetEvent(m_hEvent.Get()); }
    void Reset() { ResetEvent(m_hEvent.Get()); }
    BOOL Wait(DWORD dwTimeout = INFINITE) {
        return WaitForSingleObject(m_hEvent.Get(), dwTimeout) == WAIT_OBJECT_0;
    }
    BOOL Check() { return Wait(0); }

private:
    CHandleOwner m_hEvent;
};

// COM for the calling thread for one scope, balanced only when this scope started it.
class CComScope {
public:
    CComScope() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~CComScope() {
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    CComScope(const CComScope&) = delete;
    CComScope& operator=(const CComScope&) = delete;

private:
    HRESULT m_hr;
};

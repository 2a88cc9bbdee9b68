// Critical sections with their guard, and events: Win32 objects behind RAII owners.
#pragma once

#include "app/winkit/winkit_platform.h"

// A recursive lock.
class TCriticalSection {
public:
    TCriticalSection() { InitializeCriticalSection(&m_section); }
    ~TCriticalSection() { DeleteCriticalSection(&m_section); }
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&m_section); }
    void Leave() { LeaveCriticalSection(&m_section); }
    bool TryEnter() { return TryEnterCriticalSection(&m_section) != FALSE; }

private:
    CRITICAL_SECTION m_section;
};

// Holds a critical section from construction to destruction.
class TCriticalSectionGuard {
public:
    explicit TCriticalSectionGuard(TCriticalSection& section) : m_section(section) { m_section.Enter(); }
    ~TCriticalSectionGuard() { m_section.Leave(); }
    TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
    TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

private:
    TCriticalSection& m_section;
};

// A Win32 event, auto-reset unless asked otherwise. A SetEvent given before anyone waits is kept.
class TEvent {
public:
    explicit TEvent(bool manualReset = false, bool initialState = false)
        : m_handle(CreateEventW(nullptr, manualReset, initialState, nullptr)) {}
    ~TEvent() {
        if (m_handle) CloseHandle(m_handle);
    }
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    void SetEvent() { ::SetEvent(m_handle); }
    void ResetEvent() { ::ResetEvent(m_handle); }
    // True when the event was signalled within the time (milliseconds, INFINITE to wait for ever).
    bool WaitFor(DWORD timeout = INFINITE) { return WaitForSingleObject(m_handle, timeout) == WAIT_OBJECT_0; }
    HANDLE Handle() const { return m_handle; }

private:
    HANDLE m_handle;
};

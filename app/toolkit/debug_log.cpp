/*
 * Sends each log line to up to three places: a console, a bounded list in memory and a sink
 * function. One process-wide state object holds all three, and the functions that touch it take
 * its lock first, so lines from different threads do not mix.
 */
#include "app/toolkit/debug_log.h"

#include <deque>

#include "app/toolkit/toolkit_platform.h"

namespace {

// Process-wide state of the log. The lock guards everything here; it is a leaf lock (nothing else
// is taken while it is held), so DebugOut may be called under any other lock.
struct DebugState {
    DebugState() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    HANDLE console = nullptr;
    int maxLines = 0;
    bool keepLines = false;
    std::deque<std::wstring> kept;
    DebugSink sink;
};

DebugState& State() {
    static DebugState* state = new DebugState;  // never destroyed: threads may still log at exit
    return *state;
}

class StateLock {
public:
    StateLock() { EnterCriticalSection(&State().lock); }
    ~StateLock() { LeaveCriticalSection(&State().lock); }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
};

void WriteConsoleLine(HANDLE console, const std::wstring& text) {
    // The conversion runs twice, first to learn the byte count and then to fill the buffer.
    // Passing the length explicitly keeps a terminating zero out of the output.
    std::wstring line = text + L"\r\n";
    int bytes = WideCharToMultiByte(CP_ACP, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                    nullptr, nullptr);
    if (bytes <= 0) return;
    std::string ansi(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, line.c_str(), static_cast<int>(line.size()), ansi.data(), bytes, nullptr,
                        nullptr);
    DWORD written = 0;
    WriteFile(console, ansi.data(), static_cast<DWORD>(ansi.size()), &written, nullptr);  // failures ignored
}

}  // namespace

void DebugInit(bool useConsole, int maxLines) {
    StateLock guard;
    DebugState& s = State();
    if (useConsole) {
        AllocConsole();
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        s.console = out == INVALID_HANDLE_VALUE ? nullptr : out;
    }
    s.maxLines = maxLines;
    // A count of zero or less switches keeping off, and lines kept earlier are dropped in either
    // case.
    s.keepLines = maxLines > 0;
    s.kept.clear();
}

void DebugOut(const std::wstring& text) {
    StateLock guard;
    DebugState& s = State();
    if (s.console) WriteConsoleLine(s.console, text);
    if (s.keepLines) {
        // With maxLines 2, adding a third line makes the size 3, so the oldest is removed and the
        // last two remain.
        s.kept.push_back(text);
        while (static_cast<int>(s.kept.size()) > s.maxLines) s.kept.pop_front();
    }
    if (s.sink) s.sink(text);
}

void DebugNewLine() { DebugOut(L""); }

bool DebugCheck(bool success) { return success; }

std::vector<std::wstring> DebugKeptLines() {
    StateLock guard;
    // The copy is complete before the guard releases the lock, so the caller's list is unaffected
    // by later lines.
    return {State().kept.begin(), State().kept.end()};
}

void DebugSetSink(DebugSink sink) {
    StateLock guard;
    // Taking the lock means that no other thread is still inside the old sink when it is replaced.
    State().sink = std::move(sink);
}

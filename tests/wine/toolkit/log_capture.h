// Reads the application's debug log in-process for the duration of a scope.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/toolkit/debug_log.h"

// The sink holds this object's address, so it can't be copied. Only one capture may live at a
// time: the destructor clears the sink and does not restore an earlier one.
class LogCapture {
public:
    LogCapture() {
        DebugSetSink([this](const std::wstring& line) {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~LogCapture() { DebugSetSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::wstring> Lines() {
        // The copy lets callers iterate while other threads still log.
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_lines;
    }
    size_t Count(const std::wstring& line) {
        size_t n = 0;
        // Lines() takes the lock; holding it here too would deadlock, as std::mutex is not
        // recursive.
        for (const std::wstring& l : Lines()) n += l == line;
        return n;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::wstring> m_lines;
};

// gtest prints wide strings as text.
inline std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

/*
 * Polls the top-level windows from its own thread and presses OK in the visible dialogs of this
 * process, so a test is not stuck behind a message box. ThreadProc enumerates about every 10 ms,
 * VisitWindow filters, and Answer records and replies. The recorded lists are shared with the
 * test's thread and guarded by m_mutex.
 */
#include "support/message_box_watcher.h"

#include "shared/tw_types.h"

MessageBoxWatcher::MessageBoxWatcher() {
  DWORD id = 0;
  m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, &id);
}

// The thread holds a bare pointer to this object, so destruction waits until it has left its loop.
MessageBoxWatcher::~MessageBoxWatcher() {
  m_stop = true;
  if (m_thread) {
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
}

std::vector<std::wstring> MessageBoxWatcher::Texts() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_texts;
}

std::vector<std::wstring> MessageBoxWatcher::Problems() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_problems;
}

// Problems survive a Clear, so they can still be checked at the end.
void MessageBoxWatcher::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_texts.clear();
}

DWORD WINAPI MessageBoxWatcher::ThreadProc(void* self) {
  auto* watcher = static_cast<MessageBoxWatcher*>(self);
  while (!watcher->m_stop) {
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(watcher));
    Sleep(10);
  }
  return 0;
}

BOOL CALLBACK MessageBoxWatcher::VisitWindow(HWND window, LPARAM self) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  // "#32770" is the window class of system dialogs, message boxes included.
  if (wcscmp(className, L"#32770") == 0) reinterpret_cast<MessageBoxWatcher*>(self)->Answer(window);
  return TRUE;
}

namespace {

// The box shows the system's error icon in one of its static controls.
BOOL CALLBACK FindErrorIcon(HWND child, LPARAM found) {
  wchar_t className[16] = {};
  GetClassNameW(child, className, 16);
  if (_wcsicmp(className, L"Static") == 0 &&
      reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == LoadIconW(nullptr, IDI_ERROR)) {
    *reinterpret_cast<bool*>(found) = true;
  }
  return TRUE;
}

}  // namespace

void MessageBoxWatcher::Answer(HWND box) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A box stays visible for a moment after it was answered; forget boxes that are gone.
    for (auto it = m_answered.begin(); it != m_answered.end();) it = IsWindow(*it) ? std::next(it) : m_answered.erase(it);
    if (m_answered.count(box)) return;
    wchar_t text[1024] = {}, caption[64] = {};
    // 0xFFFF is the control ID of a message box's text.
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    GetWindowTextW(box, caption, 64);
    bool errorIcon = false;
    EnumChildWindows(box, FindErrorIcon, reinterpret_cast<LPARAM>(&errorIcon));
    m_texts.push_back(text);
    if (wcscmp(caption, TWProductName) != 0) m_problems.push_back(std::wstring(L"caption ") + caption + L": " + text);
    if (!errorIcon) m_problems.push_back(std::wstring(L"no error icon: ") + text);
    m_answered.insert(box);
  }
  // Posted rather than sent, and after the lock is released, so this thread does not wait for the
  // box to close.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

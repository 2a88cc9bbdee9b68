/*
 * A polling thread looks through the top-level windows with a 10 ms sleep between rounds, and a
 * visible dialog of this process titled TWProductName has its text stored and is then answered
 * with OK. The thread runs from construction to destruction. The texts and the set of handled
 * boxes are guarded by one mutex, because Texts and Clear are called from other threads.
 */
#include "message_box_watcher.h"

#include "shared/tw_types.h"

MessageBoxWatcher::MessageBoxWatcher() {
  DWORD id = 0;
  m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, &id);
}

MessageBoxWatcher::~MessageBoxWatcher() {
  m_stop = true;
  if (m_thread) {
    // The thread works on this object's members, so it must have ended before they are destroyed.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
}

std::vector<std::wstring> MessageBoxWatcher::Texts() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_texts;
}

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
  wchar_t className[16] = {}, caption[64] = {};
  GetClassNameW(window, className, 16);
  GetWindowTextW(window, caption, 64);
  // #32770 is the system's window class for dialogs, which message boxes share.
  if (wcscmp(className, L"#32770") == 0 && wcscmp(caption, TWProductName) == 0)
    reinterpret_cast<MessageBoxWatcher*>(self)->Answer(window);
  return TRUE;
}

void MessageBoxWatcher::Answer(HWND box) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A box stays visible for a moment after it was answered; forget boxes that are gone.
    for (auto it = m_answered.begin(); it != m_answered.end();) it = IsWindow(*it) ? std::next(it) : m_answered.erase(it);
    if (m_answered.count(box)) return;
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    m_texts.push_back(text);
    m_answered.insert(box);
  }
  // Posted rather than sent, and after the lock is released, so the polling thread does not wait
  // for the box's own thread.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

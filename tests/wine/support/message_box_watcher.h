// Answers the message boxes of this process under the X display and keeps their texts; a box that is not
// captioned with the product name or lacks the error icon is noted as a problem.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class MessageBoxWatcher {
 public:
  MessageBoxWatcher();
  ~MessageBoxWatcher();
  MessageBoxWatcher(const MessageBoxWatcher&) = delete;
  MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

  // Texts of the boxes answered so far, in order.
  std::vector<std::wstring> Texts();
  // Boxes with another caption or without the error icon.
  std::vector<std::wstring> Problems();
  void Clear();

 private:
  static DWORD WINAPI ThreadProc(void* self);
  static BOOL CALLBACK VisitWindow(HWND window, LPARAM self);
  void Answer(HWND box);

  std::atomic<bool> m_stop{false};
  HANDLE m_thread = nullptr;
  std::mutex m_mutex;
  std::vector<std::wstring> m_texts;
  std::vector<std::wstring> m_problems;
  std::set<HWND> m_answered;
};

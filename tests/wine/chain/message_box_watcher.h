// Answers the product's message boxes of this process under the X display and keeps their texts.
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
  void Clear();

 private:
  static DWORD WINAPI ThreadProc(void* self);
  static BOOL CALLBACK VisitWindow(HWND window, LPARAM self);
  void Answer(HWND box);

  std::atomic<bool> m_stop{false};
  HANDLE m_thread = nullptr;
  std::mutex m_mutex;
  std::vector<std::wstring> m_texts;
  std::set<HWND> m_answered;
};

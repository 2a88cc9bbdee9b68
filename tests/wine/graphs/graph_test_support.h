// Helpers of the graph tests: a host window for the video panels, waiting while messages are served,
// the filters of a graph by name and connection.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/toolkit/graph.h"

// A top-level window that hosts the video panels of one test.
class HostWindow {
 public:
  HostWindow();
  ~HostWindow();
  HWND Handle() const { return m_window; }

 private:
  HWND m_window = nullptr;
};

// Waits until done() holds, serving this thread's messages meanwhile.
bool WaitServing(const std::function<bool()>& done, DWORD timeoutMs);

// "name: pin -> filter.pin" for every connected output pin, "name" for a filter without one, in the
// graph's order.
std::vector<std::wstring> FilterConnections(TGraph& graph);
std::vector<std::wstring> FilterNames(TGraph& graph);
// Whether a name in the list begins with prefix, in any letter case.
bool HasNameStarting(const std::vector<std::wstring>& names, const std::wstring& prefix);

/*
 * Gives the graph tests a window to hang video panels in, a bounded wait that keeps messages
 * moving, and text views of a graph's filters and links. Tests pass the lists of names or
 * connections to the prefix search, so a check can ignore the end of a line. Window and wait have
 * to be used on one thread, since PeekMessageW fetches only the calling thread's messages.
 */
#include "graph_test_support.h"

HostWindow::HostWindow() {
  // The static runs its initializer once per process, so a second HostWindow does not try to
  // register the same class name again, which would fail.
  static const ATOM hostClass = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TwGraphTestHost";
    return RegisterClassW(&wc);
  }();
  (void)hostClass;
  m_window = CreateWindowExW(0, L"TwGraphTestHost", L"Graph test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1300, 600,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

HostWindow::~HostWindow() {
  if (m_window) DestroyWindow(m_window);
}

bool WaitServing(const std::function<bool()>& done, DWORD timeoutMs) {
  for (DWORD start = GetTickCount(); !done();) {
    // Unsigned subtraction survives the wrap of the tick count: start 0xFFFFFFF0 and now 0x10 give
    // 32 ms.
    if (GetTickCount() - start > timeoutMs) return false;
    // Returns after 10 ms even without a message, so a condition that changes silently is still
    // polled.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

std::vector<std::wstring> FilterNames(TGraph& graph) {
  std::vector<std::wstring> names;
  for (int i = 0; i < graph.GetFilterCount(); ++i) {
    std::wstring name;
    graph.GetFilterName(graph.GetFilter(i).Get(), name);
    names.push_back(name);
  }
  return names;
}

std::vector<std::wstring> FilterConnections(TGraph& graph) {
  std::vector<std::wstring> lines;
  for (int i = 0; i < graph.GetFilterCount(); ++i) {
    ComPtr<IBaseFilter> filter = graph.GetFilter(i);
    std::wstring name;
    graph.GetFilterName(filter.Get(), name);
    bool any = false;
    for (int p = 0; p < graph.GetPinCount(filter.Get()); ++p) {
      ComPtr<IPin> pin = graph.GetPin(filter.Get(), p), peer;
      PIN_DIRECTION direction;
      if (!pin || FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) continue;
      if (FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) continue;
      ComPtr<IBaseFilter> downstream;
      std::wstring pinName, peerName, downstreamName;
      graph.GetPinName(pin.Get(), pinName);
      graph.GetPinName(peer.Get(), peerName);
      graph.GetPinFilter(peer.Get(), downstream);
      graph.GetFilterName(downstream.Get(), downstreamName);
      lines.push_back(name + L": " + pinName + L" -> " + downstreamName + L"." + peerName);
      any = true;
    }
    if (!any) lines.push_back(name);
  }
  return lines;
}

bool HasNameStarting(const std::vector<std::wstring>& names, const std::wstring& prefix) {
  for (const std::wstring& n : names) {
    if (n.size() >= prefix.size() && _wcsnicmp(n.c_str(), prefix.c_str(), prefix.size()) == 0) return true;
  }
  return false;
}

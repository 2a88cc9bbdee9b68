// The system's property frame on the running capture filter: every page the filter lists opens under its
// title, and a screenshot of each is written into the build tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chain_environment.h"
#include "chain_graph.h"
#include <commctrl.h>

#include "shared/tw_config.h"
#include "support/window_capture.h"

namespace {

constexpr int kFrameTabs = 0x3020;  // the frame's tab control

struct FrameCall {
  IBaseFilter* filter;
  CAUUID pages;
  HRESULT result = E_PENDING;
};

DWORD WINAPI ShowFrame(void* argument) {
  auto* call = static_cast<FrameCall*>(argument);
  OleInitialize(nullptr);
  IUnknown* object = call->filter;
  call->result = OleCreatePropertyFrame(nullptr, 0, 0, L"Twinloom", 1, &object, call->pages.cElems,
                                        call->pages.pElems, 0, 0, nullptr);
  OleUninitialize();
  return 0;
}

// The frame runs on its own thread: a frame that stopped answering fails the test instead of hanging it.
LRESULT SendToFrame(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 5000, &result)) {
    ADD_FAILURE() << "the property frame did not answer message " << message;
    return 0;
  }
  return static_cast<LRESULT>(result);
}

std::wstring TabText(HWND tabs, int index) {
  wchar_t text[128] = {};
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 128;
  SendToFrame(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
  return text;
}

// The page dialog shown inside the frame: a visible child dialog other than the frame's own controls.
bool PageShown(HWND frame) {
  for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(child)) return true;
  }
  return false;
}

BOOL CALLBACK FindUnpainted(HWND window, LPARAM unpainted) {
  if (IsWindowVisible(window) && GetUpdateRect(window, nullptr, FALSE)) {
    *reinterpret_cast<bool*>(unpainted) = true;
    return FALSE;
  }
  return TRUE;
}

// Neither the window nor any of its visible descendants waits to be painted.
bool Painted(HWND window) {
  bool unpainted = GetUpdateRect(window, nullptr, FALSE) != FALSE;
  if (!unpainted) EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
  return !unpainted;
}

TEST(PropertyFrame, ShowsEveryListedPageOfTheRunningFilter) {
  TestDevices::Get().ResetConfiguration();
  ChainSettings settings;
  settings.device1 = TestDevices::DisplayName(0);
  settings.device2 = TestDevices::DisplayName(1);
  settings.colorspace = 1;
  WriteChainSettings(settings);
  CaptureGraph graph;
  ASSERT_EQ(graph.AddTwinloom(), S_OK);
  ASSERT_EQ(graph.Render(), S_OK);
  ASSERT_EQ(graph.Run(), S_OK);

  ComPtr<ISpecifyPropertyPages> specify;
  ASSERT_EQ(graph.twinloom->QueryInterface(IID_ISpecifyPropertyPages, specify.AsVoidOut()), S_OK);
  FrameCall call{graph.twinloom.Get(), {}};
  ASSERT_EQ(specify->GetPages(&call.pages), S_OK);
  HANDLE thread = CreateThread(nullptr, 0, ShowFrame, &call, 0, nullptr);
  ASSERT_NE(thread, nullptr);

  HWND frame = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return (frame = FindWindowW(L"#32770", L"Properties for Twinloom")) != nullptr; }, 10000));
  std::vector<std::wstring> titles;
  if (frame) {
    HWND tabs = GetDlgItem(frame, kFrameTabs);
    int count = static_cast<int>(SendToFrame(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      titles.push_back(TabText(tabs, i));
      SendToFrame(tabs, TCM_SETCURFOCUS, i, 0);
      EXPECT_TRUE(WaitUntil([&] { return PageShown(frame); }, 5000)) << "page " << i;
      // Painted by the frame's own thread: wait until nothing of it waits to be painted.
      RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
      WaitUntil([&] { return Painted(frame); }, 2000);
      EXPECT_TRUE(CaptureWindowToPng(frame, ScreenshotPath(L"page-" + titles.back())));
    }
    PostMessageW(frame, WM_COMMAND, IDCANCEL, 0);
  }
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(call.result, S_OK);
  CoTaskMemFree(call.pages.pElems);

  // A connected filter whose two cameras both have image and camera controls lists all seven.
  EXPECT_EQ(titles, (std::vector<std::wstring>{L"Source", L"Processing", L"Camera Control", L"Image Settings",
                                               L"Overlay", L"Quality", L"About"}));
  graph.Stop();
  DeleteSettingsKey();
}

}  // namespace

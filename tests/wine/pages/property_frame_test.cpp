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

std::wstring TabText(HWND tabs, int index) {
  wchar_t text[128] = {};
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 128;
  SendMessageW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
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
    int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      titles.push_back(TabText(tabs, i));
      SendMessageW(tabs, TCM_SETCURFOCUS, i, 0);
      EXPECT_TRUE(WaitUntil([&] { return PageShown(frame); }, 5000)) << "page " << i;
      RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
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

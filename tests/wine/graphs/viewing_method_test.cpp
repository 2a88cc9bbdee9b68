// The viewing-method layer on the recording fakes of the outside viewing-method filter and renderer
// ("Prm.dll" and "Lmd.dll" of tests/fixtures, in a folder of their own): the calls they receive, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/graphs/live_playback_graph.h"
#include "support/tw_library.h"
#include "graph_test_support.h"
#include "tests/fixtures/viewing_method/viewing_fakes.h"

namespace {

std::wstring FakesFolder() { return BesideProgram(L"outside-fakes\\"); }

// The call log of one fake file (the module COM loaded from that path).
std::vector<std::wstring> CallsOf(const wchar_t* file) {
  HMODULE module = GetModuleHandleW((FakesFolder() + file).c_str());
  std::vector<std::wstring> calls;
  if (!module) return calls;
  auto read = reinterpret_cast<twview::TwViewingReadLogFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "TwViewingReadLog")));
  std::wstring text(static_cast<size_t>(read(nullptr, 0)), L'\0');
  read(text.data(), static_cast<int>(text.size()));
  size_t start = 0;
  for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    calls.push_back(text.substr(start, end - start));
  return calls;
}

void ClearCalls(const wchar_t* file) {
  HMODULE module = GetModuleHandleW((FakesFolder() + file).c_str());
  if (!module) return;
  auto clear = reinterpret_cast<twview::TwViewingClearLogFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "TwViewingClearLog")));
  clear();
}

class ViewingMethodLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& d : EnumCaptureDevices()) {
      if (d->Name == L"Virtual Camera A") camera = std::move(d);
    }
    ASSERT_TRUE(camera);
    graph.ComponentFolder = FakesFolder();
    try {
      graph.Open(*camera, nullptr, L"", true, nullptr);
    } catch (const Exception& e) {
      FAIL() << "Open: " << std::string(e.what());
    }
  }
  std::unique_ptr<TCaptureDevice> camera;
  TStereoLivePlaybackGraph graph;
};

TEST_F(ViewingMethodLayer, InsertionReplacesTheRendererAndCallsTheComponentsInOrder) {
  EXPECT_EQ(CallsOf(L"Prm.dll"),
            (std::vector<std::wstring>{L"create", L"SetParameter(2, 0)", L"SetParameter(20, 1151)", L"SetParameter(30, 1)",
                                       L"SetParameter(52, 0)", L"SetParameter(4096, 0)"}));
  // From Vista on every viewing method takes the outside renderer; its configuration follows.
  EXPECT_EQ(CallsOf(L"Lmd.dll"), (std::vector<std::wstring>{L"create", L"SetParameter(2, 32873)", L"SetParameter(4, 0)",
                                                            L"SetParameter(0, 0)"}));
  std::vector<std::wstring> connections = FilterConnections(graph);
  EXPECT_TRUE(HasNameStarting(connections, L"Virtual Camera A: Capture -> Corvane Prismat.Input 1"))
      << ::testing::PrintToString(connections);
  EXPECT_TRUE(HasNameStarting(connections, L"Corvane Prismat: Output 1 -> Corvane Lumidraw.In"))
      << ::testing::PrintToString(connections);
  EXPECT_FALSE(HasNameStarting(FilterNames(graph), L"Video Renderer"));
  EXPECT_FALSE(HasNameStarting(FilterNames(graph), L"Smart Tee")) << "an intermediate filter above decoded video";
  EXPECT_EQ(graph.InputCount, 1);
}

TEST_F(ViewingMethodLayer, SoftReconnectAndTheSizeEvent) {
  twgraphs::StereoSettings settings = graph.Settings;
  settings.field[twgraphs::StereoSettings::kViewingMethod] = 1;
  ClearCalls(L"Prm.dll");
  graph.ChangeViewingMethod(settings, false, false, false);
  EXPECT_EQ(CallsOf(L"Prm.dll"),
            (std::vector<std::wstring>{L"SetParameter(4096, 0)", L"SetSettings(1)", L"SetParameter(4096, 0)"}));

  // Differing only in size and input format (the live graph sets its flag on both): nothing at all.
  twgraphs::StereoSettings same = graph.Settings;
  same.field[0] = 7;
  same.field[twgraphs::StereoSettings::kInputFormat] = 3;
  ClearCalls(L"Prm.dll");
  graph.ChangeViewingMethod(same, false, true, false);
  EXPECT_TRUE(CallsOf(L"Prm.dll").empty());
  EXPECT_EQ(graph.Settings.field[twgraphs::StereoSettings::kInputFormat], 1151) << "not stored";

  // A new output size above 0x8FFF is halved, width and height together, before it is packed.
  twgraphs::StereoSettings larger = graph.Settings;
  larger.field[8] = 40000;
  larger.field[9] = 20000;
  graph.ChangeViewingMethod(larger, false, true, false);
  long code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  bool seen = false;
  while (!seen && graph.MediaEvent->GetEvent(&code, &p1, &p2, 1000) == S_OK) {
    seen = code == EC_VIDEO_SIZE_CHANGED_APP;
    if (seen) {
      EXPECT_EQ(static_cast<uint32_t>(p1), (20000u << 16) | 10000u);
      EXPECT_EQ(static_cast<uint32_t>(p2), (1280u << 16) | 480u);
    }
    graph.MediaEvent->FreeEventParams(code, p1, p2);
  }
  EXPECT_TRUE(seen);
}

}  // namespace

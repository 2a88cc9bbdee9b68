// Start-to-first-frame and teardown of the capture chain under Wine, against one virtual camera rendered
// the same way in the same run. Prints medians in milliseconds and the ratios to the single camera.
//
// chain_benchmark.exe [ROUNDS]
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "chain_graph.h"
#include "support/tw_library.h"
#include "tests/fixtures/device_lookup.h"
#include "test_devices_client.h"

namespace {

double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Timings {
  std::vector<double> render, run, firstFrame, teardown;
};

// One round: render the source's capture pin into the sink, run until the first frame, stop, and take
// everything behind the source out again.
// The single camera takes the capture device's place in the graph.
bool Round(const std::function<HRESULT(CaptureGraph&)>& addSource, Timings* t) {
  CaptureGraph g;
  if (FAILED(addSource(g))) return false;
  double start = NowMs();
  if (FAILED(g.Render())) return false;
  double rendered = NowMs();
  if (FAILED(g.Run()) || !g.sink->WaitForSamples(1, 10000)) return false;
  double first = NowMs();
  g.Stop();
  double down = NowMs();
  if (FAILED(g.DisconnectOutput())) return false;
  double gone = NowMs();
  t->render.push_back(rendered - start);
  t->run.push_back(first - rendered);
  t->firstFrame.push_back(first - start);
  t->teardown.push_back(gone - down);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 15;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  if (FAILED(TestDevices::Get().RegisterWithLibrary())) {
    std::fprintf(stderr, "registration failed\n");
    return 1;
  }
  ChainSettings settings;
  settings.device1 = TestDevices::DisplayName(0);
  settings.device2 = TestDevices::DisplayName(1);
  settings.colorspace = 1;
  WriteChainSettings(settings);

  Timings camera, chain;
  for (int i = 0; i < rounds; ++i) {
    bool ok = Round([](CaptureGraph& g) {
      HRESULT hr = twtest::BindVideoInputDevice(twdev::kCameras[0].friendlyName, &g.twinloom);
      return FAILED(hr) ? hr : g.graph->AddFilter(g.twinloom.Get(), twdev::kCameras[0].friendlyName);
    }, &camera) && Round([](CaptureGraph& g) { return g.AddTwinloom(); }, &chain);
    if (!ok) {
      std::fprintf(stderr, "round %d failed\n", i);
      return 1;
    }
  }
  std::printf("rounds: %d (medians, ms)\n", rounds);
  std::printf("%-34s %10s %10s %8s\n", "", "camera", "Twinloom", "ratio");
  auto line = [](const char* what, const std::vector<double>& a, const std::vector<double>& b) {
    std::printf("%-34s %10.2f %10.2f %8.2f\n", what, Median(a), Median(b), Median(b) / Median(a));
  };
  line("render capture pin", camera.render, chain.render);
  line("run to first frame", camera.run, chain.run);
  line("render to first frame", camera.firstFrame, chain.firstFrame);
  line("teardown behind the source", camera.teardown, chain.teardown);
  DeleteSettingsKey();
  CoUninitialize();
  return 0;
}

// Recording figures under Wine (run by hand, not a test): the product graph recording the stereo
// stream of two virtual cameras, beside one virtual camera recorded alone through the same chain, in
// the same run. For each: the preview's start time (open to running), the frames written per second
// (frames in the file, read by the host's ffprobe, over the recording's length), the disk buffer's fill
// level sampled every 100 ms, and the drops.
//
//   wine recording_benchmark.exe [seconds at 640x480] [seconds at 1920x1080]   (defaults 60 and 20)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/graphs/twinloom_playback_graph.h"
#include "chain/chain_graph.h"
#include "chain/test_devices_client.h"
#include "graph_test_support.h"
#include "recording/host_ffprobe.h"
#include "recording/recording_fixtures_client.h"

namespace {

// The same graph with one camera in the capture device's place (no statistics of a capture filter).
class OneCameraRecordingGraph : public TTwinloomPlaybackGraph {
 public:
  void OpenCamera(const TCaptureDevice& camera) { TStereoLivePlaybackGraph::Open(camera, nullptr, L"", false, nullptr); }
};

struct Figures {
  double startMs = 0;
  double framesPerSecond = 0;
  double meanFill = 0;  // buffers in use / buffer count
  double maxFill = 0;
  int dropped = 0;
  long frames = 0;
};

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

Figures Record(TTwinloomPlaybackGraph& graph, const std::function<void()>& open, const std::wstring& file, int seconds) {
  Figures f;
  HostWindow host;
  DeleteFileW(file.c_str());
  double t0 = Now();
  open();
  graph.SetVideoOwner(0, host.Handle());
  graph.SetVideoPosition(0, 0, 0, 640, 240);
  graph.Run();
  WaitServing([&] { return graph.GetState() == State_Running; }, 20000);
  f.startMs = Now() - t0;
  graph.OnChooseEncoder = [&](ICaptureGraphBuilder2*, ComPtr<IPin>&, std::wstring& name) {
    name = file;
    return true;
  };
  graph.StartRecording();
  const double recordStart = Now();
  int samples = 0;
  while (Now() - recordStart < seconds * 1000.0) {
    WaitServing([] { return false; }, 100);
    int count = 0, inUse = 0;
    if (graph.DiskBuffer && SUCCEEDED(graph.DiskBuffer->GetParameter(MSBParam_BufferCount, &count)) && count > 0 &&
        SUCCEEDED(graph.DiskBuffer->GetParameter(MSBParam_BuffersInUse, &inUse))) {
      const double fill = static_cast<double>(inUse) / count;
      f.meanFill += fill;
      f.maxFill = fill > f.maxFill ? fill : f.maxFill;
      ++samples;
    }
    if (graph.DiskBuffer) graph.DiskBuffer->GetParameter(MSBParam_DroppedSamples, &f.dropped);
  }
  const double recorded = (Now() - recordStart) / 1000.0;
  graph.StopRecording();
  graph.TStereoLivePlaybackGraph::Stop();
  if (samples) f.meanFill /= samples;
  AviProbe probe = ProbeWithHostFfprobe(file);
  f.frames = probe.framesRead;
  f.framesPerSecond = probe.framesRead / recorded;
  DeleteFileW(file.c_str());
  return f;
}

void Report(const char* what, const Figures& stereo, const Figures& one) {
  std::printf("%s\n", what);
  std::printf("  %-28s %12s %12s %8s\n", "", "Twinloom", "one camera", "ratio");
  std::printf("  %-28s %12.1f %12.1f %8.2f\n", "preview start (ms)", stereo.startMs, one.startMs, stereo.startMs / one.startMs);
  std::printf("  %-28s %12.2f %12.2f %8.2f\n", "frames written per second", stereo.framesPerSecond, one.framesPerSecond,
              stereo.framesPerSecond / one.framesPerSecond);
  std::printf("  %-28s %11.0f%% %11.0f%%\n", "disk buffer fill, mean", 100 * stereo.meanFill, 100 * one.meanFill);
  std::printf("  %-28s %11.0f%% %11.0f%%\n", "disk buffer fill, highest", 100 * stereo.maxFill, 100 * one.maxFill);
  std::printf("  %-28s %12d %12d\n", "frames dropped", stereo.dropped, one.dropped);
  std::printf("  %-28s %12ld %12ld\n", "frames in the file", stereo.frames, one.frames);
  std::fflush(stdout);
}

void Measure(const wchar_t* cameraFormat, int colorspace, int width, int height, int seconds, const char* title) {
  TestDevices::Get().Configure(0, cameraFormat);
  TestDevices::Get().Configure(1, cameraFormat);
  ChainSettings settings;
  settings.device1 = TestDevices::DisplayName(0);
  settings.device2 = TestDevices::DisplayName(1);
  settings.width = width;
  settings.height = height;
  settings.colorspace = colorspace;
  settings.framerate = 400000;
  WriteChainSettings(settings);
  const std::wstring folder = OutputFolder();
  Figures stereo, one;
  {
    TTwinloomPlaybackGraph graph;
    stereo = Record(graph, [&] { graph.Open(L"Twinloom", false); }, folder + L"\\stereo.avi", seconds);
  }
  {
    OneCameraRecordingGraph graph;
    TCaptureDeviceList devices = EnumCaptureDevices();
    const TCaptureDevice* camera = nullptr;
    for (const auto& d : devices)
      if (d->Name == L"Virtual Camera A") camera = d.get();
    one = Record(graph, [&] { graph.OpenCamera(*camera); }, folder + L"\\one.avi", seconds);
  }
  Report(title, stereo, one);
}

}  // namespace

int main(int argc, char** argv) {
  const int small = argc > 1 ? std::atoi(argv[1]) : 60;
  const int large = argc > 2 ? std::atoi(argv[2]) : 20;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(TestDevices::Get().RegisterWithLibrary()) || FAILED(RecordingFixtures::Get().Register())) {
    std::printf("registration failed\n");
    return 1;
  }
  try {
    if (small > 0) Measure(L"YUY2 640x480 400000", 1, 640, 480, small, "640x480 YUY2 per camera, 25 frames a second");
    if (large > 0)
      Measure(L"UYVY 1920x1080 400000", 0, 1920, 1080, large, "1920x1080 UYVY per camera, 25 frames a second");
  } catch (const Exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
  }
  TestDevices::Get().ResetConfiguration();
  CoUninitialize();
  return 0;
}

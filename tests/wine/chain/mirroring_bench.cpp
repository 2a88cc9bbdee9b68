// One device-control mirroring pass over all 19 properties of two virtual cameras, with the
// mirror and the device adapters the capture filter uses, against a single property read in the
// same run. Prints medians in microseconds.
//
// mirroring_bench.exe [PASSES]
#include <algorithm>
#include <cstdio>
#include <vector>

#include "baseclasses/streams.h"
#include "filters/capture/control_device_adapter.h"
#include "test_devices_client.h"

namespace {

using tw::mirror::ControlKind;

// Ticks are scaled to microseconds by the counter's frequency: at 10,000,000 ticks a second, 25
// ticks are 2.5 us. The zero point has no meaning, so only differences of two calls are of use.
double NowUs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1e6 / static_cast<double>(f.QuadPart);
}

// Takes a copy, so sorting leaves the caller's series in order. An even count gives the upper of
// the two middle values: with 200 samples that is index 100. An empty series gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Makes the camera through its moniker, as a capture program would. The pointer stays empty when
// the name cannot be parsed or the filter cannot be made; main tests for that before using it.
ComPtr<IBaseFilter> Bind(int camera) {
  ComPtr<IBindCtx> context;
  CreateBindCtx(0, context.ReleaseAndGetAddressOf());
  ComPtr<IMoniker> moniker;
  ULONG eaten = 0;
  ComPtr<IBaseFilter> filter;
  std::wstring name = TestDevices::DisplayName(camera);
  if (MkParseDisplayName(context.Get(), name.c_str(), &eaten, moniker.ReleaseAndGetAddressOf()) != S_OK) return filter;
  moniker->BindToObject(context.Get(), nullptr, IID_IBaseFilter, filter.AsVoidOut());
  return filter;
}

// Lets the mirror lock its records through a CCritSec. main declares the lock before the mirror,
// so it is destroyed after it.
class BenchLock : public tw::mirror::RecordLock {
 public:
  void Lock() override { m_lock.Lock(); }
  void Unlock() override { m_lock.Unlock(); }

 private:
  CCritSec m_lock;
};

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? atoi(argv[1]) : 200;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  if (FAILED(TestDevices::Get().Register())) {
    std::printf("the virtual devices cannot be registered\n");
    return 1;
  }
  ComPtr<IBaseFilter> cameras[2] = {Bind(0), Bind(1)};
  ComPtr<IAMVideoProcAmp> procAmps[2];
  ComPtr<IAMCameraControl> controls[2];
  for (int side = 0; side < 2; ++side) {
    if (!cameras[side] || FAILED(cameras[side]->QueryInterface(IID_IAMVideoProcAmp, procAmps[side].AsVoidOut())) ||
        FAILED(cameras[side]->QueryInterface(IID_IAMCameraControl, controls[side].AsVoidOut()))) {
      std::printf("a camera without its control interfaces\n");
      return 1;
    }
  }
  // The adapters are built from plain pointers; the ComPtr arrays declared above hold the
  // references and outlive them.
  ControlDeviceOf<IAMVideoProcAmp> leftProcAmp(procAmps[0].Get()), rightProcAmp(procAmps[1].Get());
  ControlDeviceOf<IAMCameraControl> leftCamera(controls[0].Get()), rightCamera(controls[1].Get());
  BenchLock lock;
  tw::mirror::ControlMirror mirror(lock);
  // Each lookup gets default-constructed options, so no saved settings enter the measurement.
  const auto nothingStored = [](ControlKind, int) { return tw::mirror::StoredOptions{}; };
  mirror.Start(ControlKind::CameraControl, leftCamera, rightCamera, nothingStored);
  mirror.Start(ControlKind::ProcAmp, leftProcAmp, rightProcAmp, nothingStored);
  for (ControlKind kind : {ControlKind::CameraControl, ControlKind::ProcAmp})
    for (int i = 0; i < tw::mirror::RecordCount(kind); ++i) mirror.ChangeSettings(kind, i, true, false, false);
  const auto pass = [&] {
    mirror.Pass(ControlKind::CameraControl, leftCamera, rightCamera);
    mirror.Pass(ControlKind::ProcAmp, leftProcAmp, rightProcAmp);
  };
  // Left untimed, otherwise this work would land in the first steady sample.
  pass();  // the pushes of the settings above

  std::vector<double> steady, requested, read;
  // The three measurements alternate within one loop, so a slow spell of the machine does not fall
  // on one series alone.
  for (int n = 0; n < passes; ++n) {
    double start = NowUs();
    pass();
    steady.push_back(NowUs() - start);

    // The requests are made before the clock starts, so only the pass that carries them out is
    // timed. The value runs from 100 to 149 and starts over (n = 49 gives 149, n = 50 gives 100),
    // so consecutive rounds ask for different values. 2 is the manual flag of both interfaces.
    for (ControlKind kind : {ControlKind::CameraControl, ControlKind::ProcAmp})
      for (int i = 0; i < tw::mirror::RecordCount(kind); ++i) mirror.RequestValue(kind, i, 100 + n % 50, 2);
    start = NowUs();
    pass();
    requested.push_back(NowUs() - start);

    long value = 0, flags = 0;
    start = NowUs();
    // Property 0 is the brightness; this single call is the unit for the ratios printed below.
    procAmps[0]->Get(0, &value, &flags);
    read.push_back(NowUs() - start);
  }
  TestDevices::Get().ClearLog();
  // Dividing by one read makes runs on different machines comparable: a pass of 30 us with reads
  // of 1.5 us prints as 20.0 reads.
  const double one = Median(read);
  std::printf("one property read:                         %8.2f us\n", one);
  std::printf("pass, nothing pending (19 properties):     %8.2f us  (%.1f reads)\n", Median(steady),
              Median(steady) / one);
  std::printf("pass, every property requested (19 x 2):  %8.2f us  (%.1f reads)\n", Median(requested),
              Median(requested) / one);
  CoUninitialize();
  return 0;
}

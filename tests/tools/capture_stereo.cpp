// Captures the combined stream of the capture device "Twinloom" for a few seconds as a capture program
// does (Wine's capture graph builder renders its capture pin) into a file of raw frames, and prints the
// picture format for the conversion that follows.
//
// capture_stereo.exe SECONDS OUTPUT.raw
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "baseclasses/streams.h"
#include "tests/fixtures/device_lookup.h"
#include "tests/fixtures/raw_file_sink.h"

namespace {

// The FOURCC HDYC, whose first letter sits in the lowest byte, on the usual tail of FOURCC
// subtypes. PixelFormat gives it the same name as UYVY.
const GUID kSubtypeHDYC = {0x43594448, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// The ffmpeg pixel format of a subtype; RGB pictures are stored bottom-up.
const char* PixelFormat(const GUID& subtype, bool* bottomUp) {
  *bottomUp = false;
  if (subtype == MEDIASUBTYPE_YUY2) return "yuyv422";
  if (subtype == MEDIASUBTYPE_UYVY || subtype == kSubtypeHDYC) return "uyvy422";
  *bottomUp = true;
  if (subtype == MEDIASUBTYPE_RGB24) return "bgr24";
  if (subtype == MEDIASUBTYPE_RGB32) return "bgra";
  // For an unknown subtype bottomUp stays true and means nothing; Capture stops on the null name
  // before it prints either.
  return nullptr;
}

// Returns 1, so that a step in Capture can report its error and hand back the exit code in one
// statement.
int Fail(const char* step, HRESULT hr) {
  std::fprintf(stderr, "capture_stereo: %s failed (0x%08lX)\n", step, static_cast<unsigned long>(hr));
  return 1;
}

int Capture(int seconds, const wchar_t* path) {
  ComPtr<IGraphBuilder> graph;
  ComPtr<ICaptureGraphBuilder2> builder;
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.AsVoidOut());
  if (FAILED(hr)) return Fail("creating the graph", hr);
  hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                        builder.AsVoidOut());
  // The builder has to know the graph before RenderStream, which connects filters inside it.
  if (FAILED(hr) || FAILED(hr = builder->SetFiltergraph(graph.Get()))) return Fail("creating the capture graph builder", hr);

  ComPtr<IBaseFilter> device;
  hr = twtest::BindVideoInputDevice(L"Twinloom", &device);
  if (FAILED(hr)) return Fail("finding the video capture device \"Twinloom\"", hr);
  auto sink = ComPtr<twtest::RawFileSinkFilter>::Adopt(twtest::RawFileSinkFilter::Create(path));
  if (!sink->FileOpen()) return Fail("creating the output file", E_FAIL);
  if (FAILED(hr = graph->AddFilter(device.Get(), L"Twinloom")) || FAILED(hr = graph->AddFilter(sink.Get(), L"Raw frames")))
    return Fail("adding the filters", hr);
  // Both filters are already in the graph, and the sink is named as the end of the chain, so the
  // builder does not choose a renderer of its own.
  hr = builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, device.Get(), nullptr, sink.Get());
  if (FAILED(hr)) return Fail("rendering the capture pin", hr);

  ComPtr<IMediaControl> control;
  if (FAILED(hr = graph.As(&control)) || FAILED(hr = control->Run())) return Fail("running the graph", hr);
  // The wait counts from the return of Run, so the time the device takes to deliver its first
  // frame is part of the SECONDS.
  Sleep(static_cast<DWORD>(seconds) * 1000);
  control->Stop();

  // Read while the pins are still connected: the reference points into the sink's pin, and taking
  // the filters out of the graph below breaks the connection.
  const CMediaType& type = sink->Pin()->ConnectionType();
  const BITMAPINFOHEADER* header = nullptr;
  REFERENCE_TIME frameTime = 0;
  // The two format blocks hold the bitmap header at different offsets, so the format type decides
  // the cast. With another format type the header stays null and the check below ends the run.
  if (*type.FormatType() == FORMAT_VideoInfo2) {
    auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(type.Format());
    header = &vih->bmiHeader, frameTime = vih->AvgTimePerFrame;
  } else if (*type.FormatType() == FORMAT_VideoInfo) {
    auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.Format());
    header = &vih->bmiHeader, frameTime = vih->AvgTimePerFrame;
  }
  bool bottomUp = false;
  const char* pixelFormat = PixelFormat(*type.Subtype(), &bottomUp);
  if (!header || !pixelFormat) return Fail("reading the capture format", E_FAIL);
  // A stream that states no frame time counts as 25 fps: 400000 units of 100 ns are 40 ms, and 1e7
  // / 400000 = 25.
  if (frameTime <= 0) frameTime = 400000;
  std::printf("width=%ld height=%ld pix_fmt=%s bottom_up=%d fps=%.3f frames=%ld\n", header->biWidth,
              header->biHeight < 0 ? -header->biHeight : header->biHeight, pixelFormat, bottomUp ? 1 : 0,
              1e7 / static_cast<double>(frameTime), sink->Frames());
  // Take the chain down before the graph goes.
  graph->RemoveFilter(device.Get());
  graph->RemoveFilter(sink.Get());
  // The sink is out of the graph but still held by its pointer, so its count can be read. A run
  // without frames fails even though the format line was printed.
  return sink->Frames() > 0 ? 0 : Fail("capturing frames", E_FAIL);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 || !std::iswdigit(argv[1][0])) {
    std::fprintf(stderr, "usage: capture_stereo SECONDS OUTPUT.raw\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  // Capture is a function of its own so that its COM pointers are released on return, before
  // CoUninitialize.
  int rc = Capture(_wtoi(argv[1]), argv[2]);
  CoUninitialize();
  return rc;
}

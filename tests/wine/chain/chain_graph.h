// A capture program's graph around the capture device "Twinloom": Wine's graph manager and capture graph
// builder, the device bound by its moniker, a recording sink behind the capture pin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "baseclasses/streams.h"
#include "tests/fixtures/recording_sink.h"
#include "tests/wine/support/test_printers.h"

// The shared settings a user writes for the filter (HKCU\Software\Corvane\Twinloom).
struct ChainSettings {
  std::wstring device1;  // moniker display names
  std::wstring device2;
  int width = 640;
  int height = 480;
  int colorspace = 0;
  const wchar_t* layout = L"SideBySideRF";
  int64_t framerate = 0;
  int renderAudio = -1;  // written when 0 or 1
  int synchronizeTapes = -1;
};
// Replaces the key's values with these.
void WriteChainSettings(const ChainSettings& settings);

class CaptureGraph {
 public:
  CaptureGraph();
  ~CaptureGraph();

  // Finds "Twinloom" in the video input device category, binds it by moniker and adds it.
  HRESULT AddTwinloom();
  // RenderStream with the capture pin category into the sink.
  HRESULT Render();
  // Takes everything between Output 1 and the sink out (Wine's Smart Tee keeps the allocator of its
  // first input connection), and renders the capture pin again.
  HRESULT DisconnectOutput();
  HRESULT ReconnectOutput();
  HRESULT Run();
  HRESULT Stop();

  // Names of the filters in the graph, sorted.
  std::vector<std::wstring> FilterNames();
  ComPtr<IBaseFilter> FindFilter(const wchar_t* name);
  ComPtr<IPin> TwinloomPin(const wchar_t* name);
  bool InputConnected(int side);

  ComPtr<IGraphBuilder> graph;
  ComPtr<ICaptureGraphBuilder2> builder;
  ComPtr<IBaseFilter> twinloom;  // or, in the benchmark, the camera it is compared with
  ComPtr<twtest::RecordingSinkFilter> sink;
};

// The filter names of a rendered graph whose chain is gone: the filter, the sink and the builder's
// Smart Tee.
std::vector<std::wstring> BareGraphNames();
std::vector<std::wstring> Sorted(std::vector<std::wstring> names);

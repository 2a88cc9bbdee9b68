/*
 * Builds the graph the tests drive and writes the registry values it starts from. The constructor
 * joins the graph manager, the capture graph builder and the recording sink; AddTwinloom must then
 * succeed before Render, which uses the filter it bound. Run and Stop go through the graph's media
 * control, while the pin helpers find pins by name each time. The destructor stops the graph
 * before it empties it.
 */
#include "chain_graph.h"

#include <algorithm>

#include "support/tw_library.h"
#include "tests/fixtures/device_lookup.h"

namespace {

const wchar_t kKey[] = L"Software\\Corvane\\Twinloom";

void SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
  // The size is in bytes and includes the terminating null: "Sink" gives (4 + 1) * 2 = 10.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void SetNumber(HKEY key, const wchar_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

}  // namespace

void WriteChainSettings(const ChainSettings& s) {
  // Starting from a deleted key makes the optional values below absent when they are not written,
  // instead of left over from an earlier test.
  DeleteSettingsKey();
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  SetString(key, L"Device1", s.device1);
  SetString(key, L"Device2", s.device2);
  SetNumber(key, L"Width", static_cast<DWORD>(s.width));
  SetNumber(key, L"Height", static_cast<DWORD>(s.height));
  SetNumber(key, L"Colorspace", static_cast<DWORD>(s.colorspace));
  SetString(key, L"Layout", s.layout);
  RegSetValueExW(key, L"Framerate", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&s.framerate), sizeof(s.framerate));
  // A negative number leaves the value out of the registry, which is a different case from writing
  // 0.
  if (s.renderAudio >= 0) SetNumber(key, L"RenderAudio", static_cast<DWORD>(s.renderAudio));
  if (s.synchronizeTapes >= 0) SetNumber(key, L"SynchronizeTapes", static_cast<DWORD>(s.synchronizeTapes));
  RegCloseKey(key);
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Passing through Sorted gives the order FilterNames returns, here Sink, Smart Tee, Twinloom, so
// the two lists compare directly.
std::vector<std::wstring> BareGraphNames() { return Sorted({L"Twinloom", L"Sink", L"Smart Tee"}); }

CaptureGraph::CaptureGraph() {
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.AsVoidOut());
  CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                   builder.AsVoidOut());
  if (builder && graph) builder->SetFiltergraph(graph.Get());
  sink = ComPtr<twtest::RecordingSinkFilter>::Adopt(twtest::RecordingSinkFilter::Create());
  if (graph) graph->AddFilter(sink.Get(), L"Sink");
}

CaptureGraph::~CaptureGraph() {
  if (graph) {
    Stop();
    // Take the filters out while the test still holds them, as a program closing its graph does.
    std::vector<ComPtr<IBaseFilter>> filters;
    // The filters are collected first and removed afterwards, because removing one changes the
    // graph and puts a running enumerator out of step.
    ComPtr<IEnumFilters> all;
    ComPtr<IBaseFilter> filter;
    if (SUCCEEDED(graph->EnumFilters(all.ReleaseAndGetAddressOf()))) {
      while (all->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) filters.push_back(filter);
    }
    for (const ComPtr<IBaseFilter>& f : filters) graph->RemoveFilter(f.Get());
  }
}

HRESULT CaptureGraph::AddTwinloom() {
  HRESULT hr = twtest::BindVideoInputDevice(L"Twinloom", &twinloom);
  return FAILED(hr) ? hr : graph->AddFilter(twinloom.Get(), L"Twinloom");
}

HRESULT CaptureGraph::Render() {
  // The null argument names no intermediate filter, so the builder decides what goes between the
  // capture pin and the sink.
  return builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, twinloom.Get(), nullptr, sink.Get());
}

ComPtr<IPin> CaptureGraph::TwinloomPin(const wchar_t* name) {
  ComPtr<IPin> pin;
  ComPtr<IEnumPins> pins;
  if (!twinloom || FAILED(twinloom->EnumPins(pins.ReleaseAndGetAddressOf()))) return pin;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_INFO info = {};
    pin->QueryPinInfo(&info);
    // QueryPinInfo hands out a reference to the owning filter, which would leak without this
    // release.
    if (info.pFilter) info.pFilter->Release();
    if (wcscmp(info.achName, name) == 0) return pin;
  }
  return nullptr;
}

bool CaptureGraph::InputConnected(int side) {
  // Side 0 is the left input; any other number selects the right one.
  ComPtr<IPin> input = TwinloomPin(side == 0 ? L"Input 1" : L"Input 2");
  ComPtr<IPin> peer;
  // An unconnected pin makes ConnectedTo fail, which gives false here, as does a missing pin.
  return input && SUCCEEDED(input->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer;
}

HRESULT CaptureGraph::DisconnectOutput() {
  ComPtr<IPin> output = TwinloomPin(L"Output 1");
  if (!output) output = TwinloomPin(L"Capture");  // a camera in the capture device's place
  if (!output) return E_FAIL;
  ComPtr<IPin> downstream;
  // Fails when the output is not connected, so a second call without a reconnect returns an error.
  HRESULT hr = output->ConnectedTo(downstream.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  PIN_INFO info = {};
  hr = downstream->QueryPinInfo(&info);
  if (FAILED(hr)) return hr;
  ComPtr<IBaseFilter> tee = ComPtr<IBaseFilter>::Adopt(info.pFilter);
  // Removing the filter from the graph also breaks its connections, which leaves the output pin
  // free to be rendered again.
  return graph->RemoveFilter(tee.Get());
}

HRESULT CaptureGraph::ReconnectOutput() { return Render(); }

HRESULT CaptureGraph::Run() {
  ComPtr<IMediaControl> control;
  HRESULT hr = graph.As(IID_IMediaControl, &control);
  return FAILED(hr) ? hr : control->Run();
}

HRESULT CaptureGraph::Stop() {
  ComPtr<IMediaControl> control;
  HRESULT hr = graph.As(IID_IMediaControl, &control);
  return FAILED(hr) ? hr : control->Stop();
}

std::vector<std::wstring> CaptureGraph::FilterNames() {
  std::vector<std::wstring> names;
  ComPtr<IEnumFilters> filters;
  if (FAILED(graph->EnumFilters(filters.ReleaseAndGetAddressOf()))) return names;
  ComPtr<IBaseFilter> filter;
  while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    // Wine's builder adds its Smart Tee under a generated name: name it by its class.
    CLSID clsid = CLSID_NULL;
    filter->GetClassID(&clsid);
    FILTER_INFO info = {};
    if (SUCCEEDED(filter->QueryFilterInfo(&info))) {
      names.push_back(IsEqualCLSID(clsid, CLSID_SmartTee) ? L"Smart Tee" : info.achName);
      // QueryFilterInfo adds a reference to the graph, which has to be given back for each filter.
      if (info.pGraph) info.pGraph->Release();
    }
  }
  // The enumerator's order is not fixed for callers, so tests compare sorted lists.
  return Sorted(names);
}

ComPtr<IBaseFilter> CaptureGraph::FindFilter(const wchar_t* name) {
  ComPtr<IBaseFilter> filter;
  graph->FindFilterByName(name, filter.ReleaseAndGetAddressOf());
  return filter;
}

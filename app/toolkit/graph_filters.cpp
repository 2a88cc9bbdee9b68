// TGraph: filters and pins, the graph dump and the running object table entry.
#include <cstdio>

#include "app/toolkit/debug_log.h"
#include "app/toolkit/directshow_helpers.h"
#include "app/toolkit/filter_factory.h"
#include "app/toolkit/graph.h"

namespace {

// The filter info's graph and the pin info's filter are references of their own.
struct FilterInfo : FILTER_INFO {
    // Zeroed so that the destructor finds a null pointer when the query fails or was never made.
    FilterInfo() : FILTER_INFO{} {}
    ~FilterInfo() {
        if (pGraph) pGraph->Release();
    }
};
struct PinInfo : PIN_INFO {
    PinInfo() : PIN_INFO{} {}
    ~PinInfo() {
        if (pFilter) pFilter->Release();
    }
};

// Changes only a to z, whatever the locale: "Video é" becomes "VIDEO é". FindPin applies it to
// both names before comparing them.
std::wstring AsciiUpper(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return text;
}

}  // namespace

// The caller owns the returned reference and must release it; GetFilterCount and GetFilter hand it
// to a ComPtr at once. When Reset fails, it is released here before the throw.
IEnumFilters* TGraph::OpenFilterEnumerator() {
    if (!FilterGraph) throw ENoGraph();
    IEnumFilters* filters = nullptr;
    if (FAILED(FilterGraph->EnumFilters(&filters)) || !filters) throw EEnumGraphFilters(L"Could not list graph filters!");
    if (FAILED(filters->Reset())) {
        filters->Release();
        throw EEnumGraphFilters(L"Could not list graph filters!");
    }
    return filters;
}

int TGraph::GetFilterCount() {
    auto filters = ComPtr<IEnumFilters>::Adopt(OpenFilterEnumerator());
    int count = 0;
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK && filter) ++count;
    return count;
}

ComPtr<IBaseFilter> TGraph::GetFilter(int index) {
    // The index is checked against the count first: enumerators differ in what Skip answers past the end.
    if (index < 0 || index >= GetFilterCount()) throw EEnumGraphFilters(L"Could not get filter, index out of range!");
    auto filters = ComPtr<IEnumFilters>::Adopt(OpenFilterEnumerator());
    ComPtr<IBaseFilter> filter;
    // Index 2 skips two filters and reads the third; index 0 skips nothing. The results are
    // checked although the index was in range, because the graph can change between the count and
    // this second enumeration.
    if ((index > 0 && filters->Skip(static_cast<ULONG>(index)) != S_OK) ||
        filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) != S_OK || !filter)
        throw EEnumGraphFilters(L"Could not get filter, index out of range!");
    return filter;
}

void TGraph::AddFilter(IBaseFilter* filter, const std::wstring& name) {
    if (!FilterGraph) throw ENoGraph();
    HRESULT hr = FilterGraph->AddFilter(filter, name.c_str());
    // A duplicate name still means the filter was added, under a changed name, so only other codes
    // raise an error.
    if (hr != S_OK && hr != VFW_S_DUPLICATE_NAME) throw EAddFilter(name);
}

ComPtr<IBaseFilter> TGraph::AddFilterByCLSID(REFCLSID clsid) {
    ComPtr<IBaseFilter> filter = CreateFilterByCLSID(clsid);
    AddFilter(filter.Get(), GetFilterFriendlyName(clsid));
    return filter;
}

HRESULT TGraph::RemoveFilter(IBaseFilter* filter) {
    if (!FilterGraph) throw ENoGraph();
    return FilterGraph->RemoveFilter(filter);
}

// Tries a direct connection first and falls back to Connect, which may insert filters between the
// pins. Without a graph it returns E_FAIL rather than throwing as AddFilter and RemoveFilter do.
HRESULT TGraph::ConnectPins(IPin* output, IPin* input) {
    if (!FilterGraph) return E_FAIL;
    HRESULT hr = FilterGraph->ConnectDirect(output, input, nullptr);
    if (FAILED(hr) && GraphBuilder) hr = GraphBuilder->Connect(output, input);
    return hr;
}

HRESULT TGraph::FindPin(IBaseFilter* filter, const std::wstring& name, ComPtr<IPin>& found) {
    found.Reset();
    ComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(pins.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    pins->Reset();
    std::wstring wanted = AsciiUpper(name);
    ComPtr<IPin> pin;
    while ((hr = pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr)) == S_OK && pin) {
        PinInfo info;
        hr = pin->QueryPinInfo(&info);
        // A pin that cannot be queried ends the search, even if a later pin has the wanted name.
        if (FAILED(hr)) return hr;
        if (AsciiUpper(info.achName) == wanted) {
            found = pin;
            return S_OK;
        }
    }
    // After the last pin this is the S_FALSE of Next, which passes a SUCCEEDED test. Callers must
    // compare with S_OK or look at found.
    return hr;
}

// With a timeout of zero or less the pin is asked once. Otherwise the calling thread is blocked
// and asks again about every millisecond until the pin is connected or the time is up.
HRESULT TGraph::GetConnectedPin(IPin* pin, int timeoutMs, ComPtr<IPin>& connected) {
    HRESULT hr = pin->ConnectedTo(connected.ReleaseAndGetAddressOf());
    if (timeoutMs <= 0) return hr;
    DWORD start = GetTickCount();
    while (FAILED(hr)) {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
        // 0x00000010 it gives 32 ms.
        if (GetTickCount() - start > static_cast<DWORD>(timeoutMs)) break;  // wrap-safe
        Sleep(1);
        hr = pin->ConnectedTo(connected.ReleaseAndGetAddressOf());
    }
    if (FAILED(hr)) {
        DebugNewLine();
        DebugOut(L"Current graph:");
        // DumpGraph comes back to this method with a timeout of 0, which returns above, so the two
        // cannot call each other endlessly.
        DumpGraph();
    }
    return hr;
}

HRESULT TGraph::GetConnectedFilter(IPin* pin, int timeoutMs, ComPtr<IPin>& connected, ComPtr<IBaseFilter>& filter) {
    filter.Reset();
    HRESULT hr = GetConnectedPin(pin, timeoutMs, connected);
    if (FAILED(hr)) return hr;
    return GetPinFilter(connected.Get(), filter);
}

// Passes a reference to the caller under the same terms as OpenFilterEnumerator.
IEnumPins* TGraph::OpenPinEnumerator(IBaseFilter* filter) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)) || !pins) throw EEnumFilterPins(L"Could not list pins!");
    if (FAILED(pins->Reset())) {
        pins->Release();
        throw EEnumFilterPins(L"Could not list pins!");
    }
    return pins;
}

int TGraph::GetPinCount(IBaseFilter* filter) {
    auto pins = ComPtr<IEnumPins>::Adopt(OpenPinEnumerator(filter));
    int count = 0;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK && pin) ++count;
    return count;
}

ComPtr<IPin> TGraph::GetPin(IBaseFilter* filter, int index) {
    // Counting first rejects a bad index without relying on what Skip answers past the end.
    if (index < 0 || index >= GetPinCount(filter)) throw EEnumFilterPins(L"Could not get pin, index out of range!");
    auto pins = ComPtr<IEnumPins>::Adopt(OpenPinEnumerator(filter));
    ComPtr<IPin> pin;
    if ((index > 0 && pins->Skip(static_cast<ULONG>(index)) != S_OK) ||
        pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) != S_OK || !pin)
        throw EEnumFilterPins(L"Could not get pin, index out of range!");
    return pin;
}

HRESULT TGraph::GetPinFilter(IPin* pin, ComPtr<IBaseFilter>& filter) {
    filter.Reset();
    PinInfo info;
    HRESULT hr = pin->QueryPinInfo(&info);
    // The ComPtr takes a reference of its own, because info releases the one from the query when
    // it goes out of scope.
    if (SUCCEEDED(hr)) filter = ComPtr<IBaseFilter>(info.pFilter);
    return hr;
}

HRESULT TGraph::GetFilterName(IBaseFilter* filter, std::wstring& name) {
    name.clear();
    FilterInfo info;
    HRESULT hr = filter->QueryFilterInfo(&info);
    // The length is bounded by the array size, so a name without a terminator is not read past its
    // end.
    if (SUCCEEDED(hr)) name.assign(info.achName, wcsnlen(info.achName, MAX_FILTER_NAME));
    return hr;
}

HRESULT TGraph::GetPinName(IPin* pin, std::wstring& name) {
    name.clear();
    PinInfo info;
    HRESULT hr = pin->QueryPinInfo(&info);
    if (SUCCEEDED(hr)) name.assign(info.achName, wcsnlen(info.achName, MAX_PIN_NAME));
    return hr;
}

void TGraph::GetPinDescription(IPin* pin, bool& connected, std::wstring& mediaText, std::wstring& name) {
    GetPinName(pin, name);
    connected = false;
    mediaText.clear();
    AM_MEDIA_TYPE mt = {};
    // The call fails on an unconnected pin, and that is how connected stays false and mediaText
    // empty.
    if (FAILED(pin->ConnectionMediaType(&mt))) return;
    connected = true;
    mediaText = GetMediaTypeText(mt);
    // ConnectionMediaType allocates the format block for the caller, so it has to be freed here
    // after the text is made.
    FreeMediaType(mt);
}

// Reports problems in the log instead of throwing, so it can be called while another failure is
// being handled.
void TGraph::DumpGraph() {
    if (!FilterGraph) {
        DebugOut(L"No graph available!");
        return;
    }
    ComPtr<IEnumFilters> filters;
    if (FAILED(FilterGraph->EnumFilters(filters.ReleaseAndGetAddressOf())) || !filters) {
        DebugOut(L"Could not enum filters!");
        return;
    }
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK && filter) {
        std::wstring name;
        DebugOut(FAILED(GetFilterName(filter.Get(), name)) ? L"Unknown filter" : name);
        ComPtr<IEnumPins> pins;
        if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || !pins) continue;
        ComPtr<IPin> pin;
        while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK && pin) {
            PIN_DIRECTION direction;
            // Listing output pins alone shows each connection once, from its upstream side.
            if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) continue;
            std::wstring pinName;
            if (FAILED(GetPinName(pin.Get(), pinName))) pinName = L"unknown pin";
            ComPtr<IPin> peer;
            ComPtr<IBaseFilter> peerFilter;
            // The timeout of 0 keeps the dump from waiting on unconnected pins.
            if (SUCCEEDED(GetConnectedFilter(pin.Get(), 0, peer, peerFilter)) && peerFilter) {
                std::wstring peerName;
                if (FAILED(GetFilterName(peerFilter.Get(), peerName))) peerName = L"unknown filter";
                DebugOut(L"  " + pinName + L" connected to " + peerName);
            } else {
                DebugOut(L"  " + pinName + L" not connected");
            }
        }
    }
}

void TGraph::AddToRot() {
    // A cookie of 0 stands for "not registered", so a graph has one entry at a time.
    if (RotCookie != 0) throw ERot(L"Graph is already registered in running object table!");
    ComPtr<IRunningObjectTable> table;
    if (FAILED(GetRunningObjectTable(0, table.ReleaseAndGetAddressOf())) || !table)
        throw ERot(L"Could not get running object table!");
    wchar_t item[64];
    // Tools such as GraphEdit find graphs by this name pattern. A 64-bit address is cut to its low
    // 32 bits, so the text has 33 characters at most and fits the buffer.
    swprintf(item, 64, L"FilterGraph %08X pid %08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(GraphBuilder.Get())),
             static_cast<unsigned>(GetCurrentProcessId()));
    ComPtr<IMoniker> moniker;
    DWORD cookie = 0;
    // With this flag the table holds a strong reference, so the graph stays alive until
    // RemoveFromRot revokes the entry, even if its other owners let go.
    if (FAILED(CreateItemMoniker(L"!", item, moniker.ReleaseAndGetAddressOf())) || !moniker ||
        FAILED(table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, GraphBuilder.Get(), moniker.Get(), &cookie)))
        throw ERot(L"Could not add graph to running object table!");
    RotCookie = cookie;
}

void TGraph::RemoveFromRot() {
    if (RotCookie == 0) return;
    ComPtr<IRunningObjectTable> table;
    // When the table cannot be reached, the cookie is kept and the call can be repeated.
    if (FAILED(GetRunningObjectTable(0, table.ReleaseAndGetAddressOf())) || !table)
        throw ERot(L"Could not get running object table!");
    HRESULT hr = table->Revoke(RotCookie);
    // Cleared before the result is checked, so a failed Revoke is reported once and not attempted
    // again with the same cookie.
    RotCookie = 0;
    if (FAILED(hr)) throw ERot(L"Could not remove graph from running object table!");
}

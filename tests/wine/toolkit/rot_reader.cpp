// Second process of the running object table test: writes the display name of every entry of the
// table, one a line, to the file named by its argument; below an entry of a filter graph, the names
// of the graph's filters, each after two blanks (read through the marshalled graph).
#include <cstdio>
#include <string>

#include "app/toolkit/toolkit_platform.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 3;
    std::wstring out;
    {
        ComPtr<IRunningObjectTable> table;
        ComPtr<IEnumMoniker> monikers;
        ComPtr<IBindCtx> context;
        if (FAILED(GetRunningObjectTable(0, table.ReleaseAndGetAddressOf())) ||
            FAILED(table->EnumRunning(monikers.ReleaseAndGetAddressOf())) ||
            FAILED(CreateBindCtx(0, context.ReleaseAndGetAddressOf())))
            return 4;
        ComPtr<IMoniker> moniker;
        while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
            LPOLESTR name = nullptr;
            if (FAILED(moniker->GetDisplayName(context.Get(), nullptr, &name))) continue;
            std::wstring display = name;
            CoTaskMemFree(name);
            out += display + L"\n";
            if (display.rfind(L"!FilterGraph ", 0) != 0) continue;
            ComPtr<IUnknown> object;
            ComPtr<IFilterGraph> graph;
            ComPtr<IEnumFilters> filters;
            HRESULT hr = table->GetObject(moniker.Get(), object.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr)) hr = object.As(IID_IFilterGraph, &graph);
            if (SUCCEEDED(hr)) hr = graph->EnumFilters(filters.ReleaseAndGetAddressOf());
            if (FAILED(hr)) {
                wchar_t text[48];
                swprintf(text, 48, L"  (graph not readable: 0x%08X)\n", static_cast<unsigned>(hr));
                out += text;
                continue;
            }
            ComPtr<IBaseFilter> filter;
            ULONG fetched = 0;  // a call to another process needs the count's address
            while ((hr = filters->Next(1, filter.ReleaseAndGetAddressOf(), &fetched)) == S_OK) {
                FILTER_INFO info = {};
                if (FAILED(hr = filter->QueryFilterInfo(&info))) break;
                if (info.pGraph) info.pGraph->Release();
                out += std::wstring(L"  ") + info.achName + L"\n";
            }
            if (FAILED(hr)) {
                wchar_t text[48];
                swprintf(text, 48, L"  (filters not readable: 0x%08X)\n", static_cast<unsigned>(hr));
                out += text;
            }
        }
    }
    CoUninitialize();
    FILE* file = _wfopen(argv[1], L"wb");
    if (!file) return 5;
    fwrite(out.data(), sizeof(wchar_t), out.size(), file);
    fclose(file);
    return 0;
}

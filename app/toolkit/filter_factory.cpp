/*
 * Filters are made here along three routes: from a library's own class factory, through COM by
 * class identifier, or by binding a device moniker. EnumerateFilters turns system monikers into
 * TDSFilter descriptors, whose Id later decides which route CreateInstance takes. The free
 * creation functions raise ECreateFilter, whereas CreateInstance returns an empty pointer when COM
 * cannot deliver the filter. Names come from the registry or, for DMOs, from msdmo.dll. The
 * remaining functions work on live filters: their pins, direct connections and property pages.
 */
#include "app/toolkit/filter_factory.h"

#include <algorithm>

#include <dmodshow.h>
#include <dmoreg.h>
#include <vfw.h>
#include <olectl.h>

#include "app/toolkit/debug_log.h"
#include "app/toolkit/fpu_mask.h"
#include "app/winkit/guid_text.h"

namespace {

// Ends with a backslash because the class identifier text is appended directly to form the key of
// one registered filter.
const wchar_t kFilterCategoryInstance[] = L"CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\";

// A key of HKEY_CLASSES_ROOT opened for reading, closed at the end of its scope.
class ClassesKey {
public:
    // A failed open leaves the handle null instead of raising, so callers test Open() before they
    // call ReadString.
    explicit ClassesKey(const std::wstring& path) {
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &m_key) != ERROR_SUCCESS) m_key = nullptr;
    }
    ~ClassesKey() {
        if (m_key) RegCloseKey(m_key);
    }
    // A copy would close the same handle twice.
    ClassesKey(const ClassesKey&) = delete;
    ClassesKey& operator=(const ClassesKey&) = delete;
    bool Open() const { return m_key != nullptr; }
    // A string value ("" for the default value); empty when absent.
    std::wstring ReadString(const wchar_t* name) const {
        DWORD type = 0, bytes = 0;
        // The first query fetches only the type and the size in bytes. A missing value, one of
        // another type and an empty one all give an empty text.
        if (RegQueryValueExW(m_key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ) || bytes == 0)
            return L"";
        // Registry strings need not be stored with a terminator, so one extra character is
        // reserved: 10 bytes give a buffer of 6 characters, and the zero fill ends the text.
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
            ERROR_SUCCESS)
            return L"";
        // Cuts the text at its first null, dropping the stored terminator and the spare character.
        // Environment variables in a REG_EXPAND_SZ value stay unexpanded.
        text.resize(wcsnlen(text.c_str(), text.size()));
        return text;
    }

private:
    HKEY m_key = nullptr;
};

// The colon counts as a separator too, so "C:a.ax" gives "a.ax" just as "C:\dir\a.ax" does. A path
// ending in a separator gives an empty text.
std::wstring FileNamePart(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/:");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Strips control characters such as tabs along with spaces, as everything up to U+0020 counts as
// blank. For an all-blank text both indexes meet and the result is empty.
std::wstring Trimmed(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && text[first] <= L' ') ++first;
    while (last > first && text[last - 1] <= L' ') --last;
    return text.substr(first, last - first);
}

// A BSTR value of a property bag; false when it cannot be read as text.
bool ReadBagString(IPropertyBag* bag, const wchar_t* name, std::wstring& value) {
    VARIANT v;
    // Must come before Read, so that VariantClear finds a valid variant even when the read fails.
    // The text is copied before the clear frees the BSTR; on failure value keeps its old content.
    VariantInit(&v);
    bool ok = SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR && v.bstrVal;
    if (ok) value = v.bstrVal;
    VariantClear(&v);
    return ok;
}

std::wstring UpperCased(const std::wstring& text) {
    if (text.empty()) return text;
    // The first call only measures. The empty text has returned earlier because LCMapStringW
    // rejects a length of zero, and if measuring fails the text comes back unchanged.
    int n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return text;
    std::wstring upper(static_cast<size_t>(n), L'\0');
    LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, text.c_str(), static_cast<int>(text.size()), upper.data(), n);
    return upper;
}

}  // namespace

// Bypasses the registry by asking the library's exported DllGetClassObject for the class factory.
// The messages show only the file name, not the whole path.
ComPtr<IBaseFilter> CreateFilterFromLibrary(const std::wstring& libraryPath, REFCLSID clsid) {
    std::wstring file = FileNamePart(libraryPath);
    // Freed by the system once no object of it is in use (CoFreeUnusedLibraries).
    HINSTANCE library = CoLoadLibrary(const_cast<LPOLESTR>(libraryPath.c_str()), TRUE);
    if (!library) throw ECreateFilter(L"Loading '" + file + L"' failed!");
    using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto getClassObject =
        reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
    if (!getClassObject) throw ECreateFilter(L"Library '" + file + L"' does not contain the requested filter!");
    ComPtr<IClassFactory> factory;
    if (FAILED(getClassObject(clsid, IID_IClassFactory, factory.AsVoidOut())) || !factory)
        throw ECreateFilter(L"Creating class factory failed!");
    ComPtr<IBaseFilter> filter;
    if (FAILED(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.AsVoidOut())) || !filter)
        throw ECreateFilter(L"Creating filter instance failed!");
    return filter;
}

ComPtr<IBaseFilter> CreateFilterByCLSID(REFCLSID clsid) {
    ComPtr<IBaseFilter> filter;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.AsVoidOut())) || !filter)
        throw ECreateFilter(L"Creating filter instance failed!");
    return filter;
}

// Both keys must exist: a class registered with COM but not listed in the filter category gives
// false.
bool IsFilterRegistered(REFCLSID clsid) {
    std::wstring id = GUIDToString(clsid);
    if (!ClassesKey(L"CLSID\\" + id).Open()) return false;
    return ClassesKey(kFilterCategoryInstance + id).Open();
}

std::wstring GetDMOName(REFCLSID clsid) {
    // From the system folder by its full path: never a same-named file beside the program.
    wchar_t system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    // On a short buffer GetSystemDirectoryW returns the size it needs, which is not the length of
    // a written path, so such a result must not be used.
    if (n == 0 || n >= MAX_PATH) return L"";
    HMODULE msdmo = LoadLibraryW((std::wstring(system, n) + L"\\msdmo.dll").c_str());
    if (!msdmo) return L"";
    std::wstring name;
    using DMOGetNameFn = HRESULT(WINAPI*)(REFCLSID, WCHAR*);
    auto getName = reinterpret_cast<DMOGetNameFn>(reinterpret_cast<void*>(GetProcAddress(msdmo, "DMOGetName")));
    WCHAR buffer[80] = {};
    // The name is copied while the library is still loaded. The bound of 80 matches the buffer, so
    // the copy ends there even without a terminator.
    if (getName && getName(clsid, buffer) == S_OK) name.assign(buffer, wcsnlen(buffer, 80));
    FreeLibrary(msdmo);
    return name;
}

// Rests on the name alone: a DMO whose name is empty or cannot be read counts as none.
bool IsDMO(REFCLSID clsid) { return !GetDMOName(clsid).empty(); }

// The three renderers have fixed names; then come the category instance, the COM class and the DMO
// name. The first key that opens decides, so an instance without a FriendlyName gives an empty
// text and the later sources are not asked.
std::wstring GetFilterFriendlyName(REFCLSID clsid) {
    if (IsEqualCLSID(clsid, CLSID_VideoRenderer)) return L"Video Renderer";
    if (IsEqualCLSID(clsid, CLSID_VideoMixingRenderer)) return L"Video Mixing Renderer 7";
    if (IsEqualCLSID(clsid, CLSID_VideoMixingRenderer9)) return L"Video Mixing Renderer 9";
    std::wstring id = GUIDToString(clsid);
    ClassesKey instance(kFilterCategoryInstance + id);
    if (instance.Open()) return instance.ReadString(L"FriendlyName");
    ClassesKey classKey(L"CLSID\\" + id);
    if (classKey.Open()) return classKey.ReadString(nullptr);
    return GetDMOName(clsid);
}

// Names that differ only in case give 0, so a result of 0 does not mean identical names.
int CompareFilterNames(const TDSFilter& a, const TDSFilter& b) {
    int c = UpperCased(a.Name).compare(UpperCased(b.Name));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Appends to the list and then sorts all of it, including entries that were there before. A
// moniker whose name or identifier cannot be read is logged and skipped, and one whose property
// bag cannot be opened is skipped silently.
void EnumerateFilters(IEnumMoniker* monikers, TDSFilterList& list) {
    monikers->Reset();
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK && moniker) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.AsVoidOut())) || !bag) continue;
        std::wstring name;
        if (!ReadBagString(bag.Get(), L"FriendlyName", name)) {
            DebugOut(L"  Could not get filter name.");
            continue;
        }
        LPOLESTR displayName = nullptr;
        if (FAILED(moniker->GetDisplayName(nullptr, nullptr, &displayName)) || !displayName) {
            DebugOut(L"  Could not get device for '" + name + L"'.");
            continue;
        }
        std::wstring display = displayName;
        CoTaskMemFree(displayName);
        // For these devices the whole display name becomes the Id, and its leading "@" later sends
        // CreateInstance down the moniker route. Other monikers are stored by their CLSID.
        if (display.compare(0, 10, L"@device:cm") == 0) {
            list.push_back(TDSFilter::CreateNamed(Trimmed(name), display));
            continue;
        }
        std::wstring clsid;
        if (!ReadBagString(bag.Get(), L"CLSID", clsid)) {
            DebugOut(L"  Could not get CLSID for '" + name + L"'.");
            continue;
        }
        list.push_back(TDSFilter::CreateNamed(Trimmed(name), clsid));
    }
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return CompareFilterNames(*a, *b) < 0; });
    // Running backwards keeps the smaller indexes valid after an erase: with equal entries at 4, 5
    // and 6, it removes 6, then 5, and keeps 4. Unlike the sort, this test is case-sensitive and
    // also needs equal ids.
    for (size_t i = list.size(); i-- > 1;) {
        if (list[i]->Name == list[i - 1]->Name && list[i]->Id == list[i - 1]->Id) list.erase(list.begin() + static_cast<long>(i));
    }
}

TDSFilterList CreateFilterList(IEnumMoniker* monikers) {
    TDSFilterList list;
    EnumerateFilters(monikers, list);
    return list;
}

bool HasConnectedPin(IBaseFilter* filter) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || !pins) return false;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK && pin) {
        ComPtr<IPin> peer;
        // ConnectedTo fails on an unconnected pin, so success alone proves a connection; peer only
        // takes the reference and releases it.
        if (SUCCEEDED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf()))) return true;
    }
    return false;
}

// Tries each output against each input in enumeration order and stops at the first success. The
// inputs are enumerated afresh for every output. Both filters must already be in the graph.
bool ConnectFiltersDirect(IFilterGraph* graph, IBaseFilter* upstream, IBaseFilter* downstream) {
    ComPtr<IEnumPins> outputs;
    if (FAILED(upstream->EnumPins(outputs.ReleaseAndGetAddressOf())) || !outputs) return false;
    ComPtr<IPin> out;
    while (outputs->Next(1, out.ReleaseAndGetAddressOf(), nullptr) == S_OK && out) {
        PIN_DIRECTION direction;
        if (FAILED(out->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) continue;
        ComPtr<IEnumPins> inputs;
        if (FAILED(downstream->EnumPins(inputs.ReleaseAndGetAddressOf())) || !inputs) continue;
        ComPtr<IPin> in;
        while (inputs->Next(1, in.ReleaseAndGetAddressOf(), nullptr) == S_OK && in) {
            if (FAILED(in->QueryDirection(&direction)) || direction != PINDIR_INPUT) continue;
            // ConnectDirect inserts no intermediate filters, and the null media type leaves the
            // format to the two pins.
            if (SUCCEEDED(graph->ConnectDirect(out.Get(), in.Get(), nullptr))) return true;
        }
    }
    return false;
}

bool HasPropertyPages(IBaseFilter* filter) {
    ComPtr<ISpecifyPropertyPages> pages;
    if (SUCCEEDED(filter->QueryInterface(IID_ISpecifyPropertyPages, pages.AsVoidOut())) && pages) return true;
    ComPtr<IAMVfwCompressDialogs> dialogs;
    // The query opens no dialog. It must be compared with S_OK, since S_FALSE means there is none
    // and would still pass SUCCEEDED.
    if (SUCCEEDED(filter->QueryInterface(IID_IAMVfwCompressDialogs, dialogs.AsVoidOut())) && dialogs)
        return dialogs->ShowDialog(VfwCompressDialog_QueryConfig, nullptr) == S_OK;
    return false;
}

bool ShowPropertyPages(IBaseFilter* filter, HWND owner) {
    // Declared before the window guard, so the window is enabled again before the old mask
    // returns.
    FpuExceptionMask mask(_EM_ZERODIVIDE);
    // The frame is modal to the caller's window: while it is open the window takes no input, so
    // nothing the window offers can run nested inside the frame's message loop.
    WindowDisabler disabled(owner);
    ComPtr<ISpecifyPropertyPages> pages;
    if (SUCCEEDED(filter->QueryInterface(IID_ISpecifyPropertyPages, pages.AsVoidOut())) && pages) {
        FILTER_INFO info = {};
        if (FAILED(filter->QueryFilterInfo(&info))) return false;
        // QueryFilterInfo adds a reference to the graph, which would leak if it were not released
        // here.
        if (info.pGraph) info.pGraph->Release();
        CAUUID list = {};
        if (FAILED(pages->GetPages(&list))) return false;
        IUnknown* object = filter;
        OleCreatePropertyFrame(owner, 0, 0, info.achName, 1, &object, list.cElems, list.pElems, 0, 0, nullptr);
        // GetPages hands the page array over to the caller. The result is true whether or not the
        // frame could be shown.
        CoTaskMemFree(list.pElems);
        return true;
    }
    ComPtr<IAMVfwCompressDialogs> dialogs;
    if (SUCCEEDED(filter->QueryInterface(IID_IAMVfwCompressDialogs, dialogs.AsVoidOut())) && dialogs)
        return SUCCEEDED(dialogs->ShowDialog(VfwCompressDialog_Config, owner));
    return false;
}

TDSFilter::TDSFilter(REFCLSID clsid) : Name(GetFilterFriendlyName(clsid)), Id(GUIDToString(clsid)) {}

// The "@" test comes first because a moniker's display name would be malformed as a GUID.
GUID TDSFilter::GetCLSID() const {
    if (!Id.empty() && Id[0] == L'@') return GUID_NULL;
    return StringToGUID(Id);
}

// An Id without a leading "@" is tried as an ordinary COM filter first and then as a DMO inside
// the wrapper. Other ids are parsed into a moniker and bound. A malformed class identifier raises
// from GetCLSID instead of giving an empty result.
ComPtr<IBaseFilter> TDSFilter::CreateInstance() const {
    ComPtr<IBaseFilter> filter;
    if (Id.empty() || Id[0] != L'@') {
        GUID clsid = GetCLSID();
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.AsVoidOut())) &&
            filter)
            return filter;
        // A DMO is no filter of its own: the DMO wrapper filter hosts it.
        ComPtr<IBaseFilter> wrapper;
        if (FAILED(CoCreateInstance(CLSID_DMOWrapperFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    wrapper.AsVoidOut())) ||
            !wrapper)
            return nullptr;
        ComPtr<IDMOWrapperFilter> init;
        // Init tells the wrapper which DMO to host. It fails for an identifier that is no DMO, and
        // the wrapper is then released instead of being returned unusable.
        if (FAILED(wrapper->QueryInterface(IID_IDMOWrapperFilter, init.AsVoidOut())) || !init ||
            FAILED(init->Init(clsid, GUID_NULL)))
            return nullptr;
        return wrapper;
    }
    ComPtr<IBindCtx> context;
    if (FAILED(CreateBindCtx(0, context.ReleaseAndGetAddressOf())) || !context) {
        DebugOut(L"CreateBindCtx failed.");
        return nullptr;
    }
    ComPtr<IMoniker> moniker;
    ULONG eaten = 0;
    if (FAILED(MkParseDisplayName(context.Get(), Id.c_str(), &eaten, moniker.ReleaseAndGetAddressOf())) || !moniker) {
        DebugOut(L"MkParseDisplayName for device '" + Id + L"' failed!");
        return nullptr;
    }
    if (FAILED(moniker->BindToObject(context.Get(), nullptr, IID_IBaseFilter, filter.AsVoidOut())) || !filter) {
        DebugOut(L"BindToObject for device '" + Id + L"' failed!");
        return nullptr;
    }
    return filter;
}

// Making DirectShow filters (from a library file, by class identifier, by device moniker) and
// describing them: registration test, friendly names, sorted filter lists of a category.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/winkit/exception.h"
#include "app/toolkit/toolkit_platform.h"

class EDirectShowFilters : public Exception {
public:
    using Exception::Exception;
};
class ECreateFilter : public EDirectShowFilters {
public:
    using EDirectShowFilters::EDirectShowFilters;
};

// A filter descriptor: its friendly name and either a class identifier in registry form or, when
// the id begins with "@", a device moniker's display name.
class TDSFilter {
public:
    explicit TDSFilter(REFCLSID clsid);  // name from the system
    TDSFilter(std::wstring name, std::wstring id) : Name(std::move(name)), Id(std::move(id)) {}
    static std::unique_ptr<TDSFilter> CreateNamed(std::wstring name, std::wstring id) {
        return std::make_unique<TDSFilter>(std::move(name), std::move(id));
    }
    static std::unique_ptr<TDSFilter> CreateCopy(const TDSFilter& other) {
        return std::make_unique<TDSFilter>(other.Name, other.Id);
    }

    // Empty when the filter cannot be made (the reason goes to the debug log).
    ComPtr<IBaseFilter> CreateInstance() const;
    // GUID_NULL for a moniker id; raises EConvertError for a malformed identifier.
    GUID GetCLSID() const;

    std::wstring Name;
    std::wstring Id;
};

class TDSMediatype {
public:
    TDSMediatype(REFGUID majorType, REFGUID subtype) : MajorType(majorType), Subtype(subtype) {}
    GUID MajorType;
    GUID Subtype;
};

// Lists own their descriptors.
using TDSFilterList = std::vector<std::unique_ptr<TDSFilter>>;
using TDSMediatypeList = std::vector<std::unique_ptr<TDSMediatype>>;

// From the library file without any registration; raises ECreateFilter.
ComPtr<IBaseFilter> CreateFilterFromLibrary(const std::wstring& libraryPath, REFCLSID clsid);
// In-process by class identifier; raises ECreateFilter.
ComPtr<IBaseFilter> CreateFilterByCLSID(REFCLSID clsid);
// Registered as a COM class and in the DirectShow filter category.
bool IsFilterRegistered(REFCLSID clsid);
bool IsDMO(REFCLSID clsid);
std::wstring GetFilterFriendlyName(REFCLSID clsid);
std::wstring GetDMOName(REFCLSID clsid);
// -1, 0 or 1 by the upper-cased names (user locale), compared character code by character code.
int CompareFilterNames(const TDSFilter& a, const TDSFilter& b);
// Every moniker with a name and an id, sorted by name, adjacent duplicates (same name and id) once.
void EnumerateFilters(IEnumMoniker* monikers, TDSFilterList& list);
TDSFilterList CreateFilterList(IEnumMoniker* monikers);
bool HasConnectedPin(IBaseFilter* filter);
// The first output pin of upstream that connects directly to an input pin of downstream.
bool ConnectFiltersDirect(IFilterGraph* graph, IBaseFilter* upstream, IBaseFilter* downstream);
bool HasPropertyPages(IBaseFilter* filter);
// Modal; owner is disabled while the frame or dialog is open.
bool ShowPropertyPages(IBaseFilter* filter, HWND owner);

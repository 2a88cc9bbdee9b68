// The kinds of filters the category graph builder tries, in a fixed order: their names, media
// types, file extensions and flags.
#pragma once

#include <string>
#include <vector>

#include "app/toolkit/filter_factory.h"

inline constexpr int kFilterCategoryCount = 20;
// Used only when an effect filter is put between two pins; not tried when a pin is rendered.
inline constexpr int kVideoProcessorCategory = 17;

struct CategoryMediaType {
    GUID majorType;
    GUID subtype;  // GUID_NULL: any subtype of the major type
};

class TFilterCategory {
public:
    explicit TFilterCategory(int index);

    TDSFilter* GetFilter(int index) const { return Filters.at(static_cast<size_t>(index)).get(); }

    int Kind;
    bool AllowIntermediate;
    bool Enabled;
    TDSFilterList Filters;  // tried in list order
    std::vector<std::wstring> Extensions;  // lower case, with the dot
};

// The category's name (for the log) and its media types in table order.
const wchar_t* CategoryName(int index);
const std::vector<CategoryMediaType>& CategoryMediaTypes(int index);

// An in-memory moniker enumeration for filter list tests: each moniker has an optional property bag
// of strings and an optional display name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/toolkit/toolkit_platform.h"

struct FakeDevice {
    std::optional<std::map<std::wstring, std::wstring>> bag;  // none: BindToStorage fails
    std::optional<std::wstring> displayName;                 // none: GetDisplayName fails
};

// Made with a reference for the caller.
IEnumMoniker* CreateFakeMonikerEnumerator(std::vector<FakeDevice> devices);

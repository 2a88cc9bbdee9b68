// Class identifiers as text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
#pragma once

#include "app/winkit/winkit_platform.h"

#include <string>

std::wstring GUIDToString(const GUID& guid);
// Raises EConvertError for a text of any other form (hexadecimal digits of either case are read).
GUID StringToGUID(const std::wstring& text);
bool TryStringToGUID(const std::wstring& text, GUID& guid);

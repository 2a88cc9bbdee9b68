// Path helper.
#pragma once

#include <string>

// The path without leading and trailing blanks and control characters, ending in one "\".
std::wstring AddBackslash(const std::wstring& path);

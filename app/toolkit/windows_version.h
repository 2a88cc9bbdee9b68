// The Windows version as an ordinal: 0 unknown, 1 Win32s, 2 Windows 95, 3 Windows 98, 4 Windows Me,
// 5 NT 4.0 or older, 6 Windows 2000, 7 XP, 8 version 5.2, 9 Vista, 10 Windows 7, 11 later.
#pragma once

#include <cstdint>

uint8_t WindowsVersionOrdinal(uint32_t platformId, uint32_t major, uint32_t minor);
uint8_t GetWindowsVersion();
// At least that ordinal: 6 Windows 2000 or later, 7 XP or later, 9 Vista or later.
bool IsWindowsVersion(uint8_t ordinal);

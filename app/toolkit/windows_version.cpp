/*
 * Reduces the platform and version numbers that Windows reports to one ordinal, so that callers
 * can compare versions with a single number. A failed query gives 0, which no check for a known
 * version accepts.
 */
#include "app/toolkit/windows_version.h"

#include "app/toolkit/toolkit_platform.h"

uint8_t WindowsVersionOrdinal(uint32_t platformId, uint32_t major, uint32_t minor) {
    switch (platformId) {
    case VER_PLATFORM_WIN32_NT:
        // Covers 6.2 and everything above, such as 10.0. Windows reports 6.2 to programs whose
        // manifest does not name a newer version, and that gives 11 as well.
        if (major > 6 || (major == 6 && minor > 1)) return 11;
        if (major == 6) return minor == 1 ? 10 : 9;
        if (major == 5) {
            if (minor == 0) return 6;
            if (minor == 1) return 7;
            if (minor == 2) return 8;
            return 0;
        }
        return 5;  // major 4 or less
    case VER_PLATFORM_WIN32_WINDOWS:
        if (major == 4 && minor == 0) return 2;
        if (major == 4 && minor == 10) return 3;
        if (major == 4 && minor == 90) return 4;
        return 0;
    case VER_PLATFORM_WIN32s:
        return 1;
    default:
        return 0;
    }
}

uint8_t GetWindowsVersion() {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&info)) return 0;
#pragma GCC diagnostic pop
    return WindowsVersionOrdinal(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

// The mask keeps the low seven bits, which hold all the ordinals up to 11.
bool IsWindowsVersion(uint8_t ordinal) { return (GetWindowsVersion() & 0x7F) >= ordinal; }

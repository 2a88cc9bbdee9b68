/*
 * Reads the fixed version numbers from a file's version resource and formats them as text. The raw
 * pair of 32-bit values is split into four 16-bit parts, which the text shortens when the last
 * ones are zero.
 */
#include "app/toolkit/file_version.h"

#include <vector>

#include "app/toolkit/toolkit_platform.h"

bool GetFileVersion(const std::wstring& fileName, uint32_t& ms, uint32_t& ls) {
    ms = 0;
    ls = 0;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(fileName.c_str(), &handle);
    if (size == 0) return false;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(fileName.c_str(), 0, size, block.data())) return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    // The values are copied out because info points into block, which is freed on return.
    ms = info->dwFileVersionMS;
    ls = info->dwFileVersionLS;
    return true;
}

bool GetFileVersionRecord(const std::wstring& fileName, TFileVersion& version) {
    uint32_t ms = 0, ls = 0;
    bool ok = GetFileVersion(fileName, ms, ls);
    // Each value packs two parts: 0x00010002 gives major 1 and minor 2. After a failed read all
    // four are 0.
    version.Major = HIWORD(ms);
    version.Minor = LOWORD(ms);
    version.Release = HIWORD(ls);
    version.Build = LOWORD(ls);
    return ok;
}

std::wstring VersionToString(const TFileVersion& v) {
    std::wstring text = std::to_wstring(v.Major) + L"." + std::to_wstring(v.Minor);
    if (v.Release > 0 || v.Build > 0) text += L"." + std::to_wstring(v.Release);
    if (v.Build > 0) text += L"." + std::to_wstring(v.Build);
    return text;
}

std::wstring GetApplicationVersion() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    TFileVersion version;
    if (n == 0 || !GetFileVersionRecord(std::wstring(path, n), version)) return L"";
    return VersionToString(version);
}

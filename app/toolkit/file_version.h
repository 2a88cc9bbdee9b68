// File version texts from version resources.
#pragma once

#include <cstdint>
#include <string>

struct TFileVersion {
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Release = 0;
    int32_t Build = 0;
};

// The fixed file version halves; false (and zeros) for a file without version information.
bool GetFileVersion(const std::wstring& fileName, uint32_t& ms, uint32_t& ls);
bool GetFileVersionRecord(const std::wstring& fileName, TFileVersion& version);
// "1.2", "1.2.3", "1.2.0.4", "1.2.3.4".
std::wstring VersionToString(const TFileVersion& version);
// The running program's version text; empty without a version resource.
std::wstring GetApplicationVersion();

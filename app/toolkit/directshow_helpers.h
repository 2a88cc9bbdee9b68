// Media types and FourCC codes.
#pragma once

#include <cstdint>
#include <string>

#include "app/toolkit/toolkit_platform.h"

// Frees the format block and the pUnk of a media type the caller holds by value.
void FreeMediaType(AM_MEDIA_TYPE& mediaType);
// For types handed out by CoTaskMemAlloc (IAMStreamConfig, IEnumMediaTypes): frees the type too.
void DeleteMediaType(AM_MEDIA_TYPE* mediaType);

// A 4-character text as its FourCC (first character in the lowest byte); 0 for any other length.
uint32_t StringToFourCC(const std::wstring& text);
// "RGB" for 0, else the four bytes as characters, lowest first.
std::wstring FourCCToString(uint32_t code);

// Owns an enumerated or queried media type and frees it at the end of its scope.
class MediaTypeHolder {
public:
    MediaTypeHolder() = default;
    explicit MediaTypeHolder(AM_MEDIA_TYPE* type) : m_type(type) {}
    ~MediaTypeHolder() { DeleteMediaType(m_type); }
    MediaTypeHolder(const MediaTypeHolder&) = delete;
    MediaTypeHolder& operator=(const MediaTypeHolder&) = delete;
    AM_MEDIA_TYPE* Get() const { return m_type; }
    AM_MEDIA_TYPE** Out() {
        DeleteMediaType(m_type);
        m_type = nullptr;
        return &m_type;
    }

private:
    AM_MEDIA_TYPE* m_type = nullptr;
};

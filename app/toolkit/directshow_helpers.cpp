/*
 * Releases media types and converts between FourCC codes and text. Freed fields are reset, so
 * freeing the same type again does nothing.
 */
#include "app/toolkit/directshow_helpers.h"

void FreeMediaType(AM_MEDIA_TYPE& mt) {
    if (mt.cbFormat != 0) {
        CoTaskMemFree(mt.pbFormat);
        mt.cbFormat = 0;
        mt.pbFormat = nullptr;
    }
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void DeleteMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt) return;
    FreeMediaType(*mt);
    CoTaskMemFree(mt);
}

uint32_t StringToFourCC(const std::wstring& text) {
    if (text.size() != 4) return 0;
    uint32_t code = 0;
    // Runs from the last character to the first, so the first ends up lowest: "YUY2" gives
    // 0x32595559.
    for (int i = 3; i >= 0; --i) code = code * 256 + (static_cast<uint32_t>(text[static_cast<size_t>(i)]) & 0xFF);
    return code;
}

std::wstring FourCCToString(uint32_t code) {
    if (code == 0) return L"RGB";
    std::wstring text;
    for (int i = 0; i < 4; ++i) text += static_cast<wchar_t>((code >> (8 * i)) & 0xFF);
    return text;
}

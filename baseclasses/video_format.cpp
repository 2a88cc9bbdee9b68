/*
 * Works out the byte size of bitmap images and converts between FourCC codes and the media subtype
 * GUIDs built from them.
 */
#include "baseclasses/video_format.h"

DWORD WINAPI GetBitmapSize(const BITMAPINFOHEADER* pHeader) {
    // Uncompressed formats ignore biSizeImage and are computed: 3 pixels of 24 bits make 72 bits,
    // padded to 12 bytes a row.
    if (pHeader->biCompression != BI_RGB && pHeader->biCompression != BI_BITFIELDS && pHeader->biSizeImage != 0) {
        return pHeader->biSizeImage;
    }
    return DIBSIZE(*pHeader);
}

FOURCCMap::FOURCCMap() {
    InitGUID();
    SetFOURCC(DWORD(0));
}

FOURCCMap::FOURCCMap(DWORD fourcc) {
    InitGUID();
    SetFOURCC(fourcc);
}

FOURCCMap::FOURCCMap(const GUID* pGuid) {
    SetFOURCC(pGuid);
}

void FOURCCMap::SetFOURCC(DWORD fourcc) {
    Data1 = fourcc;
}

void FOURCCMap::SetFOURCC(const GUID* pGuid) {
    *static_cast<GUID*>(this) = *pGuid;
}

void FOURCCMap::InitGUID() {
    Data1 = 0;
    Data2 = 0x0000;
    Data3 = 0x0010;
    const BYTE tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    for (int i = 0; i < 8; ++i) Data4[i] = tail[i];
}

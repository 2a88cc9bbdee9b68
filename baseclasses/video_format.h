// Bitmap size rules, the video header accessor and FourCC subtypes.
#pragma once

#include "baseclasses/dshow_platform.h"

// Bytes of a row of `bits` bits, rounded up to a DWORD.
#ifndef WIDTHBYTES
#define WIDTHBYTES(bits) ((DWORD)((((DWORD)(bits)) + 31) & (~31u)) / 8)
#endif
#define DIBWIDTHBYTES(bi) (DWORD) WIDTHBYTES((DWORD)(bi).biWidth * (DWORD)(bi).biBitCount)
#define _DIBSIZE(bi) (DIBWIDTHBYTES(bi) * (DWORD)(bi).biHeight)
// Image bytes of a BITMAPINFOHEADER; a top-down (negative) height counts by its size.
#define DIBSIZE(bi) ((bi).biHeight < 0 ? (DWORD)(-1) * (_DIBSIZE(bi)) : _DIBSIZE(bi))

// The BITMAPINFOHEADER of a VIDEOINFOHEADER.
#ifndef HEADER
#define HEADER(pVideoInfo) (&(((VIDEOINFOHEADER*)(pVideoInfo))->bmiHeader))
#endif

// Image bytes of a bitmap header: biSizeImage when set for a compressed picture,
// otherwise the DIB size of rows rounded to four bytes.
DWORD WINAPI GetBitmapSize(const BITMAPINFOHEADER* pHeader);

// A media subtype GUID built from a FourCC: {XXXXXXXX-0000-0010-8000-00AA00389B71}.
class FOURCCMap : public GUID {
public:
    FOURCCMap();
    explicit FOURCCMap(DWORD fourcc);
    explicit FOURCCMap(const GUID* pGuid);

    DWORD GetFOURCC() const { return Data1; }
    void SetFOURCC(DWORD fourcc);
    void SetFOURCC(const GUID* pGuid);

private:
    void InitGUID();
};

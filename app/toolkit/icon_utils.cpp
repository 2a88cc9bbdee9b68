/*
 * Works out icon sizes for a screen resolution and makes icons from the bytes of an icon file.
 * LoadIconImage settles on a colour depth and passes it to PickIconImage, which walks the file's
 * directory, keeps the best entry and has Windows build the icon from that entry's bytes. The
 * caller owns the returned icon and must destroy it. The sizing functions are independent of this
 * path, and no state is kept between calls.
 */
#include "app/toolkit/icon_utils.h"

#include <cstdlib>

int ScaleIconSizeAt(int size, int ppi, int& offset) {
    int result = size;
    if (ppi >= 144) {
        switch (size) {
        case 16: result = 24; break;
        case 24: result = 32; break;
        case 32: result = 48; break;
        case 48: result = 64; break;
        default: result = 32; break;
        }
    }
    // Half the difference between the scaled space and the icon. Size 24 at 144 PPI has 36 pixels
    // for a 32 pixel icon, so the offset is 2; below 96 PPI it can be negative.
    offset = (size * ppi / 96 - result) / 2;  // truncates toward zero
    return result;
}

int ScaleIconSize(int size, int& offset) {
    HDC screen = GetDC(nullptr);
    // Without a screen context the size is treated as unscaled, at 96 PPI.
    int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return ScaleIconSizeAt(size, ppi, offset);
}

namespace {

uint32_t ReadLE(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    // Goes from the highest byte down, so the bytes 34 12 (hex) give 0x1234. It checks no bounds;
    // the callers do that first.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

struct IconEntry {
    int width;
    int bitCount;
    uint32_t size;
    uint32_t offset;
};

// A directory entry at index i, or false when it lies outside the file.
bool ReadEntry(const std::vector<uint8_t>& file, size_t i, IconEntry& e) {
    // Entries of 16 bytes follow a 6 byte header, so entry 2 starts at 38.
    size_t at = 6 + 16 * i;
    if (at + 16 > file.size()) return false;
    // The width is stored in one byte, where 0 stands for 256.
    e.width = file[at] == 0 ? 256 : file[at];
    e.bitCount = static_cast<int>(ReadLE(file, at + 6, 2));
    e.size = ReadLE(file, at + 8, 4);
    e.offset = ReadLE(file, at + 12, 4);
    return true;
}

}  // namespace

HICON PickIconImage(const std::vector<uint8_t>& file, int size, int depth) {
    if (file.size() < 6) return nullptr;
    size_t count = ReadLE(file, 4, 2);
    IconEntry best;
    if (count == 0 || !ReadEntry(file, 0, best)) return nullptr;
    for (size_t i = 1; i < count; ++i) {
        IconEntry e;
        // A directory cut short ends the search, and the entries read so far still count.
        if (!ReadEntry(file, i, e)) break;
        int own = std::abs(e.width - size), bestDistance = std::abs(best.width - size);
        bool replace = own < bestDistance;
        // At equal distance the wanted depth wins, then a lower depth over one too deep, then the
        // deeper of two below it. For depth 24, entries of 32, 8 and 24 bits are chosen in turn,
        // and a later 8 bit one does not replace the last.
        if (own == bestDistance) {
            replace = e.bitCount == depth || (best.bitCount > depth && e.bitCount < depth) ||
                      (e.bitCount > best.bitCount && e.bitCount < depth);
        }
        if (replace) best = e;
    }
    // The offset is tested first so that the subtraction cannot wrap; adding offset and size could
    // overflow 32 bits.
    if (best.offset > file.size() || best.size > file.size() - best.offset || best.size == 0) return nullptr;
    return CreateIconFromResourceEx(const_cast<BYTE*>(file.data() + best.offset), best.size, TRUE, 0x30000, size,
                                    size, LR_DEFAULTCOLOR);
}

HICON LoadIconImage(const std::vector<uint8_t>& file, int size) {
    int depth = 32;
    if (HDC dc = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr)) {
        depth = GetDeviceCaps(dc, BITSPIXEL);
        DeleteDC(dc);
    }
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExW(&info)) {
#pragma GCC diagnostic pop
        bool ntAbove50 = info.dwPlatformId == VER_PLATFORM_WIN32_NT &&
                         (info.dwMajorVersion > 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion > 0));
        // From NT 5.1 on, 32 bit images are preferred whatever depth the display reports.
        if (ntAbove50)
            depth = 32;
        else if ((info.dwPlatformId == VER_PLATFORM_WIN32_NT || info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) &&
                 depth > 24)
            depth = 24;  // 9x platform and NT 5.0 or older
    }
    return PickIconImage(file, size, depth);
}

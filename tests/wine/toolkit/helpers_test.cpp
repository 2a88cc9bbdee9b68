// The debug log and the small system helpers of the application.
#include <gtest/gtest.h>

#include <thread>

#include "app/toolkit/backslash.h"
#include "app/toolkit/debug_log.h"
#include "app/toolkit/directshow_helpers.h"
#include "app/toolkit/elevation.h"
#include "app/winkit/exception.h"
#include "app/toolkit/file_version.h"
#include "app/toolkit/icon_utils.h"
#include "app/toolkit/localization.h"
#include "app/toolkit/media_foundation.h"
#include "app/toolkit/windows_version.h"
#include "log_capture.h"

namespace {

TEST(DebugLog, KeepsOnlyTheLastLinesAndNothingWithoutAList) {
    DebugInit(false, 0);
    DebugOut(L"dropped");
    EXPECT_TRUE(DebugKeptLines().empty());

    // The second argument bounds the kept list; with 0, as above, nothing is kept.
    DebugInit(false, 3);
    for (int i = 1; i <= 5; ++i) DebugOut(L"line " + std::to_wstring(i));
    EXPECT_EQ(DebugKeptLines(), (std::vector<std::wstring>{L"line 3", L"line 4", L"line 5"}));
    DebugNewLine();
    // An empty line takes a place in the list like any other.
    EXPECT_EQ(DebugKeptLines().back(), L"");
    EXPECT_TRUE(DebugCheck(true));
    EXPECT_FALSE(DebugCheck(false));
    // The log's settings are global and outlast the test, so the kept list is switched off again.
    DebugInit(false, 0);
}

// The command threads and the user interface write at the same time: every line arrives whole and
// the kept list stays at its bound.
TEST(DebugLog, LinesFromSeveralThreadsStayWhole) {
    DebugInit(false, 50);
    // The capture receives every line, 4 threads times 500, while the kept list stops at 50.
    LogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) DebugOut(L"thread " + std::to_wstring(t) + L" line " + std::to_wstring(i));
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(log.Lines().size(), 2000u);
    EXPECT_EQ(DebugKeptLines().size(), 50u);
    // rfind from position 0 tests for a prefix: a line torn or mixed with another would begin
    // differently.
    for (const std::wstring& line : DebugKeptLines()) EXPECT_EQ(line.rfind(L"thread ", 0), 0u) << Narrow(line);
    DebugInit(false, 0);
}

TEST(FileVersion, TextShapes) {
    // Zeros at the end are dropped down to two numbers, but a zero in third place stays when the
    // fourth number needs it, as in 1.2.0.5.
    struct Case {
        TFileVersion version;
        const wchar_t* text;
    } cases[] = {
        {{1, 2, 0, 0}, L"1.2"}, {{1, 2, 3, 0}, L"1.2.3"}, {{1, 2, 0, 5}, L"1.2.0.5"}, {{1, 2, 3, 4}, L"1.2.3.4"},
    };
    for (const Case& c : cases) EXPECT_EQ(VersionToString(c.version), c.text);
}

TEST(FileVersion, ProgramWithoutVersionResource) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The values start away from 0 to show that the failing call itself clears them.
    uint32_t ms = 7, ls = 7;
    EXPECT_FALSE(GetFileVersion(path, ms, ls));
    EXPECT_EQ(ms, 0u);
    EXPECT_EQ(ls, 0u);
    EXPECT_EQ(GetApplicationVersion(), L"");
}

TEST(FileVersion, ReadsTheFilterLibrarysResource) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring library = std::wstring(path, n);
    // The library is looked for in the test program's own folder and has to carry a version
    // resource.
    library = library.substr(0, library.find_last_of(L"\\/") + 1) + L"Twinloom.dll";
    TFileVersion version;
    ASSERT_TRUE(GetFileVersionRecord(library, version));
    EXPECT_GE(version.Major, 1);
}

TEST(Backslash, TrimsAndEndsInOneBackslash) {
    // Blanks, tabs and line ends go first, then a backslash is added only if none is there. An
    // empty path becomes a lone backslash.
    EXPECT_EQ(AddBackslash(L" C:\\x "), L"C:\\x\\");
    EXPECT_EQ(AddBackslash(L"C:\\x\\"), L"C:\\x\\");
    EXPECT_EQ(AddBackslash(L""), L"\\");
    EXPECT_EQ(AddBackslash(L"\tC:\\x\n"), L"C:\\x\\");
}

// Platform 1 is the Windows 9x line and 2 is NT. Unknown combinations such as 2, 5.3 give 0, while
// NT 10.0 shares ordinal 11 with 6.2. The ordinals order the systems, so other code can compare
// them.
TEST(WindowsVersion, OrdinalTable) {
    struct Case {
        uint32_t platform, major, minor;
        int ordinal;
    } cases[] = {
        {0, 3, 1, 1},  {1, 4, 0, 2},  {1, 4, 10, 3}, {1, 4, 90, 4}, {1, 5, 0, 0},  {2, 4, 0, 5},  {2, 3, 51, 5},
        {2, 5, 0, 6},  {2, 5, 1, 7},  {2, 5, 2, 8},  {2, 5, 3, 0},  {2, 6, 0, 9},  {2, 6, 1, 10}, {2, 6, 2, 11},
        {2, 10, 0, 11}, {3, 6, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowsVersionOrdinal(c.platform, c.major, c.minor), c.ordinal)
            << "platform " << c.platform << " version " << c.major << "." << c.minor;
    }
}

TEST(WindowsVersion, WinePrefixReportsWindows7) {
    // Ordinal 10 is NT 6.1 in the table above. IsWindowsVersion asks for at least the given
    // ordinal: 9 holds, 11 does not.
    EXPECT_EQ(GetWindowsVersion(), 10);
    EXPECT_TRUE(IsWindowsVersion(9));
    EXPECT_FALSE(IsWindowsVersion(11));
    EXPECT_EQ(LocalizedFontName(), L"MS Shell Dlg 2");
    EXPECT_EQ(LocalizeString(1, 2, 3, L"Default text"), L"Default text");
}

TEST(MediaTypes, FourCCBothWays) {
    // The first character lands in the lowest byte: Y is 0x59, U is 0x55 and 2 is 0x32, which
    // reads 0x32595559 from the top down.
    EXPECT_EQ(StringToFourCC(L"YUY2"), 0x32595559u);
    EXPECT_EQ(FourCCToString(0x32595559u), L"YUY2");
    // A text that is not exactly four characters long gives 0, the same value that the other
    // direction shows as RGB.
    EXPECT_EQ(StringToFourCC(L"YUY"), 0u);
    EXPECT_EQ(StringToFourCC(L"YUY2x"), 0u);
    EXPECT_EQ(FourCCToString(0), L"RGB");
}

TEST(MediaTypes, FreeMediaTypeLeavesAnEmptyFormatAlone) {
    AM_MEDIA_TYPE mt = {};
    BYTE notOwned = 0;
    // The address lies on the stack, so handing it to an allocator's free would corrupt memory.
    // The size, not the pointer, decides whether there is a block to free.
    mt.pbFormat = &notOwned;  // cbFormat 0: not a block of the type's own
    FreeMediaType(mt);
    EXPECT_EQ(mt.pbFormat, &notOwned);

    mt.cbFormat = 16;
    // Format blocks of media types belong to the COM task allocator, so the test takes one from
    // there.
    mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(16));
    FreeMediaType(mt);
    // Size and pointer are both cleared, so freeing the same type again finds nothing to release.
    EXPECT_EQ(mt.cbFormat, 0u);
    EXPECT_EQ(mt.pbFormat, nullptr);
    DeleteMediaType(nullptr);
}

TEST(Elevation, WineProcessesAreElevatedSoTheObjectIsMadeInProcess) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    EXPECT_TRUE(IsElevated());
    {
        // Everything that holds a COM reference lives in this block and is gone before
        // CoUninitialize.
        LogCapture log;
        ComPtr<IUnknown> graph = CreateElevatedObject(nullptr, CLSID_FilterGraph, IID_IUnknown);
        EXPECT_TRUE(graph);
        // Comparing the whole list also shows that no other line was logged on the way.
        EXPECT_EQ(log.Lines(), std::vector<std::wstring>{L"Requesting in-process instance..."});
        // A class id registered nowhere, so that creation must fail.
        const CLSID unknown = {0x1d1c0a99, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
        try {
            CreateElevatedObject(nullptr, unknown, IID_IUnknown);
            ADD_FAILURE() << "no error for a class that is not registered";
        } catch (const EOleSysError& e) {
            // The exception carries the original HRESULT, so callers can tell this failure from
            // others.
            EXPECT_EQ(e.ErrorCode(), REGDB_E_CLASSNOTREG);
        }
    }
    CoUninitialize();
}

// (Wine's own enhanced video renderer is never asked: its display control service crashes there.)
TEST(MediaTypes, VideoDisplayControlOnlyFromARendererThatOffersIt) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        ComPtr<IMFVideoDisplayControl> control;
        // Without a renderer the call leaves the pointer empty.
        GetVideoDisplayControl(nullptr, control);
        EXPECT_FALSE(control);
        ComPtr<IBaseFilter> tee;
        ASSERT_EQ(CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, tee.AsVoidOut()), S_OK);
        // The tee is a valid filter but offers no display control, which must also end in an empty
        // pointer.
        GetVideoDisplayControl(tee.Get(), control);
        EXPECT_FALSE(control);
    }
    CoUninitialize();
}

TEST(Icons, ScaledSizeAndOffset) {
    // The size is scaled by ppi / 96 and brought to an icon size; the offset is half of what
    // remains. 32 at 120 ppi scales to 40, stays 32 and gets offset 4. 20 at 144 ppi scales to 30,
    // takes the 32 icon and gets -1.
    struct Case {
        int size, ppi, result, offset;
    } cases[] = {{32, 96, 32, 0}, {32, 144, 48, 0}, {32, 120, 32, 4}, {48, 192, 64, 16}, {20, 144, 32, -1}, {16, 144, 24, 0}};
    for (const Case& c : cases) {
        // Starts at a value no case expects, so that an offset of 0 must really have been written.
        int offset = 99;
        EXPECT_EQ(ScaleIconSizeAt(c.size, c.ppi, offset), c.result) << c.size << " at " << c.ppi;
        EXPECT_EQ(offset, c.offset) << c.size << " at " << c.ppi;
    }
}

// An icon file with images of the given widths and bit counts, each a plain DIB with its masks.
std::vector<uint8_t> MakeIconFile(const std::vector<std::pair<int, int>>& images) {
    // A header of 6 bytes and 16 for each directory entry come first, and the images are appended
    // behind them. With six images the first one starts at byte 102.
    std::vector<uint8_t> file(6 + 16 * images.size());
    // Writes the low bytes of a value in little-endian order, as the icon format stores its
    // numbers.
    auto put = [&file](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(2, 1, 2);
    put(4, static_cast<uint32_t>(images.size()), 2);
    for (size_t i = 0; i < images.size(); ++i) {
        int w = images[i].first, bits = images[i].second;
        int colours = bits <= 8 ? 1 << bits : 0;
        // Rows of both masks are padded to 4 bytes: at 48 pixels the one-bit mask needs 6 bytes
        // and takes 8.
        int xorStride = ((w * bits + 31) / 32) * 4, andStride = ((w + 31) / 32) * 4;
        // A 16-pixel 8-bit image takes 40 + 1024 + (16 + 4) * 16 = 1384 bytes. Palette and pixels
        // stay zero.
        std::vector<uint8_t> dib(40 + 4 * static_cast<size_t>(colours) + static_cast<size_t>((xorStride + andStride) * w));
        auto dput = [&dib](size_t at, uint32_t v, int bytes) {
            for (int k = 0; k < bytes; ++k) dib[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
        };
        dput(0, 40, 4);
        dput(4, static_cast<uint32_t>(w), 4);
        // The height in an icon's DIB header covers the colour rows and the mask rows together,
        // hence twice the width of these square images.
        dput(8, static_cast<uint32_t>(2 * w), 4);
        dput(12, 1, 2);
        dput(14, static_cast<uint32_t>(bits), 2);
        size_t entry = 6 + 16 * i;
        file[entry] = static_cast<uint8_t>(w);
        file[entry + 1] = static_cast<uint8_t>(w);
        put(entry + 4, 1, 2);
        put(entry + 6, static_cast<uint32_t>(bits), 2);
        put(entry + 8, static_cast<uint32_t>(dib.size()), 4);
        // The current file size is the offset at which the image is about to land, so this must be
        // stored before the insert below.
        put(entry + 12, static_cast<uint32_t>(file.size()), 4);
        file.insert(file.end(), dib.begin(), dib.end());
    }
    return file;
}

// Returns the bits per pixel of the icon's colour bitmap, or -1 when the icon can't be queried.
// GetIconInfo hands out new bitmaps that the caller has to delete.
int IconBitCount(HICON icon) {
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info)) return -1;
    BITMAP bm = {};
    GetObjectW(info.hbmColor, sizeof(bm), &bm);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return bm.bmBitsPixel * bm.bmPlanes;
}

TEST(Icons, PicksTheNearestSizeAndTheDepthAsked) {
    std::vector<uint8_t> file = MakeIconFile({{16, 8}, {16, 32}, {32, 8}, {32, 32}, {48, 8}, {48, 32}});
    // The image chosen is told apart by its place in the file: a truncated copy that ends before it
    // makes no icon.
    HICON at24 = PickIconImage(file, 32, 24);
    ASSERT_TRUE(at24);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(at24, &info));
    BITMAP bm = {};
    // The width is read from the mask, which an icon has with or without a colour bitmap.
    GetObjectW(info.hbmMask, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    DestroyIcon(at24);

    // Pin the choice down by removing the other candidates' bytes: with only the 32-pixel 8-bit image
    // intact, depth 24 still makes an icon, depth 32 does not.
    std::vector<uint8_t> only8 = file;
    // Directory entry 3 is the 32-pixel 32-bit image.
    size_t entry32x32 = 6 + 16 * 3;
    // Reads the low three bytes of the stored offset, enough for this small file: 102 + 1384 +
    // 1128 + 2216 = 4830.
    uint32_t offset = only8[entry32x32 + 12] | (only8[entry32x32 + 13] << 8) | (only8[entry32x32 + 14] << 16);
    std::fill(only8.begin() + offset, only8.begin() + offset + 40, 0);  // header of the 32-bit image gone
    HICON picked8 = PickIconImage(only8, 32, 24);
    EXPECT_TRUE(picked8);
    if (picked8) DestroyIcon(picked8);
    // The same damaged file at depth 32 leads to the zeroed header, and no other image is taken in
    // its place.
    HICON picked32 = PickIconImage(only8, 32, 32);
    EXPECT_FALSE(picked32) << "depth 32 should pick the 32-pixel 32-bit image";
    if (picked32) DestroyIcon(picked32);

    // The display of the Wine prefix has 32 bits, and a Windows 7 version counts as 32 too.
    HICON loaded = LoadIconImage(file, 32);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(IconBitCount(loaded), 32);
    DestroyIcon(loaded);

    HICON full32 = PickIconImage(file, 32, 32);
    ASSERT_TRUE(full32);
    EXPECT_EQ(IconBitCount(full32), 32);
    DestroyIcon(full32);
}

TEST(Icons, DirectoryOutsideTheFileMakesNoIcon) {
    std::vector<uint8_t> file = MakeIconFile({{32, 32}});
    // The only entry starts at byte 6 and keeps its offset at byte 18. The two bytes turn 22 into
    // 65535, while the file has 4286 bytes.
    file[6 + 12] = 0xFF;  // image offset far past the end
    file[6 + 13] = 0xFF;
    EXPECT_EQ(PickIconImage(file, 32, 32), nullptr);
    // Ten bytes hold the header, which still promises one image, and only the first four bytes of
    // its entry.
    std::vector<uint8_t> cut(file.begin(), file.begin() + 10);
    EXPECT_EQ(PickIconImage(cut, 32, 32), nullptr);
}

}  // namespace

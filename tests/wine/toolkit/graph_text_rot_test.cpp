// Media-type and time texts of the graph core, and its running object table entry read back from a
// second process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/toolkit/graph.h"

#include <dvdmedia.h>
#include <mmreg.h>
#include <ks.h>
#include <ksmedia.h>

#include "log_capture.h"
#include "test_graph.h"

namespace {

// A media type whose format block the test owns.
struct TypeWithFormat {
    // Its pbFormat points into the vector below, so a copy of the struct would still point at the
    // original's buffer. A temporary lives to the end of its full expression, long enough for a
    // call that takes its mt.
    AM_MEDIA_TYPE mt = {};
    std::vector<BYTE> format;
    template <typename T>
    TypeWithFormat(const GUID& formatType, const T& block, const GUID& subtype = GUID_NULL) {
        // The block is copied byte for byte, so the caller may pass a temporary.
        format.resize(sizeof(T));
        std::memcpy(format.data(), &block, sizeof(T));
        mt.formattype = formatType;
        mt.subtype = subtype;
        mt.cbFormat = sizeof(T);
        mt.pbFormat = format.data();
    }
};

// The height is signed and goes in unchanged, so that a negative one reaches the text.
VIDEOINFOHEADER Vih(DWORD compression, WORD bits, LONG width, LONG height) {
    VIDEOINFOHEADER vih = {};
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biCompression = compression;
    vih.bmiHeader.biBitCount = bits;
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    return vih;
}

// The picture stays at 1920 x 1080 whatever ratio is given, so the texts of two such types differ
// only in their last part.
VIDEOINFOHEADER2 Vih2(DWORD x, DWORD y) {
    VIDEOINFOHEADER2 vih = {};
    vih.bmiHeader.biCompression = MAKEFOURCC('U', 'Y', 'V', 'Y');
    vih.bmiHeader.biBitCount = 16;
    vih.bmiHeader.biWidth = 1920;
    vih.bmiHeader.biHeight = 1080;
    vih.dwPictAspectRatioX = x;
    vih.dwPictAspectRatioY = y;
    return vih;
}

TEST(GraphText, VideoTypes) {
    TGraph graph;
    EXPECT_EQ(graph.GetMediaTypeText(TypeWithFormat(FORMAT_VideoInfo, Vih(MAKEFOURCC('Y', 'U', 'Y', '2'), 16, 640, 480)).mt),
              L"YUY2, 16 bpp, 640 x 480");
    // A negative height marks a top-down bitmap; the text keeps the sign.
    EXPECT_EQ(graph.GetMediaTypeText(TypeWithFormat(FORMAT_VideoInfo, Vih(BI_RGB, 24, 640, -480)).mt),
              L"RGB, 24 bpp, 640 x -480");
    // Ratios are shown reduced: 1440 and 1080 share 360, which gives 4:3, and 202:404 loses its
    // common 101 as well as the 2. The equal pair 103:103 is expected unreduced, and 0:0 must pass
    // without a division by zero.
    struct Aspect {
        DWORD x, y;
        const wchar_t* shown;
    } aspects[] = {{1440, 1080, L"4:3"}, {1920, 1080, L"16:9"}, {720, 576, L"5:4"}, {202, 404, L"1:2"},
                   {0, 0, L"0:0"},       {103, 103, L"103:103"}, {4, 2, L"2:1"}};
    for (const Aspect& a : aspects) {
        EXPECT_EQ(graph.GetMediaTypeText(TypeWithFormat(FORMAT_VideoInfo2, Vih2(a.x, a.y)).mt),
                  std::wstring(L"UYVY, 16 bpp, 1920 x 1080, ") + a.shown)
            << a.x << ":" << a.y;
    }
    // A format block too small for its format type is not read.
    TypeWithFormat cut(FORMAT_VideoInfo, Vih(BI_RGB, 24, 640, 480));
    // Only the stated size shrinks; the whole block is still in the buffer. Code that ignored
    // cbFormat would therefore produce a full text and fail the comparison.
    cut.mt.cbFormat = 8;
    EXPECT_EQ(graph.GetMediaTypeText(cut.mt), L"");
}

TEST(GraphText, AudioTypes) {
    TGraph graph;
    // The fields agree with each other: 2 channels of 16 bits make blocks of 4 bytes, and 48000
    // blocks a second make 192000 bytes.
    WAVEFORMATEX pcm = {WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    EXPECT_EQ(graph.GetMediaTypeText(TypeWithFormat(FORMAT_WaveFormatEx, pcm).mt), L"PCM, 2 ch, 48000 Hz, 16 bits");
    WAVEFORMATEXTENSIBLE ext = {};
    ext.Format = pcm;
    ext.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    // Counts the bytes that follow the plain WAVEFORMATEX: 40 in the extensible structure less 18.
    ext.Format.cbSize = 22;
    // With the extensible tag it is this GUID that says PCM, and the text must come out as for the
    // plain block.
    ext.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    EXPECT_EQ(graph.GetMediaTypeText(TypeWithFormat(FORMAT_WaveFormatEx, ext).mt), L"PCM, 2 ch, 48000 Hz, 16 bits");
    // This tag gets no name in the text and its bit count is 0, so both parts drop out and only
    // channels and rate remain.
    WAVEFORMATEX mp3 = {0x55, 1, 44100, 16000, 1, 0, 0};
    EXPECT_EQ(graph.GetMediaTypeText(TypeWithFormat(FORMAT_WaveFormatEx, mp3).mt), L"1 ch, 44100 Hz");
    // The format block is plain PCM here, so the subtype has to win over it.
    EXPECT_EQ(graph.GetMediaTypeText(TypeWithFormat(FORMAT_WaveFormatEx, pcm, MEDIASUBTYPE_DOLBY_AC3_SPDIF).mt),
              L"AC3 over SPDIF");
    AM_MEDIA_TYPE other = {};
    EXPECT_EQ(graph.GetMediaTypeText(other), L"");
}

TEST(GraphText, TimesAndFourCC) {
    EXPECT_EQ(ReferenceTimeToText(0), L"0:00:00");
    // Reference times count units of 100 ns, 10000000 to the second: this is 3723 s, or 3600 + 120
    // + 3.
    EXPECT_EQ(ReferenceTimeToText(37230000000LL), L"1:02:03");
    // 90000 s. Hours run on past 24 instead of turning into days.
    EXPECT_EQ(ReferenceTimeToText(900000000000LL), L"25:00:00");
    EXPECT_EQ(FourCCToText(0), L"RGB");
    EXPECT_EQ(FourCCToText(MAKEFOURCC('Y', 'U', 'Y', '2')), L"YUY2");
}

// Gives the text of the error that AddToRot throws. When nothing is thrown the graph stays
// registered, and the fixed text can't be mistaken for an error.
std::wstring MessageOfRot(TGraph& graph) {
    try {
        graph.AddToRot();
    } catch (const ERot& e) {
        return e.Message();
    }
    return L"(no error)";
}

std::wstring BesideProgram(const wchar_t* file) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    // The cut falls after the last separator. In a path without one, npos + 1 wraps to 0 and the
    // file name alone is left.
    return p.substr(0, p.find_last_of(L"\\/") + 1) + file;
}

// Runs the reader in a process of its own and returns its lines.
std::vector<std::wstring> ReadRotFromAnotherProcess() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps the files of test programs running at the same time apart.
    std::wstring out = std::wstring(temp) + L"tw_rot_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    // A file left from an earlier run must not pass for this reader's output.
    DeleteFileW(out.c_str());
    // Both paths are quoted because either may contain blanks. CreateProcessW may write into the
    // command line, so it gets the string's own mutable buffer.
    std::wstring command = L"\"" + BesideProgram(L"rot_reader.exe") + L"\" \"" + out + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    // None of the reader's exit codes, so a failed query can't look like success.
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::vector<std::wstring> lines;
    FILE* file = _wfopen(out.c_str(), L"rb");
    if (!file) return lines;
    std::wstring text;
    // The reader writes bare wchar_t units without a byte order mark, so they are read back one by
    // one in binary mode.
    wchar_t c;
    while (fread(&c, sizeof(c), 1, file) == 1) text += c;
    fclose(file);
    DeleteFileW(out.c_str());
    std::wistringstream stream(text);
    for (std::wstring line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(GraphRot, EntryIsReadBackFromASecondProcess) {
    // The reader calls back into this process while the test thread waits for it. In the
    // multithreaded apartment other threads serve those calls; a single-threaded one would need a
    // message loop here.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        // The inner block ends the graph and the filter reference before CoUninitialize.
        TestGraph graph;
        ComPtr<IBaseFilter> tee = graph.AddFilterByCLSID(CLSID_SmartTee);
        graph.AddToRot();
        wchar_t expected[64];
        // Both numbers are cut to 32 bits and padded to eight digits: process id 0x1A4 prints as
        // 000001A4.
        swprintf(expected, 64, L"!FilterGraph %08X pid %08X",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(graph.GraphBuilder.Get())),
                 static_cast<unsigned>(GetCurrentProcessId()));
        std::vector<std::wstring> lines = ReadRotFromAnotherProcess();
        auto at = std::find(lines.begin(), lines.end(), expected);
        ASSERT_NE(at, lines.end()) << "no entry " << Narrow(expected);
        ASSERT_NE(at + 1, lines.end()) << "nothing read through the entry";
        // The reader puts filter names, indented by two blanks, right below their graph's entry,
        // and the tee is the only filter added here.
        EXPECT_EQ(*(at + 1), L"  Smart Tee") << "the graph's filters, read through the entry";

        // The refused second call must leave the first registration in place for the removal that
        // follows.
        EXPECT_EQ(MessageOfRot(graph), L"Graph is already registered in running object table!");
        graph.RemoveFromRot();
        graph.RemoveFromRot();  // a second time does nothing
        lines = ReadRotFromAnotherProcess();
        EXPECT_EQ(std::find(lines.begin(), lines.end(), expected), lines.end());
        graph.AddToRot();  // the teardown takes it out again
        graph.RemoveFilter(tee.Get());
    }
    CoUninitialize();
}

}  // namespace

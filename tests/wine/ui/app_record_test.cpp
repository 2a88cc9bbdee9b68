// Journey 4: recording to AVI with the real Twinloom.exe on the virtual cameras, in developer mode so
// that the graph is read through the running object table: the Record dialog (encoder list, what
// enables Start, the overwrite question), the status text while recording, the chain in the graph,
// Stop back to the preview, the file read by the host's ffprobe, the encoder's values kept, and a
// cancelled choice that returns to the state from before.
#include <gtest/gtest.h>

#include "app/toolkit/toolkit_platform.h"

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "app/ui/command_ids.h"
#include "app/winkit/exception.h"
#include "app_journey.h"
#include "host_ffprobe.h"
#include "shared/tw_registry.h"
#include "support/window_capture.h"
#include "tests/fixtures/recording/recording_fixtures.h"

namespace {

const wchar_t kFormatText[] = L"640 x 480, YUY2 (YUV 4:2:2)";
const wchar_t kEncoderClassText[] = L"{6B3A1C52-0E4D-4C8A-9F27-51D0A3B7E911}";
const LONGLONG kFrameTime25 = 400000;  // 100 ns units

// The value's bytes and type; type REG_NONE when it is absent.
struct RegValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    std::wstring Text() const {
        if (type != REG_SZ || data.size() < sizeof(wchar_t)) return L"<not a text>";
        return std::wstring(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t) - 1);
    }
};

RegValue ReadValue(const wchar_t* name) {
    RegValue value;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, TWRegistryKey, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, nullptr, &size) !=
        ERROR_SUCCESS) {
        value.type = REG_NONE;
        return value;
    }
    value.data.resize(size);
    RegGetValueW(HKEY_CURRENT_USER, TWRegistryKey, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, value.data.data(), &size);
    value.data.resize(size);
    return value;
}

std::string FileText(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The frames captured of a status text "N frames captured, 0 frames dropped"; -1 for any other text.
long CapturedOfStatus(const std::wstring& status) {
    static const std::wregex pattern(L"(\\d+) frames captured, 0 frames dropped");
    std::wsmatch match;
    if (!std::regex_match(status, match, pattern)) return -1;
    return std::stol(match[1].str());
}

int SelectedRow(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED)); }

int RowOf(const AppProcess& app, HWND list, const std::wstring& caption) {
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row)
        if (app.ListCellText(list, row, 0) == caption) return row;
    return -1;
}

// WM_GETTEXT: the window text of another process's control (GetWindowText gives only its caption).
std::wstring Text(HWND window) {
    wchar_t text[1024] = {};
    SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

// The program's graph as the running object table shows it to this process: its filters by name, each
// with its state (-1 when it did not say).
struct GraphSeen {
    bool registered = false;
    std::vector<std::wstring> filters;
    std::vector<int> states;
    bool AllIn(FILTER_STATE state) const {
        for (int each : states)
            if (each != state) return false;
        return registered && !filters.empty();
    }
    bool Has(const std::wstring& name) const { return std::find(filters.begin(), filters.end(), name) != filters.end(); }
    // Filters whose name begins so (the graph numbers further filters of one name).
    int Count(const std::wstring& prefix) const {
        int count = 0;
        for (const auto& filter : filters) count += filter.rfind(prefix, 0) == 0;
        return count;
    }
    std::string List() const {
        static const wchar_t* const names[] = {L"stopped", L"paused", L"running"};
        std::wstring all = registered ? L"" : L"(no entry)";
        for (size_t i = 0; i < filters.size(); ++i)
            all += L"'" + filters[i] + L"' (" + (states[i] < 0 ? L"?" : names[states[i]]) + L") ";
        return NarrowText(all);
    }
};

GraphSeen ReadProgramGraph(DWORD processId) {
    GraphSeen seen;
    const std::vector<RegisteredGraph> graphs = GraphsOfProcess(processId);
    if (graphs.empty()) return seen;
    seen.registered = true;
    seen.filters = graphs[0].filters;
    seen.states = graphs[0].states;
    return seen;
}

BOOL CALLBACK FindUnpainted(HWND window, LPARAM unpainted) {
    if (!IsWindowVisible(window) || !GetUpdateRect(window, nullptr, FALSE)) return TRUE;
    *reinterpret_cast<bool*>(unpainted) = true;
    return FALSE;
}

// A screenshot once neither the window nor any of its visible children waits to be painted.
void Screenshot(HWND window, const wchar_t* name) {
    WaitUntil(
        [&] {
            bool unpainted = GetUpdateRect(window, nullptr, FALSE) != FALSE;
            if (!unpainted) EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
            return !unpainted;
        },
        3000);
    CaptureWindowToPng(window, ScreenshotPath(name));
}

class AppRecord : public AppJourney {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        m_fixturesWereRegistered = RecordingFixturesRegistered();
        ASSERT_EQ(CallRegistrationEntry(BinFolder() + L"TwTestRecording.dll", true), S_OK);
        ASSERT_EQ(ListEncoderStandIn(true), S_OK);
        // Configured for the two virtual cameras at 25 frames a second (a stream that states its frame
        // time), in developer mode: the graph is in the running object table.
        ASSERT_NO_FATAL_FAILURE(SetUpConfiguredProgram(L"twui-record", TwoVirtualCameras()));
        RegSetKeyValueW(HKEY_CURRENT_USER, TWRegistryKey, TWRegFramerate, REG_BINARY, &kFrameTime25, sizeof kFrameTime25);
        PutDword(TWRegDeveloperMode, 1);
    }
    void TearDown() override {
        AppJourney::TearDown();
        ListEncoderStandIn(false);
        if (!m_fixturesWereRegistered) CallRegistrationEntry(BinFolder() + L"TwTestRecording.dll", false);
        CoUninitialize();
    }

    // The recording fixtures serve the system's AVI Mux class.
    static bool RecordingFixturesRegistered() {
        wchar_t server[MAX_PATH] = {};
        DWORD size = sizeof server;
        if (RegGetValueW(HKEY_LOCAL_MACHINE,
                         L"Software\\Classes\\CLSID\\{E2510970-F137-11CE-8B67-00AA00A3F1A6}\\InprocServer32", nullptr,
                         RRF_RT_REG_SZ, nullptr, server, &size) != ERROR_SUCCESS)
            return false;
        return std::wstring(server).find(L"TwTestRecording.dll") != std::wstring::npos;
    }

    // Lists the encoder stand-in among the system's video compressors (or takes it out again), so that
    // the dialog offers it as it offers an installed encoder.
    static HRESULT ListEncoderStandIn(bool listed) {
        ComPtr<IFilterMapper2> mapper;
        HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                      mapper.AsVoidOut());
        if (FAILED(hr)) return hr;
        if (!listed) {
            mapper->UnregisterFilter(&CLSID_VideoCompressorCategory, twrec::kEncoderStandInName,
                                     twrec::kEncoderStandInClass);
            return S_OK;
        }
        const REGPINTYPES video = {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL};
        const REGFILTERPINS2 pins[2] = {{0, 1, 1, &video, 0, nullptr, nullptr},
                                        {REG_PINFLAG_B_OUTPUT, 1, 1, &video, 0, nullptr, nullptr}};
        REGFILTER2 filter = {};
        filter.dwVersion = 2;
        filter.dwMerit = MERIT_DO_NOT_USE;
        filter.cPins2 = 2;
        filter.rgPins2 = pins;
        return mapper->RegisterFilter(twrec::kEncoderStandInClass, twrec::kEncoderStandInName, nullptr,
                                      &CLSID_VideoCompressorCategory, twrec::kEncoderStandInName, &filter);
    }

    std::wstring OutputFile(const wchar_t* name) {
        std::wstring path = m_folder + name;
        DeleteFileW(path.c_str());
        return path;
    }

    // Starts the program and waits for its preview; a box instead of it is a failure with the box's text.
    bool StartWithPreview() {
        return ::StartWithPreview(m_app, m_folder, [](const std::wstring& status) { return status == kFormatText; });
    }

    HWND OpenRecordDialog() {
        m_app.Command(cmdRecord);
        HWND dialog = m_app.WaitForWindow(TW_CLASS_RECORD_FORM, 30000);
        EXPECT_NE(dialog, nullptr) << "no Record dialog";
        if (dialog) {
            EXPECT_EQ(Text(dialog), L"Record");
        }
        return dialog;
    }

    // Waits for the status text of a running recording whose count has risen past a first reading.
    void ExpectFramesRising() {
        long first = -1;
        ASSERT_TRUE(WaitUntil([&] { return (first = CapturedOfStatus(m_app.StatusText())) > 0; }, 30000))
            << "status while recording: " << NarrowText(m_app.StatusText());
        long later = -1;
        EXPECT_TRUE(WaitUntil([&] { return (later = CapturedOfStatus(m_app.StatusText())) > first + 10; }, 30000))
            << "from " << first << " frames the status went to " << NarrowText(m_app.StatusText());
    }

    // Stop ends the recording: the status is the format again and the graph runs without the chain.
    void StopRecording() {
        m_app.Command(cmdStop);
        ASSERT_TRUE(m_app.WaitForStatus(kFormatText, 30000)) << NarrowText(m_app.StatusText());
        GraphSeen graph;
        EXPECT_TRUE(WaitUntil([&] { return (graph = ReadProgramGraph(m_app.Id())).AllIn(State_Running); }))
            << "the preview does not run again: " << graph.List();
        EXPECT_EQ(graph.Count(L"Corvane Media Sample Buffer"), 0) << graph.List();
        EXPECT_TRUE(m_app.ToolButtonEnabled(cmdPlay));
    }

    bool m_fixturesWereRegistered = false;
};

TEST_F(AppRecord, UncompressedRecordingAsksBeforeOverwritingAndWritesTheStereoFrames) {
    const std::wstring avi = OutputFile(L"uncompressed.avi");
    {
        std::ofstream existing(avi.c_str(), std::ios::binary);
        existing << "an older file";
    }
    ASSERT_TRUE(StartWithPreview());
    ASSERT_TRUE(ReadProgramGraph(m_app.Id()).registered) << "developer mode puts the graph in the table";

    HWND dialog = OpenRecordDialog();
    ASSERT_NE(dialog, nullptr);
    HWND list = AppProcess::FindChild(dialog, L"SysListView32");
    HWND edit = AppProcess::FindChild(dialog, L"Edit");
    HWND start = AppProcess::FindChild(dialog, L"Button", L"&Start");
    ASSERT_TRUE(list && edit && start);
    EXPECT_EQ(GetDlgItem(dialog, idRecordEncoderListView), list);
    EXPECT_EQ(GetDlgItem(dialog, idRecordFilenameEdit), edit);
    EXPECT_EQ(GetDlgItem(dialog, idRecordButton), start);
    EXPECT_EQ(GetDlgItem(dialog, idRecordCancelButton), AppProcess::FindChild(dialog, L"Button", L"&Cancel"));
    EXPECT_EQ(m_app.ListCellText(list, 0, 0), L"Uncompressed");
    EXPECT_EQ(m_app.ListCellText(list, 0, 1), L"None");
    const int encoderRow = RowOf(m_app, list, twrec::kEncoderStandInName);
    EXPECT_GT(encoderRow, 0) << "the encoder stand-in is listed behind \"Uncompressed\"";
    if (encoderRow > 0) {
        EXPECT_EQ(m_app.ListCellText(list, encoderRow, 1), L"DirectShow");
    }
    // Nothing stored: no row chosen, no file name, Start disabled until both are there.
    EXPECT_EQ(SelectedRow(list), -1);
    EXPECT_EQ(Text(edit), L"");
    EXPECT_FALSE(IsWindowEnabled(start));
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(avi.c_str()));
    EXPECT_FALSE(IsWindowEnabled(start)) << "a file name without a chosen row";
    ASSERT_TRUE(m_app.SelectListRow(list, 0));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(start) != FALSE; })) << "Start stays disabled";
    Screenshot(dialog, L"record_dialog");

    // The file exists: the question, and No keeps the dialog and the file.
    ASSERT_TRUE(AppProcess::ClickButton(dialog, L"&Start"));
    auto question = m_app.WaitForMessageBox();
    ASSERT_TRUE(question.has_value()) << "no overwrite question";
    EXPECT_EQ(question->caption, L"Twinloom");
    EXPECT_EQ(question->text, L"'" + avi + L"' already exists.\r\rOverwrite the file?");
    EXPECT_TRUE(question->questionIcon);
    EXPECT_EQ(question->owner, dialog);
    ASSERT_TRUE(m_app.Answer(*question, IDNO));
    EXPECT_TRUE(IsWindowVisible(dialog)) << "No keeps the dialog open";
    EXPECT_EQ(FileText(avi), "an older file");
    EXPECT_TRUE(m_app.WaitForStatus(L"0 frames captured")) << "the graph stands while the dialog is up: "
                                                           << NarrowText(m_app.StatusText());
    GraphSeen standing = ReadProgramGraph(m_app.Id());
    EXPECT_TRUE(standing.AllIn(State_Stopped)) << standing.List();
    EXPECT_TRUE(standing.Has(L"Corvane Media Sample Buffer")) << "the first buffer waits for the choice: " << standing.List();

    // Yes overwrites it: the recording runs.
    ASSERT_TRUE(AppProcess::ClickButton(dialog, L"&Start"));
    question = m_app.WaitForMessageBox();
    ASSERT_TRUE(question.has_value()) << "no overwrite question the second time";
    ASSERT_TRUE(m_app.Answer(*question, IDYES));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) << "the dialog stays";
    ExpectFramesRising();
    EXPECT_FALSE(m_app.ToolButtonEnabled(cmdPlay)) << "Play while recording";
    EXPECT_FALSE(m_app.ToolButtonEnabled(cmdPause)) << "Pause while recording";
    EXPECT_TRUE(m_app.ToolButtonEnabled(cmdStop));
    EXPECT_TRUE(m_app.ToolButtonEnabled(cmdRecord));

    // The chain behind the capture output, in the running graph.
    GraphSeen graph;
    EXPECT_TRUE(WaitUntil([&] { return (graph = ReadProgramGraph(m_app.Id())).AllIn(State_Running); }))
        << graph.List();
    EXPECT_EQ(graph.Count(L"Corvane Media Sample Buffer"), 1) << "one buffer without encoder: " << graph.List();
    EXPECT_TRUE(graph.Has(L"AVI Mux")) << graph.List();
    EXPECT_TRUE(graph.Has(L"File writer")) << graph.List();
    Screenshot(m_app.MainWindow(), L"main_window_recording");

    long lastSeen = CapturedOfStatus(m_app.StatusText());
    StopRecording();
    ASSERT_TRUE(m_app.Quit());

    AviProbe probe = ProbeWithHostFfprobe(avi);
    ASSERT_TRUE(probe.ran);
    EXPECT_EQ(probe.errors, "");
    EXPECT_EQ(probe.width, 1280) << "both eyes side by side";
    EXPECT_EQ(probe.height, 480);
    EXPECT_EQ(probe.pixelFormat, "yuyv422");
    EXPECT_GE(probe.framesRead, lastSeen) << "every frame counted before Stop is in the file";
    // The choice and the file name are kept for the next recording.
    EXPECT_EQ(ReadValue(TWRegRecordingFilename).Text(), avi);
    EXPECT_EQ(ReadValue(L"EncoderDevice").Text(), L"");
    EXPECT_EQ(ReadValue(L"EncoderName").Text(), L"Uncompressed");
}

TEST_F(AppRecord, RecordingThroughAnEncoderKeepsItsChoiceAndACancelledChoiceRestoresThePause) {
    const std::wstring avi = OutputFile(L"encoded.avi");
    const std::wstring notWritten = OutputFile(L"cancelled.avi");
    PutText(TWRegRecordingFilename, avi);
    ASSERT_TRUE(StartWithPreview());

    HWND dialog = OpenRecordDialog();
    ASSERT_NE(dialog, nullptr);
    HWND list = AppProcess::FindChild(dialog, L"SysListView32");
    HWND edit = AppProcess::FindChild(dialog, L"Edit");
    HWND start = AppProcess::FindChild(dialog, L"Button", L"&Start");
    ASSERT_TRUE(list && edit && start);
    EXPECT_EQ(Text(edit), avi) << "the last file name";
    const int encoderRow = RowOf(m_app, list, twrec::kEncoderStandInName);
    ASSERT_GT(encoderRow, 0) << "the encoder stand-in is not listed";
    ASSERT_TRUE(m_app.SelectListRow(list, encoderRow));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(start) != FALSE; })) << "Start stays disabled";
    HWND quality = AppProcess::FindChild(dialog, L"msctls_trackbar32");
    EXPECT_TRUE(quality && IsWindowEnabled(quality)) << "the encoder's quality is settable";
    ASSERT_TRUE(AppProcess::ClickButton(dialog, L"&Start"));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) << "the dialog stays";
    ExpectFramesRising();
    GraphSeen graph = ReadProgramGraph(m_app.Id());
    EXPECT_TRUE(graph.Has(twrec::kEncoderStandInName)) << graph.List();
    EXPECT_EQ(graph.Count(L"Corvane Media Sample Buffer"), 2) << "a buffer on each side of the encoder: " << graph.List();
    EXPECT_TRUE(graph.Has(L"AVI Mux") && graph.Has(L"File writer")) << graph.List();
    StopRecording();

    // The encoder's values are stored at Start.
    EXPECT_EQ(ReadValue(L"EncoderDevice").Text(), kEncoderClassText);
    EXPECT_EQ(ReadValue(L"EncoderName").Text(), twrec::kEncoderStandInName);
    RegValue storedQuality = ReadValue(L"EncoderVfWQuality");
    ASSERT_EQ(storedQuality.type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(storedQuality.data.size(), sizeof(double));
    double qualityValue = 0;
    memcpy(&qualityValue, storedQuality.data.data(), sizeof qualityValue);
    EXPECT_DOUBLE_EQ(qualityValue, 0.75) << "the encoder's default quality";
    EXPECT_EQ(ReadValue(L"EncoderDSState").type, static_cast<DWORD>(REG_BINARY)) << "the encoder's own state";

    // Paused, then a recording whose choice is cancelled: no file, and the graph pauses again.
    m_app.Command(cmdPause);
    ASSERT_TRUE(WaitUntil([&] { return (graph = ReadProgramGraph(m_app.Id())).AllIn(State_Paused); }))
        << "not paused: " << graph.List();
    dialog = OpenRecordDialog();
    ASSERT_NE(dialog, nullptr);
    list = AppProcess::FindChild(dialog, L"SysListView32");
    edit = AppProcess::FindChild(dialog, L"Edit");
    EXPECT_EQ(SelectedRow(list), encoderRow) << "the stored encoder is chosen again";
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(notWritten.c_str()));
    ASSERT_TRUE(AppProcess::ClickButton(dialog, L"&Cancel"));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) << "the dialog stays";
    EXPECT_TRUE(m_app.WaitForStatus(kFormatText)) << NarrowText(m_app.StatusText());
    EXPECT_TRUE(WaitUntil([&] { return (graph = ReadProgramGraph(m_app.Id())).AllIn(State_Paused); }))
        << "not paused again: " << graph.List();
    EXPECT_EQ(graph.Count(L"Corvane Media Sample Buffer"), 0) << graph.List();
    EXPECT_FALSE(graph.Has(twrec::kEncoderStandInName)) << "the chosen encoder left with the chain: " << graph.List();
    EXPECT_TRUE(m_app.ToolButtonEnabled(cmdPlay));
    EXPECT_FALSE(FileExists(notWritten));
    ASSERT_TRUE(m_app.Quit());
    EXPECT_EQ(ReadValue(TWRegRecordingFilename).Text(), avi) << "a cancelled choice keeps the last file name";

    AviProbe probe = ProbeWithHostFfprobe(avi);
    ASSERT_TRUE(probe.ran);
    EXPECT_EQ(probe.errors, "");
    EXPECT_EQ(probe.width, 1280);
    EXPECT_EQ(probe.height, 480);
    EXPECT_EQ(probe.codecTag, "Y800") << "encoded by the stand-in";
    EXPECT_GT(probe.framesRead, 10);
}

TEST_F(AppRecord, ASecondRecordCancelledReturnsToTheStateFromBeforeTheFirstAndClosingEndsTheFile) {
    const std::wstring first = OutputFile(L"first.avi");
    const std::wstring second = OutputFile(L"second.avi");
    PutText(L"EncoderDevice", L"");
    PutText(L"EncoderName", L"Uncompressed");
    PutText(TWRegRecordingFilename, first);
    ASSERT_TRUE(StartWithPreview());
    m_app.Command(cmdPause);
    GraphSeen graph;
    ASSERT_TRUE(WaitUntil([&] { return (graph = ReadProgramGraph(m_app.Id())).AllIn(State_Paused); })) << graph.List();

    // The stored choice "Uncompressed" with the last file: Start at once.
    HWND dialog = OpenRecordDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SelectedRow(AppProcess::FindChild(dialog, L"SysListView32")), 0);
    ASSERT_TRUE(WaitUntil([&] { return AppProcess::ClickButton(dialog, L"&Start"); })) << "Start stays disabled";
    ExpectFramesRising();

    // Record during the recording, cancelled: the first recording's file is complete and the graph
    // pauses as it did before the first.
    dialog = OpenRecordDialog();
    ASSERT_NE(dialog, nullptr);
    SendMessageW(AppProcess::FindChild(dialog, L"Edit"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(second.c_str()));
    ASSERT_TRUE(AppProcess::ClickButton(dialog, L"&Cancel"));
    EXPECT_TRUE(m_app.WaitForStatus(kFormatText, 30000)) << NarrowText(m_app.StatusText());
    EXPECT_TRUE(WaitUntil([&] { return (graph = ReadProgramGraph(m_app.Id())).AllIn(State_Paused); }))
        << "not paused again: " << graph.List();
    EXPECT_FALSE(FileExists(second));
    AviProbe probe = ProbeWithHostFfprobe(first);
    EXPECT_EQ(probe.errors, "");
    EXPECT_EQ(probe.width, 1280);
    EXPECT_GT(probe.framesRead, 10);

    // Closing the program while it records ends the file as Stop does.
    m_app.Command(cmdPlay);
    dialog = OpenRecordDialog();
    ASSERT_NE(dialog, nullptr);
    SendMessageW(AppProcess::FindChild(dialog, L"Edit"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(second.c_str()));
    ASSERT_TRUE(WaitUntil([&] { return AppProcess::ClickButton(dialog, L"&Start"); })) << "Start stays disabled";
    ExpectFramesRising();
    ASSERT_TRUE(m_app.Quit(30000));
    EXPECT_EQ(m_app.ExitCode(), 0u);
    probe = ProbeWithHostFfprobe(second);
    EXPECT_EQ(probe.errors, "");
    EXPECT_EQ(probe.width, 1280);
    EXPECT_GT(probe.framesRead, 10);
    EXPECT_EQ(ReadValue(TWRegRecordingFilename).Text(), second);
}

}  // namespace

// The recording dialog over a stopped graph with a virtual camera: the encoder list, what enables
// Start, the overwrite question (and a file that cannot be deleted), failing encoders, the choice
// kept in the registry.
#include "app/ui/recording_form.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "app/ui/application_dialogs.h"
#include "app/winkit/registry.h"
#include "dialogs_environment.h"
#include "shared/tw_registry.h"
#include "support/message_box_watcher.h"
#include "test_devices_client.h"

namespace {

const std::wstring kKey = std::wstring(L"\\") + TWRegistryKey;
const wchar_t* const kEncoderValues[] = {L"EncoderVfWState", L"EncoderDSState", L"EncoderVfWQuality", L"EncoderDevice",
                                         L"EncoderName"};

// Removes the stored encoder choice so that one test's values cannot preselect a row in the next.
// The fixture calls it before and after each test; the Encoder test has no fixture and calls it
// itself.
void DeleteEncoderValues() {
    TRegistry registry;
    if (registry.OpenKey(kKey, true))
        for (const wchar_t* value : kEncoderValues) registry.DeleteValue(value);
}

// Answers this process's message boxes with one button and keeps their texts.
class BoxAnswerer {
public:
    // A second thread is needed because a message box keeps the test thread inside Click until
    // somebody answers it.
    explicit BoxAnswerer(int button) : m_button(button), m_thread([this] { Run(); }) {}
    ~BoxAnswerer() {
        // The thread works on this object, so it has to end before the members go; the join waits
        // for the current pass to finish.
        m_stop = true;
        m_thread.join();
    }
    std::vector<std::wstring> Texts() {
        // The worker may be appending at this moment, so the caller gets a copy made under the
        // lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }

private:
    void Run() {
        while (!m_stop) {
            EnumWindows(
                [](HWND window, LPARAM self) -> BOOL CALLBACK {
                    // A lambda used as a Windows callback cannot capture, so the object travels in
                    // the LPARAM.
                    reinterpret_cast<BoxAnswerer*>(self)->Visit(window);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(this));
            Sleep(10);
        }
    }
    // Runs on the worker thread for each top-level window: it picks out a visible dialog of this
    // process, notes its text, presses the button and waits for the box to go.
    void Visit(HWND window) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        // Longer class names arrive cut to 15 characters, which still cannot equal the six of the
        // dialog class.
        if (pid != GetCurrentProcessId() || !IsWindowVisible(window) || wcscmp(name, L"#32770") != 0) return;
        HWND button = GetDlgItem(window, m_button);
        // A box without the wanted button, such as a plain report while the answer is Yes, is
        // closed with OK.
        if (!button) button = GetDlgItem(window, IDOK);
        if (!button) return;
        wchar_t text[1024] = {};
        GetDlgItemTextW(window, 0xFFFF, text, 1024);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The text is kept before the click: once the box closes, the test thread goes on and
            // may read Texts at once.
            m_texts.push_back(text);
        }
        SendMessageW(button, BM_CLICK, 0, 0);
        // Waits up to 100 times 10 ms for the box to vanish; otherwise the next pass could meet
        // the same box and record its text twice.
        for (int i = 0; i < 100 && IsWindow(window) && IsWindowVisible(window); ++i) Sleep(10);
    }

    int m_button;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::wstring> m_texts;
    // Declared last, because members are built in this order and Run uses the flag, the mutex and
    // the texts as soon as the thread starts.
    std::thread m_thread;
};

std::wstring TempFolder() {
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, path);
    return path;
}

// Gives each test a graph with the virtual camera added but its capture pin unconnected, and a
// file path where no file exists. The graph is not run here.
class RecordDialog : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteEncoderValues();
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.AsVoidOut()),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                                   builder.AsVoidOut()),
                  S_OK);
        ASSERT_EQ(builder->SetFiltergraph(graph.Get()), S_OK);
        const TWizardDevice device = CameraDevice(0);
        ASSERT_TRUE(device.Moniker);
        ASSERT_EQ(device.Moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, camera.AsVoidOut()), S_OK);
        ASSERT_EQ(graph->AddFilter(camera.Get(), L"Camera"), S_OK);
        // TRUE asks for a pin that is not connected yet, and index 0 takes the first match.
        ASSERT_EQ(builder->FindPin(camera.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, TRUE, 0,
                                   capturePin.ReleaseAndGetAddressOf()),
                  S_OK);
        file = TempFolder() + L"tw_record_dialog.avi";
        // DeleteFileW refuses a read-only file, and an interrupted run of the overwrite test can
        // leave one behind.
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(file.c_str());
    }
    void TearDown() override {
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(file.c_str());
        DeleteEncoderValues();
    }
    // Appends an encoder the system list need not contain. The row gets only the raw pointer, so
    // the descriptor goes into the form's Descriptors first, which keep it alive.
    void AddRow(TRecordForm& form, const std::wstring& name, const std::wstring& id) {
        form.Descriptors.push_back(TDSFilter::CreateNamed(name, id));
        form.VideoEncoderListView->AddItem(name, form.Descriptors.back().get(), {EncoderKindText(id)});
    }

    ComPtr<IGraphBuilder> graph;
    ComPtr<ICaptureGraphBuilder2> builder;
    ComPtr<IBaseFilter> camera;
    ComPtr<IPin> capturePin;
    std::wstring file;
};

TEST_F(RecordDialog, ListsUncompressedFirstAndStartWaitsForAnOutputAndAFolder) {
    MessageBoxWatcher boxes;
    TDSEncoder encoder;
    TRecordForm form(encoder, builder.Get(), capturePin.Get());
    form.FillEncoderList();
    form.Show();
    EXPECT_EQ(form.Text(), L"Record");
    ASSERT_GE(form.VideoEncoderListView->Count(), 1);
    EXPECT_EQ(form.VideoEncoderListView->ItemText(0, 0), L"Uncompressed");
    EXPECT_EQ(form.VideoEncoderListView->ItemText(0, 1), L"None");
    for (int i = 1; i < form.VideoEncoderListView->Count(); ++i)
        EXPECT_EQ(form.VideoEncoderListView->ItemText(i, 1), L"Video for Windows")
            << testing::PrintToString(form.VideoEncoderListView->ItemText(i, 0));
    EXPECT_EQ(form.VideoEncoderListView->Selected(), -1) << "no stored choice";
    EXPECT_FALSE(form.RecordButton->Enabled());

    form.FilenameEdit->SetText(file);
    EXPECT_FALSE(form.RecordButton->Enabled()) << "no encoder chosen yet";
    form.VideoEncoderListView->SetSelected(0);
    EXPECT_EQ(form.OutputPin.Get(), capturePin.Get()) << "uncompressed records the capture pin itself";
    EXPECT_TRUE(form.RecordButton->Enabled());
    Screenshot(form.Handle(), L"record_dialog");
    // Each name fails on its folder: the first names none, the second one that does not exist, the
    // third is only blanks.
    for (const wchar_t* name : {L"a.avi", L"C:\\no such folder\\a.avi", L"   "}) {
        form.FilenameEdit->SetText(name);
        EXPECT_FALSE(form.RecordButton->Enabled()) << testing::PrintToString(std::wstring(name));
    }
    // Blanks around a good path do not count against it.
    form.FilenameEdit->SetText(L"  " + file + L"  ");
    EXPECT_TRUE(form.RecordButton->Enabled());

    // The slider counts thousandths of a percent: 75000 / 1000 is shown as 75.0%.
    form.QualityTrackBar->SetPosition(75000);
    EXPECT_EQ(form.QualityLabel->Text(), L"75.0%");
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(RecordDialog, FailingEncodersWarnAndLeaveStartDisabled) {
    MessageBoxWatcher boxes;
    TDSEncoder encoder;
    TRecordForm form(encoder, builder.Get(), capturePin.Get());
    form.FillEncoderList();
    // The two rows fail at different stages: the first filter cannot be loaded, while the second
    // loads but, being a renderer, has no output pin to record from.
    AddRow(form, L"Missing Encoder", L"{5D1C0AFF-7B42-4E1A-9A51-3C2E100000FF}");
    AddRow(form, L"Null Renderer", L"{C1F400A4-3F08-11D3-9F0B-006008039E37}");
    form.Show();
    form.FilenameEdit->SetText(file);
    // Start is enabled by a good choice first, so that the checks below prove a failed choice
    // switches it off.
    form.VideoEncoderListView->SetSelected(0);
    ASSERT_TRUE(form.RecordButton->Enabled());
    const int count = form.VideoEncoderListView->Count();

    // The added rows are the last two: with a count of 3 they are rows 1 and 2.
    form.VideoEncoderListView->SetSelected(count - 2);
    EXPECT_FALSE(form.RecordButton->Enabled()) << "a failed choice after a good one";
    EXPECT_FALSE(form.QualityTrackBar->Enabled());
    EXPECT_FALSE(form.ConfigureButton->Enabled());
    form.VideoEncoderListView->SetSelected(count - 1);
    EXPECT_FALSE(form.RecordButton->Enabled());
    EXPECT_EQ(boxes.Texts(), (std::vector<std::wstring>{L"Missing Encoder failed to load!", L"Video encoder pins not found!"}));
    ComPtr<IPin> connected;
    // ConnectedTo gives S_OK only for a connected pin, so any other result shows the capture pin
    // was left free for the next choice.
    EXPECT_NE(capturePin->ConnectedTo(connected.ReleaseAndGetAddressOf()), S_OK) << "the failed branch is gone";
}

TEST_F(RecordDialog, AnExistingFileIsOverwrittenOnlyOnYesAndOnlyWhenItCanBeDeleted) {
    TDSEncoder encoder;
    TRecordForm form(encoder, builder.Get(), capturePin.Get());
    form.FillEncoderList();
    form.Show();
    form.VideoEncoderListView->SetSelected(0);
    form.FilenameEdit->SetText(file);
    // The handle is closed at once, since a file held open without sharing could not be deleted
    // later.
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const std::wstring question = L"'" + file + L"' already exists.\r\rOverwrite the file?";
    for (int answer : {IDNO, IDCANCEL}) {
        // Lives for one round only: its thread is joined before the next answerer starts, so two
        // never compete for one box with different buttons.
        BoxAnswerer boxes(answer);
        Click(form.RecordButton->Handle());
        EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{question}) << answer;
        EXPECT_EQ(form.ModalResult, mrNone) << answer;
        EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    {
        // A file that cannot be deleted is reported and the dialog stays.
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
        // Yes answers the question, and the report that follows is answered through the fallback
        // to OK, which makes two texts.
        BoxAnswerer boxes(IDYES);
        Click(form.RecordButton->Handle());
        const auto texts = boxes.Texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], question);
        // A search from the back limited to position 0 matches only a prefix, so the rest of the
        // message stays open.
        EXPECT_EQ(texts[1].rfind(L"'" + file + L"' could not be deleted.", 0), 0u) << testing::PrintToString(texts[1]);
        EXPECT_EQ(form.ModalResult, mrNone);
        EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
        // Without this the last round below would meet the read-only file again instead of
        // deleting it.
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    BoxAnswerer boxes(IDYES);
    Click(form.RecordButton->Handle());
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{question});
    EXPECT_EQ(form.ModalResult, mrOk);
    // The dialog deletes the old file itself when Start is accepted, before anything is recorded.
    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << "deleted";
}

TEST_F(RecordDialog, StoredUncompressedIsPreselectedAndStartKeepsTheChoice) {
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(kKey, true));
        registry.WriteString(L"EncoderDevice", L"");
        registry.WriteString(L"EncoderName", L"Uncompressed");
    }
    MessageBoxWatcher boxes;
    bool preselected = false;
    // ExecuteRecordDialog returns only when the dialog closes, so the look at the list and the
    // click on Start happen from a timer inside its modal loop. The result is kept in preselected
    // and checked afterwards.
    InsideModalLoop inside([&] {
        HWND dialog = FindWindowW(L"TRecordForm", L"Record");
        auto* form = static_cast<TRecordForm*>(TWinControl::FromHandle(dialog));
        preselected = form && form->VideoEncoderListView->Selected() == 0;
        if (form) Click(form->RecordButton->Handle());
    });
    // Pin and name are both input and result, so copies go in and the fixture's own values remain
    // for comparison.
    ComPtr<IPin> pin = capturePin;
    std::wstring name = file;
    ASSERT_TRUE(ExecuteRecordDialog(nullptr, builder.Get(), pin, name));
    EXPECT_TRUE(preselected);
    EXPECT_EQ(pin.Get(), capturePin.Get());
    EXPECT_EQ(name, file);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(kKey));
    EXPECT_EQ(registry.ReadString(L"EncoderDevice"), L"");
    EXPECT_EQ(registry.ReadString(L"EncoderName"), L"Uncompressed");
    // Uncompressed recording has no quality or codec state, so Start stores none of these values.
    EXPECT_FALSE(registry.ValueExists(L"EncoderVfWQuality"));
    EXPECT_FALSE(registry.ValueExists(L"EncoderVfWState"));
    EXPECT_FALSE(registry.ValueExists(L"EncoderDSState"));
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(RecordDialog, CancelLeavesPinFileNameAndRegistryAlone) {
    MessageBoxWatcher boxes;
    InsideModalLoop inside([] {
        HWND dialog = FindWindowW(L"TRecordForm", L"Record");
        // The search compares the whole caption, so the ampersand of the access key belongs to it.
        Click(FindWindowExW(dialog, nullptr, L"Button", L"&Cancel"));
    });
    ComPtr<IPin> pin = capturePin;
    std::wstring name = L"C:\\kept.avi";
    EXPECT_FALSE(ExecuteRecordDialog(nullptr, builder.Get(), pin, name));
    EXPECT_EQ(pin.Get(), capturePin.Get());
    EXPECT_EQ(name, L"C:\\kept.avi");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(kKey));
    // SetUp removed this value, so finding it here would mean that Cancel had stored a choice.
    EXPECT_FALSE(registry.ValueExists(L"EncoderName"));
}

TEST(Encoder, ChoiceQualityAndStatesRoundTripThroughTheRegistry) {
    DeleteEncoderValues();
    TDSEncoder saved;
    saved.Filter = TDSFilter::CreateNamed(L"Some Codec", L"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\cvid");
    saved.HasQuality = true;
    // 0.625 is 5/8 and exact in binary, so the loaded value can be compared for equality.
    saved.Quality = 0.625;
    // The two states differ in length and content, so mixing them up on the way would show.
    saved.VfWState = {1, 2, 3};
    saved.DSState = {9, 8, 7, 6, 5};
    saved.Save(kKey);
    TDSEncoder loaded;
    loaded.Load(kKey);
    ASSERT_TRUE(loaded.Filter);
    EXPECT_EQ(loaded.Filter->Name, L"Some Codec");
    EXPECT_EQ(loaded.Filter->Id, saved.Filter->Id);
    EXPECT_TRUE(loaded.HasQuality);
    EXPECT_EQ(loaded.Quality, 0.625);
    EXPECT_EQ(loaded.VfWState, saved.VfWState);
    EXPECT_EQ(loaded.DSState, saved.DSState);
    // The saved id, a device moniker name, counts as Video for Windows; the bare class id below
    // counts as DirectShow.
    EXPECT_EQ(EncoderKindText(loaded.Filter->Id), L"Video for Windows");
    EXPECT_EQ(EncoderKindText(L"{1643E180-90F5-11CE-97D5-00AA0055595A}"), L"DirectShow");
    {
        // A quality that is not an 8-byte number counts as none.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(kKey, true));
        const int four = 4;
        // Replaces the quality saved above with four bytes, while the other values stay as they
        // were.
        registry.WriteBinaryData(L"EncoderVfWQuality", &four, 4);
    }
    TDSEncoder odd;
    odd.Load(kKey);
    EXPECT_FALSE(odd.HasQuality);
    // Nothing to keep: every value goes.
    TDSEncoder empty;
    // Saving an encoder without a choice must delete what the earlier Save left, not merely skip
    // writing; the loop below checks each value name.
    empty.Save(kKey);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(kKey));
    for (const wchar_t* value : kEncoderValues) EXPECT_FALSE(registry.ValueExists(value)) << testing::PrintToString(std::wstring(value));
}

}  // namespace

/*
 * Runs the program's main window: it installs and loads the driver, shows its preview and turns
 * menu, toolbar and key commands into calls on the preview graph. Graph is the central state: null
 * means not loaded, and LoadMenuItemClick and UnloadMenuItemClick create and release it. Once the
 * window is shown, a timer starts the wizard or the first load. Commands that change the state end
 * in UpdateControls, which derives the enabled commands and the status text from the graph and the
 * driver's registration. The registry holds the user's settings and a flag that outlives a run
 * that broke off while loaded.
 */
#include "app/ui/main_form.h"

#include <float.h>
#include <shellapi.h>
#include <uxtheme.h>

#include "app/toolkit/debug_log.h"
#include "app/toolkit/elevation.h"
#include "app/toolkit/file_version.h"
#include "app/toolkit/filter_factory.h"
#include "app/toolkit/fpu_mask.h"
#include "app/toolkit/localization.h"
#include "app/toolkit/rebar_background.h"
#include "app/toolkit/windows_version.h"
#include "app/ui/application_dialogs.h"
#include "app/ui/command_ids.h"
#include "app/ui/toolbar_glyphs.h"
#include "app/ui/twinloom_config.h"
#include "app/winkit/application.h"
#include "app/winkit/exception.h"
#include "app/winkit/registry.h"
#include "shared/tw_guids.h"
#include "shared/tw_registry.h"

namespace {

constexpr const wchar_t* kProductName = L"Twinloom";

std::wstring SettingsKey() { return std::wstring(L"\\") + TWRegistryKey; }

// A BSTR for the length of a call.
class BString {
public:
    // Allocated with an explicit length, so the text need not end at its first null character. The
    // object owns the string; copying is barred because two owners would free it twice.
    explicit BString(const std::wstring& text) : m_text(SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()))) {}
    ~BString() { SysFreeString(m_text); }
    BString(const BString&) = delete;
    BString& operator=(const BString&) = delete;
    BSTR Get() const { return m_text; }

private:
    BSTR m_text;
};

// Tries the elevated object first and then an ordinary one. An exception and an object without the
// wanted interface both lead on to the second attempt; null comes back only when that fails too.
ComPtr<ITwinloomElevated> CreateInstallObject(HWND owner) {
    ComPtr<ITwinloomElevated> helper;
    try {
        ComPtr<IUnknown> object = CreateElevatedObject(owner, CLSID_TwinloomElevated, IID_ITwinloomElevated);
        if (object && SUCCEEDED(object->QueryInterface(IID_ITwinloomElevated, helper.AsVoidOut()))) return helper;
    } catch (...) {
        // Not available elevated: an ordinary object of the class follows.
    }
    ComPtr<IUnknown> object;
    if (SUCCEEDED(CoCreateInstance(CLSID_TwinloomElevated, nullptr, CLSCTX_ALL, IID_IUnknown, object.AsVoidOut())) &&
        SUCCEEDED(object->QueryInterface(IID_ITwinloomElevated, helper.AsVoidOut()))) {
        return helper;
    }
    return nullptr;
}

// CreateGraph is left empty here; the constructor fills in that gap.
TMainForm::Services DefaultServices() {
    TMainForm::Services services;
    services.CreateElevatedHelper = CreateInstallObject;
    services.IsDriverRegistered = [] { return IsFilterRegistered(CLSID_TW); };
    return services;
}

bool ThemesEnabled() { return IsAppThemed() && IsThemeActive(); }

}  // namespace

TMainForm::TMainForm() : TMainForm(DefaultServices()) {}

// A caller may supply some of the services: the empty ones get the standard functions here.
// CreateComponents must run before FormCreate, which already sets menu items, panels and the
// status bar.
TMainForm::TMainForm(Services services) : TForm(nullptr, TW_CLASS_MAIN_FORM), m_services(std::move(services)) {
    if (!m_services.CreateGraph) m_services.CreateGraph = CreateTwinloomPreviewGraph;
    if (!m_services.CreateElevatedHelper) m_services.CreateElevatedHelper = CreateInstallObject;
    if (!m_services.IsDriverRegistered) m_services.IsDriverRegistered = [] { return IsFilterRegistered(CLSID_TW); };
    CreateComponents();
    FormCreate();
}

// The timers stop first so that no tick meets a form being taken apart. An exception that left a
// destructor would end the program, so each step catches its own, and a failed save does not keep
// the graph from being released and its flag cleared.
TMainForm::~TMainForm() {
    // FormDestroy: the settings first, then the graph goes.
    AfterShowTimer.SetEnabled(false);
    StatusTimer.SetEnabled(false);
    try {
        SaveSettings();
    } catch (...) {
        Application().HandleException();
    }
    try {
        UnloadMenuItemClick();
    } catch (...) {
        Application().HandleException();
    }
}

void TMainForm::CreateComponents() {
    Position = poScreenCenter;
    KeyPreview = true;
    OnShow = [this] { FormShow(); };
    OnKeyDown = [this](WORD& key, TShiftState shift) { FormKeyDown(key, shift); };

    Bevel = new TBevel(this);
    Bevel->SetHeight(2);
    Bevel->SetAlign(alTop);
    ToolBarBackground = new TRebarBackground(this);
    ToolBarBackground->SetHeight(Scale(26));
    ToolBarBackground->SetAlign(alTop);
    CreateToolBar();
    StatusBar = new TStatusBar(this);
    StatusBar->SetControlId(idMainStatusBar);
    // The border panel gets its alignment later, in FormCreate, once the theme has decided its
    // bevel and the height of the line above.
    BorderPanel = new TPanel(this, TW_CLASS_BORDER_PANEL);
    BorderPanel->SetBevelInner(bvNone);
    VideoPanel = new TPanel(BorderPanel, TW_CLASS_VIDEO_HOST_PANEL);
    VideoPanel->SetBevelOuter(bvNone);
    VideoPanel->SetBevelInner(bvNone);
    VideoPanel->SetColor(clBlack);
    VideoPanel->OnResize = [this] { VideoPanelResize(); };
    // Not visible on the form: the image just holds the program icon for the About box.
    IconImage = new TImage(this);
    IconImage->SetBounds(0, 0, 32, 32);
    IconImage->Hide();
    IconImage->SetIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(TW_ICON_MAIN)));
    AfterShowTimer.OnTimer = [this] { AfterShowTimerTimer(); };
    StatusTimer.OnTimer = [this] { StatusTimerTimer(); };
    CreateMenus();
}

void TMainForm::CreateToolBar() {
    ToolBar = new TToolBar(ToolBarBackground);
    ToolBar->SetControlId(idMainToolBar);
    ToolBar->SetAlign(alClient);
    m_glyphs = std::make_unique<TImageList>(16, 16);
    // The image list takes a copy of the glyphs, so the bitmap is deleted right after. Without a
    // bitmap the buttons are still created, with an empty image list.
    HBITMAP glyphs = CreateToolBarGlyphs();
    if (glyphs) {
        m_glyphs->AddMasked(glyphs, kToolBarGlyphMask);
        DeleteObject(glyphs);
    }
    ToolBar->SetImages(m_glyphs.get());
    ToolBar->AddButton(cmdPlay, 0, L"Play", [this] { PlayMenuItemClick(); });
    ToolBar->AddButton(cmdPause, 1, L"Pause", [this] { PauseMenuItemClick(); });
    ToolBar->AddButton(cmdStop, 2, L"Stop", [this] { StopMenuItemClick(); });
    ToolBar->AddSeparator();
    ToolBar->AddButton(cmdRewind, 3, L"", [this] { RewindMenuItemClick(); });
    ToolBar->AddButton(cmdFastForward, 4, L"", [this] { FastForwardMenuItemClick(); });
    ToolBar->AddSeparator();
    ToolBar->AddButton(cmdStepBackward, 5, L"", [this] { StepBackwardMenuItemClick(); });
    ToolBar->AddButton(cmdStepForward, 6, L"", [this] { StepForwardMenuItemClick(); });
    ToolBar->AddSeparator();
    ToolBar->AddButton(cmdRecord, 7, L"Record", [this] { RecordMenuItemClick(); });
}

void TMainForm::CreateMenus() {
    // Each command item has its fixed identifier, the one its tool button and outside drivers use.
    MainMenu = new TMainMenu(this);
    // Puts the command number in front of the caption and returns the new item, so that a caller
    // can go on to change it, as the hidden properties item below does.
    auto add = [](TMenuItem* menu, int command, const wchar_t* caption, TShortCut shortCut,
                  std::function<void()> onClick) { return menu->Add(caption, shortCut, std::move(onClick), command); };
    auto separator = [](TMenuItem* menu) { menu->AddSeparator(); };
    TMenuItem* driver = MainMenu->Add(L"&Driver");
    add(driver, cmdInstall, L"&Install", CtrlKey('I'), [this] { InstallMenuItemClick(); });
    add(driver, cmdUninstall, L"&Uninstall", {}, [this] { UninstallMenuItemClick(); });
    separator(driver);
    add(driver, cmdLoad, L"Load", CtrlKey('L'), [this] { LoadMenuItemClick(); });
    add(driver, cmdUnload, L"Unload", CtrlKey('U'), [this] { UnloadMenuItemClick(); });
    separator(driver);
    add(driver, cmdConfigurationWizard, L"Configuration Wizard...", CtrlKey('W'),
        [this] { ConfigurationWizardMenuItemClick(); });
    add(driver, cmdTwinloomProperties, L"Twinloom Properties", PlainKey(VK_F10), [this] { Properties1Click(); })
        ->SetVisible(false);
    separator(driver);
    add(driver, cmdDeviceProperties, L"&Device Properties...", CtrlKey('D'),
        [this] { DevicePropertiesMenuItemClick(); });
    add(driver, cmdFormatProperties, L"Format Properties...", CtrlKey('F'),
        [this] { FormatPropertiesMenuItemClick(); });
    separator(driver);
    add(driver, cmdFilters, L"Filters...", {}, [this] { FiltersMenuItemClick(); });
    separator(driver);
    add(driver, cmdRunAsAdministrator, L"Run as Administrator...", {}, [this] { RunAsAdministratorMenuItemClick(); });
    separator(driver);
    add(driver, cmdExit, L"&Exit", {}, [this] { ExitMenuItemClick(); });

    TMenuItem* control = MainMenu->Add(L"&Control");
    add(control, cmdPlay, L"&Play", CtrlKey('P'), [this] { PlayMenuItemClick(); });
    add(control, cmdPause, L"&Pause", CtrlKey('B'), [this] { PauseMenuItemClick(); });
    add(control, cmdStop, L"&Stop", CtrlKey('S'), [this] { StopMenuItemClick(); });
    separator(control);
    add(control, cmdFastForward, L"Fast Forward", PlainKey(VK_F12), [this] { FastForwardMenuItemClick(); });
    add(control, cmdRewind, L"Rewind", PlainKey(VK_F11), [this] { RewindMenuItemClick(); });
    separator(control);
    add(control, cmdStepForward, L"Step Forward", {}, [this] { StepForwardMenuItemClick(); });
    add(control, cmdStepBackward, L"Step Backward", {}, [this] { StepBackwardMenuItemClick(); });
    separator(control);
    add(control, cmdRecord, L"Record...", {}, [this] { RecordMenuItemClick(); });

    TMenuItem* zoom = MainMenu->Add(L"&Zoom");
    // The argument is the divisor of the video size, not the percentage: 25% is a quarter, so 4.
    add(zoom, cmdZoom25, L"25%", {}, [this] { Zoom(4); });
    add(zoom, cmdZoom50, L"50%", {}, [this] { Zoom(2); });
    add(zoom, cmdZoom100, L"100%", {}, [this] { Zoom(1); });

    TMenuItem* help = MainMenu->Add(L"&Help");
    add(help, cmdReadme, L"&Readme", {}, [this] { ReadmeMenuItemClick(); });
    add(help, cmdHomepage, L"&Homepage", {}, [this] { HomepageMenuItemClick(); });
    separator(help);
    add(help, cmdAbout, L"About...", {}, [this] { AboutMenuItemClick(); });
}

// FormCreate uses the result without a test because CreateMenus has added those commands;
// UpdateControls does test it.
TMenuItem* TMainForm::Item(int command) const { return MainMenu->FindCommand(command); }

void TMainForm::FormCreate() {
    // Masks the invalid-operation and divide-by-zero exceptions on top of those masked already, so
    // such a calculation yields a NaN or an infinity and does not interrupt the program. The inner
    // call with a zero mask only reads the control word, and _MCW_EM keeps rounding and precision
    // as they are.
    _controlfp(_controlfp(0, 0) | _EM_INVALID | _EM_ZERODIVIDE, _MCW_EM);
    SetClientSize(Scale(600), Scale(400));
    Item(cmdAbout)->SetCaption(L"&About Twinloom...");

    FilterLibraryPath = ProgramFolder() + L"Twinloom.dll";
    // The set-up goes on after the message, so the destructor later finds a complete form;
    // wWinMain asks Terminated before it shows the window.
    if (GetFileAttributesW(FilterLibraryPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        ShowMessageBox(nullptr,
                       L"'" + FilterLibraryPath + L"' does not exists. Please reinstall " + kProductName + L"!",
                       MB_OK | MB_ICONERROR);
        // The program ends as soon as its message loop starts.
        Application().Terminate();
    }

    RecordingFilename.clear();
    LoadSettings();
    // Must follow LoadSettings, which reads the mode. Debug output is set up at this point of the
    // start, so switching the mode on later brings it with the next start.
    if (DeveloperMode) {
        DebugInit(true, 0);
        DebugOut(L"Twinloom is running in developer mode.");
        DebugOut(L"Press [Ctrl]+[Alt]+[D] to disable.");
    }

    // With themes both the bevel line and the panel border go; the line also gets height 0 so that
    // it takes no room at the top. The alignment below then fills what is left.
    if (ThemesEnabled()) {
        BorderPanel->SetBevelOuter(bvNone);
        Bevel->Hide();
        Bevel->SetHeight(0);
    } else {
        BorderPanel->SetBevelOuter(bvLowered);
        Bevel->Show();
        Bevel->SetHeight(2);
    }
    BorderPanel->SetAlign(alClient);
    VideoPanel->SetAlign(alClient);

    SetCaption(kProductName);
    Application().Title = kProductName;
    UpdateControls();
    LocalizeForm(*this);
    // Offered only while the process is not elevated, since restarting would gain nothing
    // otherwise.
    Item(cmdRunAsAdministrator)->SetVisible(IsWindowsVersion(9) && !IsElevated());
}

// The result keeps its final separator so that a file name can be appended directly:
// C:\Apps\Twinloom.exe gives C:\Apps\. If the path cannot be read the folder is empty, and the
// appended name becomes a relative path.
std::wstring TMainForm::ProgramFolder() const {
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring folder(path, length);
    size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

// Each value has its own try block, so one mistyped value does not cost the other. The defaults
// must be in place before the call, as the read only replaces them.
void TMainForm::LoadSettings() {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey(SettingsKey(), true)) return;
    // A missing or mistyped value keeps the default: settings never stop the program from starting.
    try {
        if (registry.ValueExists(TWRegDeveloperMode)) DeveloperMode = registry.ReadBool(TWRegDeveloperMode);
    } catch (const ERegistryException&) {
    }
    try {
        if (registry.ValueExists(TWRegRecordingFilename))
            RecordingFilename = registry.ReadString(TWRegRecordingFilename);
    } catch (const ERegistryException&) {
    }
    registry.CloseKey();
}

// Runs from the destructor, which is how a changed developer mode and the last recording name
// reach the next start.
void TMainForm::SaveSettings() {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey(SettingsKey(), true)) return;
    registry.WriteBool(TWRegDeveloperMode, DeveloperMode);
    registry.WriteString(TWRegRecordingFilename, RecordingFilename);
    registry.CloseKey();
}

// The flag spans the whole life of the graph: LoadMenuItemClick sets it before creating one, and
// it is cleared after the graph is released. AfterShowTimerTimer reads it at the next start.
void TMainForm::WriteDriverLoaded(bool loaded) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // Written to disk at once: a run that ends abnormally must leave the flag behind.
    registry.LazyWrite = loaded;
    if (!registry.OpenKey(SettingsKey(), true)) return;
    registry.WriteBool(TWRegDriverLoaded, loaded);
    registry.CloseKey();
}

// The first load waits for a timer message, so the window is shown and the message loop is running
// before the graph is built.
void TMainForm::FormShow() { AfterShowTimer.SetEnabled(true); }

void TMainForm::AfterShowTimerTimer() {
    // Switched off first to make it a single shot: the wizard or a message box below runs its own
    // message loop, in which the timer could fire again.
    AfterShowTimer.SetEnabled(false);
    // The wizard installs and loads by itself when it is confirmed, so nothing is left to do here
    // after it.
    if (!IsTwinloomConfigured()) {
        ConfigurationWizardMenuItemClick();
        return;
    }
    bool driverLoaded = false;
    try {
        // Opened for reading alone: this check must neither create the key nor change the flag.
        TRegistry registry(KEY_READ);
        registry.SetRootKey(HKEY_CURRENT_USER);
        if (registry.OpenKeyReadOnly(SettingsKey()) && registry.ValueExists(TWRegDriverLoaded))
            driverLoaded = registry.ReadBool(TWRegDriverLoaded);
    } catch (...) {
        driverLoaded = false;  // a mistyped flag counts as missing
    }
    // A flag left at 1 tells of a run that ended while loaded: the user loads by hand then.
    if (!driverLoaded && m_services.IsDriverRegistered()) LoadMenuItemClick();
}

void TMainForm::ReleaseGraph() { Graph.reset(); }

// Does no more than refresh the controls when a graph exists. The flag is written before the graph
// is created, so a crash inside the driver leaves it set. After an ordinary exception the graph is
// released, the flag cleared and the controls updated before the exception goes on to the caller.
void TMainForm::LoadMenuItemClick() {
    if (!Graph) {
        WriteDriverLoaded(true);
        try {
            Graph = m_services.CreateGraph();
            Graph->Open(kProductName, false);
            Graph->SetVideoOwner(0, VideoPanel->Handle());
            int width = 0, height = 0;
            Graph->GetVideoSize(width, height);
            // Graph must be set already, because the fitting works through Zoom, which returns at
            // once without one.
            FitToScreen(width, height);
            Graph->Run();
            if (DeveloperMode) Graph->AddToRot();
        } catch (...) {
            ReleaseGraph();
            WriteDriverLoaded(false);
            UpdateControls();
            throw;
        }
    }
    UpdateControls();
}

// dw and dh are what the window needs besides the video. On a 1920 x 1080 screen with dw 20 and dh
// 120, a 1280 x 720 video needs 1300 x 840 and gets full size. A 1920 x 1080 video does not fit,
// but its half needs 980 x 660, so Zoom(2) is taken. For 3840 x 2160 even the half needs 1940 in
// width, so Zoom(4) follows without a further test.
void TMainForm::FitToScreen(int videoWidth, int videoHeight) {
    int dw = Width() - VideoPanel->ClientWidth();
    int dh = Height() - VideoPanel->ClientHeight();
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (screenWidth < dw + videoWidth || screenHeight < dh + videoHeight) {
        if (screenWidth < dw + videoWidth / 2 || screenHeight < dh + videoHeight / 2) {
            Zoom(4);
        } else {
            Zoom(2);
        }
    } else {
        Zoom(1);
    }
}

// Without a graph the flag is left alone. One that a broken-off run left behind therefore survives
// until the user has loaded and unloaded again.
void TMainForm::UnloadMenuItemClick() {
    if (Graph) {
        ReleaseGraph();
        WriteDriverLoaded(false);
    }
    UpdateControls();
}

// The helper is kept after the first success, so later commands reuse it. A failure stores nothing
// and the next command tries again; the message is shown here, so callers just skip their work on
// false.
bool TMainForm::GetElevatedHelper() {
    if (!ElevatedHelper) ElevatedHelper = m_services.CreateElevatedHelper(Handle());
    if (!ElevatedHelper) {
        ShowMessageBox(Handle(), L"Twinloom is not properly installed!", MB_OK | MB_ICONERROR);
    }
    return static_cast<bool>(ElevatedHelper);
}

// The registration is tested before the helper is requested, so an installed driver causes no
// elevation request.
void TMainForm::InstallMenuItemClick() {
    if (!m_services.IsDriverRegistered() && GetElevatedHelper()) {
        BString path(FilterLibraryPath);
        HRESULT result = ElevatedHelper->InstallDriver(path.Get());
        // A success code alone is not enough: the registration is read back, and the message also
        // appears when the driver is still missing.
        if (FAILED(result) || !m_services.IsDriverRegistered()) {
            ShowMessageBox(Handle(), L"Installing Twinloom driver failed!", MB_OK | MB_ICONERROR);
        }
    }
    UpdateControls();
}

void TMainForm::UninstallMenuItemClick() {
    if (GetElevatedHelper()) {
        BString path(FilterLibraryPath);
        HRESULT result = ElevatedHelper->UninstallDriver(path.Get());
        // The mirror of the install check: a driver that is still registered counts as a failure
        // even after a success code.
        if (FAILED(result) || m_services.IsDriverRegistered()) {
            ShowMessageBox(Handle(), L"Uninstalling Twinloom driver failed!", MB_OK | MB_ICONERROR);
        }
    }
    UpdateControls();
}

void TMainForm::ConfigurationWizardMenuItemClick() {
    TTwinloomConfig config;
    if (ExecuteConfigWizard(config)) {
        // The order matters. A loaded graph would make the final LoadMenuItemClick do nothing, so
        // it is unloaded first, and the settings are saved before the load so that the new graph
        // starts with them. A cancelled wizard changes nothing.
        UnloadMenuItemClick();
        InstallMenuItemClick();
        config.Save(true);
        LoadMenuItemClick();
    }
}

void TMainForm::Properties1Click() {
    if (PropertiesForm) PropertiesForm->Show();
}

void TMainForm::RunAsAdministratorMenuItemClick() {
    if (GetElevatedHelper()) {
        // The graph and its flag are cleared before the new process starts; otherwise that one
        // could find the flag set and not load by itself. If the restart fails, this process stays
        // open with the driver unloaded.
        UnloadMenuItemClick();
        if (SUCCEEDED(ElevatedHelper->RestartElevated())) Application().Terminate();
    }
}

void TMainForm::ExitMenuItemClick() { Close(); }

// This and the following commands test the graph themselves and do not rely on disabled controls,
// as a command can also arrive from outside the menu and toolbar.
void TMainForm::PlayMenuItemClick() {
    if (Graph) Graph->Run();
}

void TMainForm::PauseMenuItemClick() {
    if (Graph) Graph->Pause();
}

// During a recording the command ends the recording and does not call Stop; a second use then
// stops the graph. The controls are updated because playback commands are disabled while
// recording.
void TMainForm::StopMenuItemClick() {
    if (!Graph) return;
    if (Graph->Recording()) {
        Graph->StopRecording();
        UpdateControls();
    } else {
        Graph->Stop();
    }
}

void TMainForm::FastForwardMenuItemClick() {
    if (Graph) Graph->FastForward(8.0);
}

void TMainForm::RewindMenuItemClick() {
    if (Graph) Graph->Rewind(8.0);
}

void TMainForm::StepForwardMenuItemClick() {
    if (Graph) Graph->StepForward();
}

void TMainForm::StepBackwardMenuItemClick() {
    if (Graph) Graph->StepBackward();
}

void TMainForm::RecordMenuItemClick() {
    if (!Graph) return;
    // Set before StartRecording so that the graph can ask for the encoder and file name. The
    // callback holds this form's pointer, so the graph must not outlive the form; the destructor
    // releases it.
    Graph->SetOnChooseEncoder([this](ICaptureGraphBuilder2* builder, ComPtr<IPin>& pin, std::wstring& fileName) {
        return ChooseEncoder(builder, pin, fileName);
    });
    try {
        Graph->StartRecording();
    } catch (...) {
        // A recording that failed to start leaves no control set for one that runs.
        UpdateControls();
        throw;
    }
    UpdateControls();
}

// RecordingFilename goes to the dialog by reference, so it offers the last name and keeps the new
// one, which SaveSettings stores later. On false the graph's fileName is left as it was.
bool TMainForm::ChooseEncoder(ICaptureGraphBuilder2* builder, ComPtr<IPin>& pin, std::wstring& fileName) {
    if (!ExecuteRecordDialog(Handle(), builder, pin, RecordingFilename)) return false;
    fileName = RecordingFilename;
    return true;
}

// The client area changes by the difference between wanted and present video size. With a client
// of 600 x 400, a panel of 596 x 340 and a 640 x 480 video at divisor 1, it becomes 644 x 540. At
// divisor 4 the same video is shown at 160 x 120.
void TMainForm::Zoom(int divisor) {
    if (!Graph) return;
    int width = 0, height = 0;
    Graph->GetVideoSize(width, height);
    width /= divisor;
    height /= divisor;
    SetClientSize(ClientWidth() + width - VideoPanel->ClientWidth(), ClientHeight() + height - VideoPanel->ClientHeight());
    // Called directly because a window that already has this size may send no resize event, yet
    // the video must still be placed.
    VideoPanelResize();
}

void TMainForm::VideoPanelResize() {
    // The panel is also resized while the form is being built and while nothing is loaded, hence
    // the test for a graph.
    if (Graph) Graph->SetVideoPosition(0, 0, 0, VideoPanel->Width(), VideoPanel->Height());
}

void TMainForm::DevicePropertiesMenuItemClick() {
    if (!Graph) return;
    // The frame is modal for the whole program: nothing may unload the graph under it.
    WindowDisabler disabled(Handle());
    Graph->ShowDeviceProperties(Handle());
}

void TMainForm::FormatPropertiesMenuItemClick() {
    if (!Graph) return;
    {
        // The inner block ends the disabler's life before the video is placed again, which is
        // needed because the new format may have another size.
        WindowDisabler disabled(Handle());
        Graph->ShowFormatProperties(Handle());
    }
    VideoPanelResize();
}

void TMainForm::FiltersMenuItemClick() {
    if (Graph && Graph->Core()) ShowFilterList(*Graph->Core());
}

void TMainForm::AboutMenuItemClick() {
    ShowAboutBox(L"About Twinloom", kProductName, L"Version " + GetApplicationVersion(), IconImage->Icon(),
                 kTwinloomWebSite, kTwinloomNotice);
}

void TMainForm::ReadmeMenuItemClick() {
    std::wstring readme = ProgramFolder() + L"Readme.txt";
    ShellExecuteW(Handle(), L"open", readme.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TMainForm::HomepageMenuItemClick() {
    ShellExecuteW(Handle(), L"open", kTwinloomWebSite, nullptr, nullptr, SW_SHOWNORMAL);
}

// Works through KeyPreview, whichever control has the focus. Both modifiers are required, since
// Ctrl+D alone is the shortcut for the device properties. Setting key to 0 marks the key as
// handled.
void TMainForm::FormKeyDown(WORD& key, TShiftState shift) {
    if (key != 'D' || !(shift & ssCtrl) || !(shift & ssAlt)) return;
    key = 0;
    if (DeveloperMode) {
        ShowMessageBox(Handle(),
                       L"Developer mode has been disabled. You must restart Twinloom so that this change takes "
                       L"affect.",
                       MB_OK | MB_ICONINFORMATION);
        DeveloperMode = false;
    } else {
        int answer = ShowMessageBox(
            Handle(),
            L"Do you really want to enable developer mode?\r\rDeveloper mode allows to view debug messages and "
            L"allows graph remote control. However, debug versions of the DirectShow filters may be used, so "
            L"performance could be degraded. You must restart Twinloom so that this change takes affect.",
            MB_YESNOCANCEL | MB_ICONQUESTION);
        // No and Cancel both leave the mode off. The new value is written to the registry when the
        // form is destroyed.
        if (answer == IDYES) DeveloperMode = true;
    }
}

// Works everything out afresh from three facts: loaded, recording and registered. Call it after a
// change to one of them. While a recording runs the format text is not written, because the status
// bar then belongs to StatusTimerTimer.
void TMainForm::UpdateControls() {
    const bool loaded = static_cast<bool>(Graph);
    const bool recording = loaded && Graph->Recording();
    const bool registered = m_services.IsDriverRegistered();

    if (loaded && !recording) {
        StatusBar->SetSimpleText(Graph->GetFormatText());
    } else if (!loaded) {
        StatusBar->SetSimpleText(L"Driver not loaded");
    }
    // Comes last so that it wins over the texts above: a missing driver is the more basic reason
    // why nothing is loaded.
    if (!registered) StatusBar->SetSimpleText(L"Driver not installed");

    // A menu item and its tool button share one command number, so a single call sets both. Each
    // is tested for null because many commands, such as the zoom steps, have no button.
    auto enable = [this](int command, bool enabled) {
        if (TMenuItem* item = Item(command)) item->SetEnabled(enabled);
        if (TToolButton* button = ToolBar->FindButton(command)) button->SetEnabled(enabled);
    };
    enable(cmdInstall, !registered);
    enable(cmdUninstall, registered && !loaded);
    enable(cmdLoad, registered && !loaded);
    for (int command : {cmdUnload, cmdDeviceProperties, cmdFormatProperties, cmdFilters, cmdRecord, cmdZoom25,
                        cmdZoom50, cmdZoom100}) {
        enable(command, loaded);
    }
    enable(cmdPlay, loaded && !recording);
    enable(cmdPause, loaded && !recording);
    // Testing loaded first keeps Graph from being used when it is null, here and in the lines
    // below. Stop stays available during a recording because it is the command that ends it.
    enable(cmdStop, loaded && (Graph->CanStop() || recording));
    enable(cmdFastForward, loaded && Graph->CanFastForward() && !recording);
    enable(cmdRewind, loaded && Graph->CanRewind() && !recording);
    enable(cmdStepForward, loaded && Graph->CanStepForward() && !recording);
    enable(cmdStepBackward, loaded && Graph->CanStepBackward() && !recording);
}

void TMainForm::StatusTimerTimer() {
    if (!Graph || !Graph->Recording()) return;
    TPreviewStatistics statistics;
    Graph->GetStatistics(statistics);
    std::wstring text = std::to_wstring(statistics.Captured) + L" frames captured";
    // A negative count means that dropped frames are not known, and the text then ends after the
    // captured ones. With 250 captured, 3 dropped and DiskTooSlow set, it reads "250 frames
    // captured, 3 frames dropped (disk too slow)".
    if (statistics.Dropped >= 0) {
        text += L", " + std::to_wstring(statistics.Dropped) + L" frames dropped";
        // If both causes are reported, just the disk is named.
        if (statistics.DiskTooSlow) {
            text += L" (disk too slow)";
        } else if (statistics.EncoderTooSlow) {
            text += L" (encoder too slow)";
        }
    }
    StatusBar->SetSimpleText(text);
}

// wWinMain creates this form with the main form as its owner and stores the pointer there;
// Properties1Click shows it through that pointer and does nothing while it is null.
TPropertiesForm::TPropertiesForm(TForm* owner) : TForm(owner, TW_CLASS_PROPERTIES_FORM) {
    SetCaption(L"Twinloom Properties");
    SetBorderStyle(bsDialog);
    SetClientSize(Scale(360), Scale(300));
    Position = poScreenCenter;
    TabSet = new TTabSet(this);
    TabSet->SetAlign(alTop);
    TabSet->SetHeight(Scale(24));
    TabSet->AddTab(L"Quality");
    TabSet->AddTab(L"Camera Properties");
    TabSet->AddTab(L"Device Properties");
}

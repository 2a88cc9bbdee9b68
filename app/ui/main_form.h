// The control application's main window: installs and uninstalls the capture filter library through
// the elevated install object, loads it into the live preview, drives the preview and a tape
// transport, records, and opens the wizard, the property pages, the filter list and the About box.
//
// Everything runs on the user interface's thread. "DriverLoaded" in the settings key is 1 exactly
// while this program has a graph loaded, so a 1 at start-up tells of a run that ended while loaded.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/toolkit/toolkit_platform.h"
#include "app/ui/preview_graph.h"
#include "app/winkit/common_controls.h"
#include "app/winkit/containers.h"
#include "app/winkit/controls.h"
#include "app/winkit/form.h"
#include "app/winkit/menu.h"
#include "app/winkit/timer.h"
#include "shared/tw_elevated.h"

class TRebarBackground;
class TPropertiesForm;

// The maker's web site (Homepage and the About box) and its notice line. The About box shows the
// address level with its Close button in a fixed width, so it is kept short enough to stand beside
// it; the box adds its own rights line below the notice.
inline constexpr const wchar_t* kTwinloomWebSite = L"https://corvane.example/twinloom";
inline constexpr const wchar_t* kTwinloomNotice = L"Copyright (C) Corvane.";

class TMainForm : public TForm {
public:
    // What the window builds its graphs and its install object with (tests give their own).
    struct Services {
        std::function<std::unique_ptr<TPreviewGraph>()> CreateGraph = CreateTwinloomPreviewGraph;
        // The elevated install object, or null when it cannot be made.
        std::function<ComPtr<ITwinloomElevated>(HWND owner)> CreateElevatedHelper;
        // Whether the capture filter library is registered.
        std::function<bool()> IsDriverRegistered;
    };

    TMainForm();
    explicit TMainForm(Services services);
    ~TMainForm() override;

    // Components.
    TBevel* Bevel;
    TRebarBackground* ToolBarBackground;
    TToolBar* ToolBar;
    TStatusBar* StatusBar;
    TPanel* BorderPanel;
    TPanel* VideoPanel;
    TImage* IconImage;
    TTimer AfterShowTimer{1, false};
    TTimer StatusTimer{500, true};
    TMainMenu* MainMenu;

    // Fields.
    std::wstring FilterLibraryPath;
    std::wstring RecordingFilename;
    std::unique_ptr<TPreviewGraph> Graph;
    bool DeveloperMode = false;
    ComPtr<ITwinloomElevated> ElevatedHelper;
    // Made at start-up beside the main window; shown by the hidden "Twinloom Properties" item.
    TPropertiesForm* PropertiesForm = nullptr;

    void LoadSettings();
    void SaveSettings();
    void UpdateControls();
    bool GetElevatedHelper();

    // Event handlers.
    void FormShow();
    void FormKeyDown(WORD& key, TShiftState shift);
    void AfterShowTimerTimer();
    void StatusTimerTimer();
    void VideoPanelResize();
    void InstallMenuItemClick();
    void UninstallMenuItemClick();
    void LoadMenuItemClick();
    void UnloadMenuItemClick();
    void ConfigurationWizardMenuItemClick();
    void Properties1Click();
    void DevicePropertiesMenuItemClick();
    void FormatPropertiesMenuItemClick();
    void FiltersMenuItemClick();
    void RunAsAdministratorMenuItemClick();
    void ExitMenuItemClick();
    void PlayMenuItemClick();
    void PauseMenuItemClick();
    void StopMenuItemClick();
    void FastForwardMenuItemClick();
    void RewindMenuItemClick();
    void StepForwardMenuItemClick();
    void StepBackwardMenuItemClick();
    void RecordMenuItemClick();
    void Zoom(int divisor);
    void ReadmeMenuItemClick();
    void HomepageMenuItemClick();
    void AboutMenuItemClick();

    // The recording dialog's chooser for a starting recording.
    bool ChooseEncoder(ICaptureGraphBuilder2* builder, ComPtr<IPin>& pin, std::wstring& fileName);

    TMenuItem* Item(int command) const;

private:
    void FormCreate();
    void CreateComponents();
    void CreateMenus();
    void CreateToolBar();
    void WriteDriverLoaded(bool loaded);
    void ReleaseGraph();
    void FitToScreen(int videoWidth, int videoHeight);
    std::wstring ProgramFolder() const;

    Services m_services;
    std::unique_ptr<TImageList> m_glyphs;
};

// The form that only shows the tabs of the filter's properties (the hidden "Twinloom Properties" item).
class TPropertiesForm : public TForm {
public:
    explicit TPropertiesForm(TForm* owner);
    TTabSet* TabSet;
};

// Window classes, command identifiers and control identifiers of the control application, in one
// place so that the program's own code and the programs that drive it from outside agree on them.
// It includes nothing: the test drivers include it as well.
#pragma once

// Window classes of the forms and the program's own controls.
#define TW_CLASS_MAIN_FORM L"TMainForm"
#define TW_CLASS_PROPERTIES_FORM L"TPropertiesForm"
#define TW_CLASS_CONFIG_WIZARD_FORM L"TConfigWizardForm"
#define TW_CLASS_TEST_DEVICE_FORM L"TTestDeviceForm"
#define TW_CLASS_RECORD_FORM L"TRecordForm"
#define TW_CLASS_FILTER_LIST_FORM L"TFilterListForm"
#define TW_CLASS_ABOUT_FORM L"TAboutForm"
// The host of one video window that the live graph places into the main window's panel.
#define TW_CLASS_VIDEO_PANEL L"TVideoPanel"
#define TW_CLASS_BORDER_PANEL L"TBorderPanel"
// The main window's black panel that holds the graph's video panel. A class of its own: two classes of
// one name in the program make the second one's windows go through the first one's procedure.
#define TW_CLASS_VIDEO_HOST_PANEL L"TVideoHostPanel"

// Menu commands of the main window (WM_COMMAND identifiers); the tool buttons use the same ones.
enum TwCommand {
    cmdInstall = 0x100,
    cmdUninstall,
    cmdLoad,
    cmdUnload,
    cmdConfigurationWizard,
    cmdTwinloomProperties,
    cmdDeviceProperties,
    cmdFormatProperties,
    cmdFilters,
    cmdRunAsAdministrator,
    cmdExit,
    cmdPlay = 0x120,
    cmdPause,
    cmdStop,
    cmdFastForward,
    cmdRewind,
    cmdStepForward,
    cmdStepBackward,
    cmdRecord,
    cmdZoom25 = 0x140,
    cmdZoom50,
    cmdZoom100,
    cmdReadme = 0x160,
    cmdHomepage,
    cmdAbout,
};

// Controls of the main window.
enum TwMainControl {
    idMainToolBar = 0x200,
    idMainStatusBar,
};

// Controls of the configuration wizard.
enum TwWizardControl {
    idWizardBackButton = 0x300,
    idWizardNextButton,
    idWizardCancelButton,
    idWizardLeftDeviceCombo,
    idWizardRightDeviceCombo,
    idWizardFormatListView,
    idWizardFramerateEdit,
    idWizardTestLeftButton,
    idWizardTestRightButton,
};

// Controls of the recording dialog.
enum TwRecordControl {
    idRecordEncoderListView = 0x400,
    idRecordFilenameEdit,
    idRecordBrowseButton,
    idRecordConfigureButton,
    idRecordButton,
    idRecordCancelButton,
};

// Controls of the filter list and the About box.
enum TwFilterListControl {
    idFilterListBox = 0x500,
    idFilterPinsLabel,
    idFilterDetailsButton,
    idFilterCloseButton,
    idAboutOkButton = 0x520,
    idAboutTitleLabel,
    idAboutVersionLabel,
    idAboutWebLabel,
};

// Resources of the program.
#define TW_ICON_MAIN 1
#define TW_BITMAP_TOOLBAR 101

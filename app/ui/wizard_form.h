// The configuration wizard: the left and right capture devices, one format both offer, a preferred
// frame rate, the flips and the capture options, with a test window for each device. It starts from
// its own defaults every time and never reads the stored configuration.
#pragma once

#include <memory>
#include <vector>

#include "app/ui/capture_device_source.h"
#include "app/winkit/common_controls.h"
#include "app/winkit/containers.h"
#include "app/winkit/controls.h"
#include "app/winkit/form.h"

class TTestDeviceForm;

// What a finished wizard chose, in the configuration's terms.
struct TWizardChoices {
    std::wstring Device1, Device2;  // moniker display names
    int Width = 0, Height = 0;
    int Colorspace = 4;
    int64_t Framerate = 0;  // frame duration in 100-ns units; 0: the device's default
    bool FlipLeftHorizontally = false, FlipLeftVertically = false;
    bool FlipRightHorizontally = false, FlipRightVertically = false;
    bool UseTimestamps = false, SynchronizeTapes = false, RenderAudio = false, Deinterlace = false;
};

class TConfigWizardForm : public TForm {
public:
    TConfigWizardForm(TForm* owner, TCaptureDeviceSource source = SystemCaptureDevices());
    ~TConfigWizardForm() override;

    void ShowPage();
    void RefreshDevices();
    void BuildFormatList();
    bool HasDVDevice() const;
    void CloseTestWindows();
    void ShowFilterProperties(IBaseFilter* filter);
    // The choices of a finished wizard (a format and both devices are selected then).
    TWizardChoices Choices() const;

    // Header
    TShape* HeaderShape;
    TLabel* HeaderLabel;
    TImage* IconImage;
    TBevel* HeaderBevel;
    // Page 1
    TPanel* DevicesPanel;
    TGroupBox* Step1GroupBox;
    TLabel* Step1HintLabel;
    TLabel* LeftDeviceLabel;
    TComboBox* LeftDeviceComboBox;
    TButton* Button1;
    TLabel* RightDeviceLabel;
    TComboBox* RightDeviceComboBox;
    TButton* Button2;
    TButton* RefreshButton;
    // Page 2
    TPanel* FormatPanel;
    TGroupBox* Step2GroupBox;
    TListView* FormatListView;
    TLabel* Step2HintLabel;
    TButton* TestLeftDeviceButton;
    TButton* TestRightDeviceButton;
    // Page 3
    TPanel* FrameratePanel;
    TGroupBox* FrameRateGroupBox;
    TRadioButton* DefaultFramerateRadioButton;
    TRadioButton* CustomFramerateRadioButton;
    TComboBox* FramerateComboBox;
    TLabel* FpsLabel;
    TLabel* FramerateNoteLabel;
    TGroupBox* FlippingGroupBox;
    TCheckBox* FlipLeftHorizontallyCheckBox;
    TCheckBox* FlipLeftVerticallyCheckBox;
    TCheckBox* FlipRightHorizontallyCheckBox;
    TCheckBox* FlipRightVerticallyCheckBox;
    // Page 4
    TPanel* OptionsPanel;
    TCheckBox* SyncTapesCheckBox;
    TLabel* SyncTapesLabel;
    TCheckBox* TimestampsCheckBox;
    TLabel* TimestampsLabel;
    TCheckBox* PlayAudioCheckBox;
    TLabel* PlayAudioLabel;
    TCheckBox* DeinterlaceCheckBox;
    // Buttons
    TButton* BackButton;
    TButton* NextButton;
    TButton* CancelButton;

    int Page = 1;
    std::unique_ptr<TWizardDeviceList> Devices;  // none until page 1 is first shown
    TWizardFormatList LeftFormats;
    TWizardFormatList RightFormats;
    TWizardFormatList Formats;  // the list items' entries, by index
    std::vector<TTestDeviceForm*> TestWindows;  // opened by this wizard; not owned

private:
    void CreateControls();
    void FormCreate();
    void NextButtonClick();
    void BackButtonClick();
    void Button1Click() { ShowDeviceProperties(LeftDeviceComboBox); }
    void Button2Click() { ShowDeviceProperties(RightDeviceComboBox); }
    void TestLeftDeviceButtonClick() { TestDevice(LeftDeviceComboBox); }
    void TestRightDeviceButtonClick() { TestDevice(RightDeviceComboBox); }
    void ShowDeviceProperties(TComboBox* box);
    void TestDevice(TComboBox* box);
    const TWizardDevice* SelectedDevice(const TComboBox* box) const;
    const TWizardFormat* SelectedFormat() const;
    // Next is usable on the devices page only with a device in each box, on the formats page only
    // with a selected format.
    void UpdateNextButton();
    void DevicesPanelResize();
    void FormatPanelResize();
    void FrameratePanelResize();
    void OptionsPanelResize();
    int S(int n) const { return n * PixelsPerInch() / 96; }

    TCaptureDeviceSource m_source;
    HICON m_icon = nullptr;
};

// Shows the wizard modally (owner: the main window). True when the user finished it; config then
// holds the choices (its processing values untouched). Config is any object with the configuration's
// fields (the application's configuration object).
bool RunConfigWizard(TForm* owner, TWizardChoices& choices, TCaptureDeviceSource source = SystemCaptureDevices());

template <class Config>
bool ExecuteConfigWizard(Config& config, TForm* owner, TCaptureDeviceSource source = SystemCaptureDevices()) {
    TWizardChoices choices;
    if (!RunConfigWizard(owner, choices, std::move(source))) return false;
    config.Device1 = choices.Device1;
    config.Device2 = choices.Device2;
    config.Width = choices.Width;
    config.Height = choices.Height;
    config.Colorspace = choices.Colorspace;
    config.Framerate = choices.Framerate;
    config.FlipLeftHorizontally = choices.FlipLeftHorizontally;
    config.FlipLeftVertically = choices.FlipLeftVertically;
    config.FlipRightHorizontally = choices.FlipRightHorizontally;
    config.FlipRightVertically = choices.FlipRightVertically;
    config.UseTimestamps = choices.UseTimestamps;
    config.SynchronizeTapes = choices.SynchronizeTapes;
    config.RenderAudio = choices.RenderAudio;
    config.Deinterlace = choices.Deinterlace;
    return true;
}

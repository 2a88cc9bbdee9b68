/*
 * Runs a four-page modal dialog that collects the settings for a pair of capture devices. The
 * constructor builds the controls, lays them out and shows page 1; after that the Next and Back
 * buttons change Page and ShowPage prepares the panel that belongs to it. Data flows forward: the
 * device source fills Devices and the two boxes, the selected devices give the format lists of
 * page 2, and those lists decide which frame rate controls page 3 enables. The boxes refer to
 * Devices by index and the format items hold addresses into Formats, so lists and controls have to
 * be refilled together. RunConfigWizard reads the result out of the controls once the dialog has
 * ended with mrOk.
 */
#include "app/ui/wizard_form.h"

#include <olectl.h>

#include <algorithm>
#include <utility>

#include "app/toolkit/debug_log.h"
#include "app/toolkit/fpu_mask.h"
#include "app/toolkit/icon_utils.h"
#include "app/toolkit/localization.h"
#include "app/winkit/exception.h"
#include "app/ui/command_ids.h"
#include "app/ui/device_test_form.h"

namespace {

const wchar_t kHeaderText[] = L"This wizard will guide you thru the configuration of the Twinloom capture driver.";
const wchar_t kSyncTapesText[] =
    L"Synchronized tape playback is available for DV devices only. When activating this feature, Twinloom will "
    L"detect scene changes. If they do not occur at the same time, one tape drive will be paused until the second "
    L"one catches up.";
const wchar_t kTimestampsText[] =
    L"Combine left and right frames in the order they arrive instead of looking at the timestamps delivered by the "
    L"capture driver. Use this option is the timestamps are not correlated with recording time. Recommended for DV "
    L"devices.";
const wchar_t kPlayAudioText[] =
    L"Play audio data if the capture device delivers audio data in addition to video data.  Twinloom does not "
    L"support audio capturing, the audio data are just played back.";

// GetLocaleInfoW counts the terminating null, so a separator of one character such as a comma
// returns 2. A failed call returns 0 and an empty separator returns 1; both fall back to the
// point. Only the first character of a longer separator is used.
wchar_t UserDecimalSeparator() {
    wchar_t text[8] = {};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8) > 1 ? text[0] : L'.';
}

TLabel* WrappedLabel(TWinControl* parent, const std::wstring& text, int left, int top, int width) {
    auto* label = new TLabel(parent);
    label->SetWordWrap(true);
    label->SetBounds(left, top, width, 13);
    label->SetText(text);
    return label;
}

}  // namespace

// CreateControls has to run first because FormCreate works on the controls without checking them.
// FormCreate ends in ShowPage, so the devices are already enumerated here, and the message that
// none were found can appear before ShowModal is called.
TConfigWizardForm::TConfigWizardForm(TForm* owner, TCaptureDeviceSource source)
    : TForm(owner, L"TConfigWizardForm"), m_source(std::move(source)) {
    SetText(L"Configuration Wizard");
    SetBorderStyle(bsDialog);
    SetBorderIcons(false, false);
    Position = poScreenCenter;
    CreateControls();
    FormCreate();
}

// Closes the test windows however the wizard ended, since TestDevice does not make the wizard
// their owner. m_icon holds only an icon loaded for this form; the shared system icon used as its
// substitute is not stored there, because it must not be destroyed.
TConfigWizardForm::~TConfigWizardForm() {
    CloseTestWindows();
    if (m_icon) DestroyIcon(m_icon);
}

// Positions are given for 96 dots per inch; FormCreate sets the header, panels and buttons again
// with scaled values. The event handlers are connected at the end, when the controls they use
// exist.
void TConfigWizardForm::CreateControls() {
    HeaderShape = new TShape(this);
    HeaderShape->SetPenColor(clWhite);
    HeaderShape->SetColor(clWhite);
    HeaderShape->SetBounds(0, 0, 433, 68);
    // The header's text and icon lie on its shape, which paints its whole face.
    HeaderLabel = WrappedLabel(HeaderShape, kHeaderText, 16, 18, 330);
    IconImage = new TImage(HeaderShape);
    IconImage->SetBounds(381, 18, 32, 32);
    HeaderBevel = new TBevel(this);
    HeaderBevel->SetBounds(0, 68, 433, 2);

    // The four page panels share one place, directly under the header and its bevel (68 + 2 = 70).
    // ShowPage keeps one of them visible.
    DevicesPanel = new TPanel(this);
    DevicesPanel->SetBevelOuter(bvNone);
    DevicesPanel->SetBounds(0, 70, 433, 200);
    Step1GroupBox = new TGroupBox(DevicesPanel, L"Capture devices");
    Step1GroupBox->SetBounds(10, 8, 413, 190);
    Step1HintLabel = WrappedLabel(Step1GroupBox,
                                  L"If you have not installed the capture devices yet, plug them to your computer now "
                                  L"and press the refresh button.",
                                  12, 20, 389);
    LeftDeviceLabel = new TLabel(Step1GroupBox, L"Left capture device:");
    LeftDeviceLabel->SetBounds(12, 62, LeftDeviceLabel->Width(), LeftDeviceLabel->Height());
    LeftDeviceComboBox = new TComboBox(Step1GroupBox, csDropDownList);
    LeftDeviceComboBox->SetBounds(12, 78, 340, 200);
    Button1 = new TButton(Step1GroupBox, L"...");
    Button1->SetBounds(358, 77, 25, 23);
    RightDeviceLabel = new TLabel(Step1GroupBox, L"Right capture device:");
    RightDeviceLabel->SetBounds(12, 108, RightDeviceLabel->Width(), RightDeviceLabel->Height());
    RightDeviceComboBox = new TComboBox(Step1GroupBox, csDropDownList);
    RightDeviceComboBox->SetBounds(12, 124, 340, 200);
    Button2 = new TButton(Step1GroupBox, L"...");
    Button2->SetBounds(358, 123, 25, 23);
    RefreshButton = new TButton(Step1GroupBox, L"Refresh");
    RefreshButton->SetBounds(12, 156, 75, 25);

    FormatPanel = new TPanel(this);
    FormatPanel->SetBevelOuter(bvNone);
    FormatPanel->SetBounds(0, 70, 433, 220);
    Step2GroupBox = new TGroupBox(FormatPanel, L"Capture format");
    Step2GroupBox->SetBounds(10, 8, 413, 205);
    FormatListView = new TListView(Step2GroupBox);
    FormatListView->SetBounds(12, 20, 389, 110);
    FormatListView->AddColumn(L"", LVSCW_AUTOSIZE_USEHEADER);
    FormatListView->SetShowColumnHeaders(false);
    Step2HintLabel = WrappedLabel(Step2GroupBox,
                                  L"Click on the following buttons to verify that the selected capture format is "
                                  L"actually available on the left and right device.",
                                  12, 138, 389);
    TestLeftDeviceButton = new TButton(Step2GroupBox, L"Test left device...");
    TestLeftDeviceButton->SetBounds(12, 170, 130, 25);
    TestRightDeviceButton = new TButton(Step2GroupBox, L"Test right device...");
    TestRightDeviceButton->SetBounds(150, 170, 130, 25);

    FrameratePanel = new TPanel(this);
    FrameratePanel->SetBevelOuter(bvNone);
    FrameratePanel->SetBounds(0, 70, 433, 220);
    FrameRateGroupBox = new TGroupBox(FrameratePanel, L"Frame Rate");
    FrameRateGroupBox->SetBounds(10, 8, 413, 100);
    DefaultFramerateRadioButton = new TRadioButton(FrameRateGroupBox, L"Use default frame rate");
    DefaultFramerateRadioButton->SetBounds(12, 20, 250, 17);
    CustomFramerateRadioButton = new TRadioButton(FrameRateGroupBox, L"Prefer the following frame rate:");
    CustomFramerateRadioButton->SetBounds(12, 44, 206, 17);
    // Unlike the device boxes, this one also accepts typed text, which is why NextButtonClick has
    // to check it.
    FramerateComboBox = new TComboBox(FrameRateGroupBox, csDropDown);
    FramerateComboBox->SetBounds(220, 42, 70, 200);
    FpsLabel = new TLabel(FrameRateGroupBox, L"frames/second (fps)");
    FpsLabel->SetBounds(296, 46, FpsLabel->Width(), FpsLabel->Height());
    FramerateNoteLabel = new TLabel(FrameRateGroupBox, L"Note: The capture drivers might ignore frame rate settings.");
    FramerateNoteLabel->SetBounds(12, 74, FramerateNoteLabel->Width(), FramerateNoteLabel->Height());
    FlippingGroupBox = new TGroupBox(FrameratePanel, L"Flipping");
    FlippingGroupBox->SetBounds(10, 114, 413, 100);
    FlipLeftHorizontallyCheckBox = new TCheckBox(FlippingGroupBox, L"Flip left image horizontally");
    FlipLeftVerticallyCheckBox = new TCheckBox(FlippingGroupBox, L"Flip left image vertically");
    FlipRightHorizontallyCheckBox = new TCheckBox(FlippingGroupBox, L"Flip right image horizontally");
    FlipRightVerticallyCheckBox = new TCheckBox(FlippingGroupBox, L"Flip right image vertically");
    // The four boxes get the tops 20, 39, 58 and 77; the last one ends at 94, inside the group's
    // height of 100.
    int top = 20;
    for (TCheckBox* box : {FlipLeftHorizontallyCheckBox, FlipLeftVerticallyCheckBox, FlipRightHorizontallyCheckBox,
                           FlipRightVerticallyCheckBox}) {
        box->SetBounds(12, top, 250, 17);
        top += 19;
    }

    OptionsPanel = new TPanel(this);
    OptionsPanel->SetBevelOuter(bvNone);
    OptionsPanel->SetBounds(0, 70, 433, 200);
    SyncTapesCheckBox = new TCheckBox(OptionsPanel, L"Synchonized tape playback");
    SyncTapesCheckBox->SetBounds(10, 8, 400, 17);
    SyncTapesLabel = WrappedLabel(OptionsPanel, kSyncTapesText, 28, 28, 395);
    TimestampsCheckBox = new TCheckBox(OptionsPanel, L"Ignore timestamps");
    TimestampsCheckBox->SetBounds(10, 80, 400, 17);
    TimestampsLabel = WrappedLabel(OptionsPanel, kTimestampsText, 28, 100, 395);
    PlayAudioCheckBox = new TCheckBox(OptionsPanel, L"Play audio");
    PlayAudioCheckBox->SetBounds(10, 150, 400, 17);
    PlayAudioLabel = WrappedLabel(OptionsPanel, kPlayAudioText, 28, 170, 395);
    DeinterlaceCheckBox = new TCheckBox(OptionsPanel, L"Deinterlace (drop odd field)");
    DeinterlaceCheckBox->SetBounds(10, 210, 400, 17);

    BackButton = new TButton(this, L"<  &Back");
    NextButton = new TButton(this, L"&Next  >");
    NextButton->SetDefault(true);
    CancelButton = new TButton(this, L"&Cancel");
    CancelButton->SetCancel(true);
    // Cancel needs no click handler: RunConfigWizard takes every result other than mrOk as a
    // cancelled wizard.
    CancelButton->ModalResult = mrCancel;
    for (TButton* button : {BackButton, NextButton, CancelButton}) button->SetBounds(0, 0, 75, 25);

    // The named controls carry the program's fixed ids, so that a program driving the wizard finds them.
    const std::pair<TWinControl*, int> ids[] = {
        {BackButton, idWizardBackButton},           {NextButton, idWizardNextButton},
        {CancelButton, idWizardCancelButton},       {LeftDeviceComboBox, idWizardLeftDeviceCombo},
        {RightDeviceComboBox, idWizardRightDeviceCombo}, {FormatListView, idWizardFormatListView},
        {FramerateComboBox, idWizardFramerateEdit}, {TestLeftDeviceButton, idWizardTestLeftButton},
        {TestRightDeviceButton, idWizardTestRightButton}};
    for (const auto& [control, id] : ids) control->SetControlId(id);

    NextButton->OnClick = [this] { NextButtonClick(); };
    BackButton->OnClick = [this] { BackButtonClick(); };
    RefreshButton->OnClick = [this] { RefreshDevices(); };
    Button1->OnClick = [this] { Button1Click(); };
    Button2->OnClick = [this] { Button2Click(); };
    TestLeftDeviceButton->OnClick = [this] { TestLeftDeviceButtonClick(); };
    TestRightDeviceButton->OnClick = [this] { TestRightDeviceButtonClick(); };
    LeftDeviceComboBox->OnChange = [this] { UpdateNextButton(); };
    RightDeviceComboBox->OnChange = [this] { UpdateNextButton(); };
    FormatListView->OnSelectItem = [this](int, bool) { UpdateNextButton(); };
    DevicesPanel->OnResize = [this] { DevicesPanelResize(); };
    FormatPanel->OnResize = [this] { FormatPanelResize(); };
    FrameratePanel->OnResize = [this] { FrameratePanelResize(); };
    OptionsPanel->OnResize = [this] { OptionsPanelResize(); };
}

// Puts the form into its starting state: texts, scaled geometry, default values, then the first
// page. ShowPage comes last because it needs Page set and Devices empty to trigger the first
// enumeration. S rounds down: at 144 dots per inch, S(433) is 433 * 144 / 96 = 649.
void TConfigWizardForm::FormCreate() {
    LocalizeForm(*this);
    TFont bold = HeaderLabel->Font();
    bold.Bold = true;
    HeaderLabel->SetFont(bold);
    SetClientWidth(S(433));
    HeaderShape->SetBounds(0, 0, S(433), S(68));
    HeaderBevel->SetBounds(0, S(68), S(433), 2);
    HeaderLabel->SetBounds(S(16), S(18), S(330), HeaderLabel->Height());

    int offset = 0;
    const int size = ScaleIconSize(32, offset);
    // Loaded without LR_SHARED, so the form owns this icon and destroys it in its destructor. If
    // the program has no such resource, the control gets the system's application icon instead.
    m_icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
    IconImage->SetBounds(S(381) + offset, S(18) + offset, size, size);
    IconImage->SetIcon(m_icon ? m_icon : LoadIconW(nullptr, IDI_APPLICATION));

    for (TPanel* panel : {DevicesPanel, FormatPanel, FrameratePanel, OptionsPanel})
        panel->SetBounds(0, S(70), ClientWidth(), panel == DevicesPanel ? S(200) : S(270));
    // The buttons sit below the tallest page and stay put when the page changes. At 96 dots per
    // inch this gives max(270, 200) = 270.
    OptionsPanel->SetHeight(std::max(FormatPanel->Height(), DevicesPanel->Height()));
    FrameratePanel->SetHeight(OptionsPanel->Height());

    // At 96 dots per inch the buttons start at 14 + 70 + 270 = 354 and the client height becomes 9
    // + 354 + 25 = 388. They are placed from right to left, each from its right neighbour: Cancel
    // at 433 - 10 - 75 = 348, Next at 348 - 75 - 7 = 266, Back at 266 - 75 - 3 = 188.
    const int buttonTop = S(14) + DevicesPanel->Top() + OptionsPanel->Height();
    for (TButton* button : {BackButton, NextButton, CancelButton}) button->SetBounds(0, buttonTop, S(75), S(25));
    SetClientHeight(S(9) + CancelButton->Bottom());
    CancelButton->SetLeft(ClientWidth() - S(10) - CancelButton->Width());
    NextButton->SetLeft(CancelButton->Left() - NextButton->Width() - S(7));
    BackButton->SetLeft(NextButton->Left() - BackButton->Width() - S(7) / 2);

    Page = 1;
    Devices.reset();
    TestWindows.clear();
    DefaultFramerateRadioButton->SetChecked(true);
    TimestampsCheckBox->SetChecked(true);
    // The suggested rates are written with the same separator that is later used to parse the box,
    // so a picked entry is read in the form it was written.
    const wchar_t separator = UserDecimalSeparator();
    for (double rate : {30.0, 29.97, 25.0, 24.0, 15.0, 10.0, 7.5, 5.0, 3.75})
        FramerateComboBox->AddItem(FramerateText(rate, separator));
    // Lays out the contents once at the final panel sizes, without relying on a resize event
    // having arrived.
    DevicesPanelResize();
    FormatPanelResize();
    FrameratePanelResize();
    OptionsPanelResize();
    ShowPage();
}

// Expects Page to be 1 to 4. Hidden panels keep the state of their controls, so Choices can read
// all pages at the end. The Next caption is reset on each call because page 4 replaces it, and the
// button's state is worked out last, after the page's contents have been filled.
void TConfigWizardForm::ShowPage() {
    TPanel* panels[] = {DevicesPanel, FormatPanel, FrameratePanel, OptionsPanel};
    for (int i = 0; i < 4; ++i) panels[i]->SetVisible(Page == i + 1);
    BackButton->SetEnabled(Page > 1);
    NextButton->SetText(L"&Next >");
    switch (Page) {
    case 1:
        // Coming back to page 1 keeps the list and the user's selections; a new enumeration then
        // takes the Refresh button.
        if (!Devices) RefreshDevices();
        break;
    case 2:
        // The formats are rebuilt on each entry, also when coming back from page 3, because the
        // devices may have changed. This discards the entries the old items point to, so the list
        // must be cleared before an item is read again.
        BuildFormatList();
        FormatListView->Clear();
        // Each item stores the address of its entry, so Formats must not change while these items
        // exist. The loop variable has to be a reference; a copy would leave the items pointing at
        // a dead local.
        for (TWizardFormat& format : Formats) FormatListView->AddItem(FormatCaption(format), &format);
        // For the last column, and here the only one, this setting fills the remaining width of
        // the list.
        FormatListView->SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
        // With no format in the list nothing becomes selected, and UpdateNextButton then blocks
        // the way past this page.
        FormatListView->SetSelected(0);
        break;
    case 3: {
        // Relies on the format lists filled on page 2, which has to be passed to get here. A
        // single DV device is enough to lock the frame rate controls.
        const bool dv = HasDVDevice();
        DefaultFramerateRadioButton->SetEnabled(!dv);
        CustomFramerateRadioButton->SetEnabled(!dv);
        FramerateComboBox->SetEnabled(!dv);
        // Draws the new page before the test windows are closed, so the old page does not stay on
        // screen while that takes place.
        Repaint();
        CloseTestWindows();
        break;
    }
    case 4:
        // The box is ticked again on each entry, so unticking it counts only if the user finishes
        // without leaving this page.
        TimestampsCheckBox->SetChecked(true);
        NextButton->SetText(L"&Finish");
        break;
    }
    UpdateNextButton();
}

// Replaces the device list and both boxes, dropping earlier selections in favour of the first two
// devices. Devices is emptied before the enumeration, so if that throws, SelectedDevice finds
// nothing instead of matching old box entries to old devices.
void TConfigWizardForm::RefreshDevices() {
    Devices.reset();
    auto devices = std::make_unique<TWizardDeviceList>(m_source.EnumDevices());
    // The stereo capture device itself is no device to capture from.
    devices->erase(std::remove_if(devices->begin(), devices->end(),
                                  [](const TWizardDevice& device) { return device.Name == L"Twinloom"; }),
                   devices->end());
    Devices = std::move(devices);
    LeftDeviceComboBox->Clear();
    RightDeviceComboBox->Clear();
    // Both boxes get the same entries in list order, because SelectedDevice uses an item's index
    // directly as an index into Devices. Filtering therefore has to be finished before this point.
    for (const TWizardDevice& device : *Devices) {
        LeftDeviceComboBox->AddItem(device.Name);
        RightDeviceComboBox->AddItem(device.Name);
    }
    // One device is no pair: the right box stays empty until a second one is there.
    if (!Devices->empty()) LeftDeviceComboBox->SetItemIndex(0);
    if (Devices->size() >= 2) RightDeviceComboBox->SetItemIndex(1);
    // Windows sends no change notification for a selection made by code, so the button is updated
    // explicitly.
    UpdateNextButton();
    // Shown last, because the message box runs its own message loop and the wizard should be
    // consistent by then.
    if (Devices->empty()) ShowMessageBox(Handle(), L"No capture devices found!", MB_OK | MB_ICONWARNING);
}

// Clears all three lists first, so nothing from a previous pair of devices remains; a side without
// a device leaves its list empty. The separate left and right lists are kept because HasDVDevice
// looks at them.
void TConfigWizardForm::BuildFormatList() {
    LeftFormats.clear();
    RightFormats.clear();
    Formats.clear();
    if (const TWizardDevice* left = SelectedDevice(LeftDeviceComboBox)) LeftFormats = m_source.EnumFormats(*left);
    if (const TWizardDevice* right = SelectedDevice(RightDeviceComboBox)) RightFormats = m_source.EnumFormats(*right);
    // The leading colons are needed: inside the class the plain name finds this member and not the
    // free function.
    Formats = ::BuildFormatList(LeftFormats, RightFormats);
}

bool TConfigWizardForm::HasDVDevice() const { return HasDVFormat(LeftFormats) || HasDVFormat(RightFormats); }

// Null when nothing has been enumerated, nothing is selected (a negative index) or the index lies
// outside the list. The pointer goes into Devices and is valid only until the next refresh.
const TWizardDevice* TConfigWizardForm::SelectedDevice(const TComboBox* box) const {
    const int index = box->ItemIndex();
    if (!Devices || index < 0 || index >= static_cast<int>(Devices->size())) return nullptr;
    return &(*Devices)[index];
}

// The pointer comes from the address that ShowPage stored with the item, and is valid only until
// Formats is rebuilt.
const TWizardFormat* TConfigWizardForm::SelectedFormat() const {
    const int index = FormatListView->Selected();
    return index < 0 ? nullptr : static_cast<const TWizardFormat*>(FormatListView->ItemData(index));
}

// Pages 3 and 4 leave the button enabled; a bad frame rate is reported on the click instead, when
// the user has finished typing.
void TConfigWizardForm::UpdateNextButton() {
    bool usable = true;
    if (Page == 1) usable = SelectedDevice(LeftDeviceComboBox) && SelectedDevice(RightDeviceComboBox);
    if (Page == 2) usable = SelectedFormat() != nullptr;
    NextButton->SetEnabled(usable);
}

void TConfigWizardForm::NextButtonClick() {
    // The button may be pressed by its key while it is disabled for the page.
    if (!NextButton->Enabled()) return;
    // The rate matters only when the default is not chosen. The parsed value is not kept here;
    // Choices parses the same text again.
    if (Page == 3 && !DefaultFramerateRadioButton->Checked() &&
        !ParseFramerate(FramerateComboBox->Text(), UserDecimalSeparator())) {
        ShowMessageBox(Handle(), L"Please enter a valid frame rate!", MB_OK | MB_ICONWARNING);
        return;
    }
    ++Page;
    // There is no fifth panel: going past page 4 means finished. Setting the result ends the
    // dialog, and ShowPage must be skipped, since it would hide all panels.
    if (Page == 5) {
        ModalResult = mrOk;
        return;
    }
    ShowPage();
}

void TConfigWizardForm::BackButtonClick() {
    // Page must not drop to 0, for which ShowPage has no panel.
    if (Page <= 1) return;
    --Page;
    ShowPage();
}

// Creates a filter from the device's moniker just for the property dialog; the ComPtr releases it
// once the dialog has closed. Without a selection or a moniker, or if the filter cannot be
// created, the click has no effect.
void TConfigWizardForm::ShowDeviceProperties(TComboBox* box) {
    const TWizardDevice* device = SelectedDevice(box);
    if (!device || !device->Moniker) return;
    ComPtr<IBaseFilter> filter;
    if (SUCCEEDED(device->Moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.AsVoidOut())) && filter)
        ShowFilterProperties(filter.Get());
}

void TConfigWizardForm::ShowFilterProperties(IBaseFilter* filter) {
    ComPtr<ISpecifyPropertyPages> pages;
    // Property pages are optional for a filter; one without this interface simply shows nothing.
    if (FAILED(filter->QueryInterface(IID_ISpecifyPropertyPages, pages.AsVoidOut())) || !pages) return;
    CAUUID list = {};
    if (FAILED(pages->GetPages(&list))) return;
    // The frame is modal for the whole program: the wizard (and so everything under it) takes no
    // input while it is up, and is enabled again however the frame ends.
    WindowDisabler disabled(Handle());
    IUnknown* object = filter;
    // Blocks until the user closes the frame. One object is passed, together with the page
    // identifiers the filter returned.
    const HRESULT hr =
        OleCreatePropertyFrame(Handle(), 0, 0, L"Properties", 1, &object, list.cElems, list.pElems, 0, 0, nullptr);
    // GetPages leaves the array to the caller, who frees it with the COM allocator. It has to live
    // until the frame has closed and is freed whether or not the frame succeeded.
    CoTaskMemFree(list.pElems);
    if (FAILED(hr)) DebugOut(L"The property frame failed: " + SysErrorMessage(hr));
}

// Opens a test window for the device in the box with the format selected on page 2. The window is
// owned by the wizard's owner, so it is recorded in TestWindows for the wizard to close; a null
// result is not recorded.
void TConfigWizardForm::TestDevice(TComboBox* box) {
    const TWizardDevice* device = SelectedDevice(box);
    if (!device) return;
    if (TTestDeviceForm* window = ShowTestDeviceWindow(*device, SelectedFormat(), Owner())) TestWindows.push_back(window);
}

// Shows the wait cursor for the whole loop. Emptying the list lets page 3 and the destructor both
// call this without closing a window twice.
void TConfigWizardForm::CloseTestWindows() {
    TCursorGuard hourglass;
    for (TTestDeviceForm* window : TestWindows) CloseTestDeviceWindow(window);
    TestWindows.clear();
}

// Reads the controls directly, so it has to be called while the form still exists. Whatever is not
// selected keeps the default from TWizardChoices.
TWizardChoices TConfigWizardForm::Choices() const {
    TWizardChoices choices;
    if (const TWizardDevice* left = SelectedDevice(LeftDeviceComboBox)) choices.Device1 = GetCaptureDeviceName(*left);
    if (const TWizardDevice* right = SelectedDevice(RightDeviceComboBox)) choices.Device2 = GetCaptureDeviceName(*right);
    if (const TWizardFormat* format = SelectedFormat()) {
        choices.Width = format->Width;
        choices.Height = format->Height;
        choices.Colorspace = ColorspaceCode(GetColorspaceName(*format));
    }
    choices.FlipLeftHorizontally = FlipLeftHorizontallyCheckBox->Checked();
    choices.FlipLeftVertically = FlipLeftVerticallyCheckBox->Checked();
    choices.FlipRightHorizontally = FlipRightHorizontallyCheckBox->Checked();
    choices.FlipRightVertically = FlipRightVerticallyCheckBox->Checked();
    // Framerate stays 0, the device's default, if the default button is checked or the text does
    // not parse. Otherwise the rate becomes a frame duration: 25 frames per second are 40 ms each,
    // or 400000 units of 100 ns.
    if (!DefaultFramerateRadioButton->Checked())
        if (auto rate = ParseFramerate(FramerateComboBox->Text(), UserDecimalSeparator()))
            choices.Framerate = FrameDurationOfRate(*rate);
    // The box says to ignore timestamps while the setting says to use them, hence the negation: a
    // ticked box gives false.
    choices.UseTimestamps = !TimestampsCheckBox->Checked();
    choices.SynchronizeTapes = SyncTapesCheckBox->Checked();
    choices.RenderAudio = PlayAudioCheckBox->Checked();
    choices.Deinterlace = DeinterlaceCheckBox->Checked();
    return choices;
}

// Fits the group to the panel with a margin of 10 on both sides, then the hint to the group with
// its left offset repeated on the right. At 96 dots per inch and a panel width of 433 the group is
// 413 wide and the hint 413 - 2 * 12 = 389.
void TConfigWizardForm::DevicesPanelResize() {
    Step1GroupBox->SetBounds(S(10), Step1GroupBox->Top(), DevicesPanel->ClientWidth() - 2 * S(10),
                             Step1GroupBox->Height());
    Step1HintLabel->SetWidth(Step1GroupBox->Width() - 2 * Step1HintLabel->Left());
}

// Same scheme as the devices page, with the format list following the group's width as well.
void TConfigWizardForm::FormatPanelResize() {
    Step2GroupBox->SetBounds(S(10), Step2GroupBox->Top(), FormatPanel->ClientWidth() - 2 * S(10),
                             Step2GroupBox->Height());
    Step2HintLabel->SetWidth(Step2GroupBox->Width() - 2 * Step2HintLabel->Left());
    FormatListView->SetWidth(Step2GroupBox->Width() - 2 * FormatListView->Left());
}

void TConfigWizardForm::FrameratePanelResize() {
    const int width = FrameratePanel->ClientWidth() - 2 * S(10);
    FrameRateGroupBox->SetBounds(S(10), FrameRateGroupBox->Top(), width, FrameRateGroupBox->Height());
    FlippingGroupBox->SetBounds(S(10), FlippingGroupBox->Top(), width, FlippingGroupBox->Height());
}

// Stacks the options from top to bottom. The order matters: each label is placed from its check
// box, and its bottom edge then places the next check box. The first box stays where it is, and
// the last one, which has no label, is only moved. At 96 dots per inch the label width is 433 - 28
// - 10 = 395.
void TConfigWizardForm::OptionsPanelResize() {
    const int width = OptionsPanel->Width() - SyncTapesLabel->Left() - S(10);
    const std::pair<TCheckBox*, TLabel*> rows[] = {
        {SyncTapesCheckBox, SyncTapesLabel}, {TimestampsCheckBox, TimestampsLabel}, {PlayAudioCheckBox, PlayAudioLabel}};
    TCheckBox* next[] = {TimestampsCheckBox, PlayAudioCheckBox, DeinterlaceCheckBox};
    for (int i = 0; i < 3; ++i) {
        TLabel* label = rows[i].second;
        label->SetConstraints(0, width);
        label->SetBounds(label->Left(), rows[i].first->Top() + S(20), width, label->Height());
        // Switching the automatic size off and on makes the label work out its height for the new
        // width, which has to happen before its bottom edge is read below.
        label->SetAutoSize(false);
        label->SetAutoSize(true);
        // For example, with the first box at 8 its label starts at 28; if the text is 39 high it
        // ends at 67, and the next box goes to 81.
        next[i]->SetTop(label->Bottom() + S(14));
    }
}

// Leaves choices untouched unless the wizard was finished. They are copied before the return,
// because the form and its controls are destroyed there, along with any test windows still open.
bool RunConfigWizard(TForm* owner, TWizardChoices& choices, TCaptureDeviceSource source) {
    TConfigWizardForm form(owner, std::move(source));
    if (form.ShowModal() != mrOk) return false;
    choices = form.Choices();
    return true;
}

/*
 * Runs a modal dialog that picks a video encoder and an AVI file while keeping the caller's
 * capture graph in step with the choice. ExecuteEncoderDialog builds the form, fills the list and
 * shows it. Selecting a row clears what hangs behind the capture pin, connects the new encoder
 * there and leaves the pin to record from in OutputPin, which together with the file name decides
 * whether Start is enabled. The slider and the property pages both change the shared TDSEncoder,
 * which ExecuteRecordDialog loads from the registry first and saves only after Start.
 */
#include "app/ui/recording_form.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "app/toolkit/filter_factory.h"
#include "app/toolkit/localization.h"
#include "app/ui/application_dialogs.h"
#include "app/ui/command_ids.h"
#include "app/winkit/exception.h"
#include "shared/tw_registry.h"

namespace {

constexpr int kAboutQuery = 8;  // VfwCompressDialog_QueryAbout
constexpr int kAbout = 2;       // VfwCompressDialog_About

// Strips spaces and tabs at both ends; text made of nothing else gives an empty string, so the
// length below is never computed from npos.
std::wstring Trimmed(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return L"";
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// The folder part of a file name ("" without one) exists.
bool FolderExists(const std::wstring& fileName) {
    const size_t slash = fileName.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return false;
    // The slash stays in the folder: "C:\a.avi" is checked as the root "C:\", not as "C:", which
    // would mean the current directory of that drive.
    std::wstring folder = fileName.substr(0, slash + 1);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Positions are thousandths of a percent. Dividing by 100 and rounding gives whole tenths, so
// 45678 becomes 457 and then "45.7%".
std::wstring QualityText(int position) {
    wchar_t text[32];
    swprintf(text, 32, L"%.1f", std::round(position / 100.0) / 10.0);
    wchar_t separator[8] = {};
    // The returned length counts the terminator, so more than 1 means a separator was really read;
    // on failure (0) the point stays.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 1)
        for (wchar_t* c = text; *c; ++c)
            if (*c == L'.') *c = separator[0];
    return std::wstring(text) + L"%";
}

}  // namespace

TRecordForm::TRecordForm(TDSEncoder& encoder, ICaptureGraphBuilder2* builder, IPin* capturePin)
    : TForm(nullptr, L"TRecordForm"), Encoder(encoder), Builder(builder), CapturePin(capturePin) {
    SetText(L"Record");
    SetBorderStyle(bsDialog);
    SetBorderIcons(false, false);
    Position = poScreenCenter;

    VideoEncoderListView = new TListView(this);
    VideoEncoderListView->SetBounds(8, 8, 454, 180);
    VideoEncoderListView->AddColumn(L"Encoder", 330);
    VideoEncoderListView->AddColumn(L"Type", 120);
    VideoEncoderListView->SetRowSelect(true);
    QualityCaptionLabel = new TLabel(this, L"Quality:");
    QualityTrackBar = new TTrackBar(this);
    // One step is a thousandth of a percent, matching the factor 100000 between the slider and
    // Encoder.Quality (0 to 1).
    QualityTrackBar->SetRange(0, 100000);
    QualityTrackBar->SetTickMarks(false);
    QualityLabel = new TLabel(this, L"0.0%");
    ConfigureButton = new TButton(this, L"&Configure...");
    AboutButton = new TButton(this, L"&About...");
    FilenameCaptionLabel = new TLabel(this, L"Filename:");
    FilenameEdit = new TEdit(this);
    SelFileButton = new TButton(this, L"...");
    RecordButton = new TButton(this, L"&Start");
    RecordButton->SetDefault(true);
    RecordButton->SetEnabled(false);
    CancelButton = new TButton(this, L"&Cancel");
    CancelButton->SetCancel(true);
    CancelButton->ModalResult = mrCancel;
    SaveDialog.DefaultExt = L"avi";
    SaveDialog.Filter = L"AVI files|*.avi|All files|*.*";
    SaveDialog.HideReadOnly = true;
    SaveDialog.PathMustExist = true;

    // Changing the row can report the old row's deselection as well; only the selection may
    // rebuild the graph.
    VideoEncoderListView->OnSelectItem = [this](int index, bool selected) {
        if (selected) VideoEncoderListViewSelectItem(index);
    };
    QualityTrackBar->OnChange = [this] { QualityTrackBarChange(); };
    ConfigureButton->OnClick = [this] { ConfigureButtonClick(); };
    AboutButton->OnClick = [this] { AboutButtonClick(); };
    SelFileButton->OnClick = [this] { SelFileButtonClick(); };
    // Start gets no ModalResult of its own, unlike Cancel: RecordButtonClick sets it once the file
    // name is free, so the dialog can stay open.
    RecordButton->OnClick = [this] { RecordButtonClick(); };
    FilenameEdit->OnChange = [this] { UpdateRecordButton(); };
    // The named controls carry the program's fixed ids, so that a program driving the dialog finds them.
    const std::pair<TWinControl*, int> ids[] = {
        {VideoEncoderListView, idRecordEncoderListView}, {FilenameEdit, idRecordFilenameEdit},
        {SelFileButton, idRecordBrowseButton},           {ConfigureButton, idRecordConfigureButton},
        {RecordButton, idRecordButton},                  {CancelButton, idRecordCancelButton}};
    for (const auto& [control, id] : ids) control->SetControlId(id);
    FormCreate();
    // Filters are added to the builder's own graph, the one in which its FindPin and the capture
    // pin work. Selecting an encoder needs both.
    if (Builder) Builder->GetFiltergraph(FilterGraph.ReleaseAndGetAddressOf());
}

TRecordForm::~TRecordForm() = default;

void TRecordForm::FormCreate() {
    // Comes before the layout, which reads the labels' own sizes as they stand at that point.
    LocalizeForm(*this);
    const int listLeft = Scale(8);
    VideoEncoderListView->SetBounds(listLeft, listLeft, Scale(454), Scale(180));
    SetClientWidth(2 * listLeft + VideoEncoderListView->Width());
    const int width = ClientWidth();
    // The running top of the current row; each row's buttons are placed from the right edge
    // inwards.
    int top = VideoEncoderListView->Bottom() + Scale(10);
    QualityCaptionLabel->SetBounds(listLeft, top + Scale(4), QualityCaptionLabel->Width(), QualityCaptionLabel->Height());
    AboutButton->SetBounds(width - Scale(9) - Scale(80), top, Scale(80), Scale(25));
    // Unscaled, with a client width of 470, About spans 381 to 461 and this button 294 to 374,
    // which leaves a gap of 7.
    ConfigureButton->SetBounds(width - Scale(16) - Scale(80) - AboutButton->Width(), top, Scale(80), Scale(25));
    QualityTrackBar->SetBounds(Scale(64), top, Scale(180), Scale(25));
    QualityLabel->SetBounds(QualityTrackBar->Right() + Scale(6), top + Scale(4), Scale(50), QualityLabel->Height());
    top += Scale(34);
    FilenameCaptionLabel->SetBounds(listLeft, top + Scale(4), FilenameCaptionLabel->Width(),
                                    FilenameCaptionLabel->Height());
    SelFileButton->SetBounds(width - Scale(9) - Scale(25), top, Scale(25), Scale(23));
    FilenameEdit->SetBounds(Scale(64), top + 1, SelFileButton->Left() - Scale(6) - Scale(64), Scale(21));
    top += Scale(38);
    CancelButton->SetBounds(width - Scale(9) - Scale(75), top, Scale(75), Scale(25));
    RecordButton->SetBounds(width - Scale(16) - Scale(75) - CancelButton->Width(), top, Scale(75), Scale(25));
    SetClientHeight(CancelButton->Bottom() + Scale(9));
}

void TRecordForm::FillEncoderList() {
    Descriptors.clear();
    ComPtr<ICreateDevEnum> enumerator;
    if (SUCCEEDED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                   enumerator.AsVoidOut())) &&
        enumerator) {
        ComPtr<IEnumMoniker> monikers;
        // An empty category answers S_FALSE with a null enumerator, which SUCCEEDED would let
        // through.
        if (enumerator->CreateClassEnumerator(CLSID_VideoCompressorCategory, monikers.ReleaseAndGetAddressOf(), 0) ==
                S_OK &&
            monikers)
            Descriptors = CreateFilterList(monikers.Get());
    }
    // Inserted after the enumeration, which replaces the whole list. It must stay at index 0, the
    // row for which the selection handler accepts having no encoder filter.
    Descriptors.insert(Descriptors.begin(), TDSFilter::CreateNamed(L"Uncompressed", L""));
    int selected = -1;
    for (size_t i = 0; i < Descriptors.size(); ++i) {
        const TDSFilter& descriptor = *Descriptors[i];
        // The row keeps a raw pointer to the descriptor, so Descriptors must not be refilled while
        // the list still shows these rows.
        VideoEncoderListView->AddItem(descriptor.Name, Descriptors[i].get(), {EncoderKindText(descriptor.Id)});
        // The first match wins. If the stored encoder is no longer installed, no row is selected
        // here and Start stays off until the user picks one.
        if (selected < 0 && Encoder.Filter && Encoder.Filter->Id == descriptor.Id) selected = static_cast<int>(i);
    }
    if (selected >= 0) {
        VideoEncoderListView->SetSelected(selected);
        VideoEncoderListView->MakeVisible(selected);
    }
}

ComPtr<IPin> TRecordForm::FindUnconnectedPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IPin> pin;
    // TRUE asks for unconnected pins only and 0 for the first of them; on failure the caller gets
    // a null pointer to test.
    if (FAILED(Builder->FindPin(filter, direction, nullptr, nullptr, TRUE, 0, pin.ReleaseAndGetAddressOf()))) pin.Reset();
    return pin;
}

// Removes everything downstream of the pin, deepest filter first, but not the filter that owns the
// pin. With capture, converter and encoder in a row, the encoder goes first and then the
// converter.
void TRecordForm::RemoveFiltersBehindPin(IPin* pin) {
    ComPtr<IPin> connected;
    if (FAILED(pin->ConnectedTo(connected.ReleaseAndGetAddressOf())) || !connected) return;
    PIN_INFO info = {};
    if (FAILED(connected->QueryPinInfo(&info)) || !info.pFilter) return;
    ComPtr<IBaseFilter> filter(info.pFilter);
    // QueryPinInfo returns the filter with a reference added; that one is given back here, now
    // that the ComPtr holds the filter.
    info.pFilter->Release();
    ComPtr<IEnumPins> pins;
    if (SUCCEEDED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) && pins) {
        // The outputs are gathered before recursing, because disconnecting may change a filter's
        // pins and put the enumerator out of sync.
        std::vector<ComPtr<IPin>> outputs;
        for (;;) {
            ComPtr<IPin> next;
            if (pins->Next(1, next.ReleaseAndGetAddressOf(), nullptr) != S_OK || !next) break;
            PIN_DIRECTION direction;
            if (SUCCEEDED(next->QueryDirection(&direction)) && direction == PINDIR_OUTPUT) outputs.push_back(next);
        }
        for (auto& output : outputs) RemoveFiltersBehindPin(output.Get());
    }
    // Removing the filter also disconnects its pins, which frees the pin this call started from
    // for a new connection.
    FilterGraph->RemoveFilter(filter.Get());
}

// Puts one converter between two pins. On false the converter is out of the graph again and both
// pins are free, so the caller can try another one.
bool TRecordForm::ConnectThroughFilter(REFCLSID clsid, IPin* from, IPin* to) {
    ComPtr<IBaseFilter> filter;
    try {
        filter = CreateFilterByCLSID(clsid);
    } catch (const Exception&) {
        // A converter that cannot be created counts as one that does not fit, so that the next one
        // is still tried.
        return false;
    }
    if (FAILED(FilterGraph->AddFilter(filter.Get(), GetFilterFriendlyName(clsid).c_str()))) return false;
    ComPtr<IPin> input = FindUnconnectedPin(filter.Get(), PINDIR_INPUT);
    ComPtr<IPin> output = FindUnconnectedPin(filter.Get(), PINDIR_OUTPUT);
    if (input && output && SUCCEEDED(FilterGraph->ConnectDirect(from, input.Get(), nullptr)) &&
        SUCCEEDED(FilterGraph->ConnectDirect(output.Get(), to, nullptr)))
        return true;
    // Also undoes the first connection when only the second one failed.
    FilterGraph->RemoveFilter(filter.Get());
    return false;
}

void TRecordForm::SelectionFailed() {
    QualityTrackBar->SetEnabled(false);
    ConfigureButton->SetEnabled(false);
    AboutButton->SetEnabled(false);
    // On the handler's early exits OutputPin is still null, so this turns Start off whatever the
    // file name is.
    UpdateRecordButton();
}

void TRecordForm::VideoEncoderListViewSelectItem(int index) {
    try {
        // The previous encoder and pin are let go before any step that can fail, so that a failed
        // choice cannot record through the old one.
        EncoderFilter.Reset();
        OutputPin.Reset();
        if (CapturePin) RemoveFiltersBehindPin(CapturePin.Get());
        const auto* descriptor = static_cast<const TDSFilter*>(VideoEncoderListView->ItemData(index));
        EncoderFilter = Encoder.SelectEncoder(descriptor);
        // Row 0 needs no encoder: the capture pin itself feeds the file. A null filter on any
        // other row means that the encoder failed to load.
        if (!EncoderFilter && index == 0) {
            OutputPin = CapturePin;
        } else {
            const std::wstring name = descriptor ? descriptor->Name : L"";
            if (!EncoderFilter || FAILED(FilterGraph->AddFilter(EncoderFilter.Get(), name.c_str()))) {
                ShowMessageBox(Handle(), name + L" failed to load!", MB_OK | MB_ICONWARNING);
                return SelectionFailed();
            }
            ComPtr<IPin> input = FindUnconnectedPin(EncoderFilter.Get(), PINDIR_INPUT);
            ComPtr<IPin> output = FindUnconnectedPin(EncoderFilter.Get(), PINDIR_OUTPUT);
            if (!input || !output) {
                ShowMessageBox(Handle(), L"Video encoder pins not found!", MB_OK | MB_ICONWARNING);
                return SelectionFailed();
            }
            // Tries a direct connection, then one through the colour space converter, then one
            // through the AVI decompressor, stopping at the first that works. ConnectDirect
            // inserts no filters by itself, so these are the only routes.
            if (FAILED(FilterGraph->ConnectDirect(CapturePin.Get(), input.Get(), nullptr)) &&
                !ConnectThroughFilter(CLSID_Colour, CapturePin.Get(), input.Get()) &&
                !ConnectThroughFilter(CLSID_AVIDec, CapturePin.Get(), input.Get())) {
                ShowMessageBox(Handle(), name + L" is not compatible with the capture format!", MB_OK | MB_ICONWARNING);
                return SelectionFailed();
            }
            // The settings are applied before OutputPin is set, so an exception here still leaves
            // Start off.
            Encoder.WriteState(EncoderFilter.Get());
            OutputPin = output;
        }
        QualityTrackBar->SetEnabled(Encoder.HasQuality);
        ConfigureButton->SetEnabled(EncoderFilter && HasPropertyPages(EncoderFilter.Get()));
        bool about = false;
        ComPtr<IAMVfwCompressDialogs> dialogs;
        if (EncoderFilter && SUCCEEDED(EncoderFilter->QueryInterface(IID_IAMVfwCompressDialogs, dialogs.AsVoidOut())) &&
            dialogs)
            about = dialogs->ShowDialog(kAboutQuery, nullptr) == S_OK;
        AboutButton->SetEnabled(about);
        UpdateQuality();
        UpdateRecordButton();
    } catch (...) {
        // Disables the controls, then passes the error on so that it is still reported.
        SelectionFailed();
        throw;
    }
}

void TRecordForm::QualityTrackBarChange() {
    const int position = QualityTrackBar->Position();
    QualityLabel->SetText(QualityText(position));
    // Position 45678 becomes 0.45678. Without quality support the encoder's value is left alone,
    // even when UpdateQuality sets the slider to 0.
    if (Encoder.HasQuality) Encoder.Quality = position / 100000.0;
}

void TRecordForm::UpdateQuality() {
    // Rounded rather than cut off, so that 0.45678 returns to 45678 even if the product falls just
    // short of it.
    QualityTrackBar->SetPosition(Encoder.HasQuality ? static_cast<int>(std::lround(Encoder.Quality * 100000)) : 0);
    // Set here too, so the text is right whether or not moving the slider raises OnChange.
    QualityLabel->SetText(QualityText(QualityTrackBar->Position()));
}

void TRecordForm::UpdateRecordButton() {
    const std::wstring name = Trimmed(FilenameEdit->Text());
    // Runs after changes to either the name or the encoder, so the two can be chosen in any order.
    RecordButton->SetEnabled(!name.empty() && FolderExists(name) && OutputPin);
}

void TRecordForm::ConfigureButtonClick() {
    if (!EncoderFilter) return;
    // The pages are modal for the program: this dialog (and the main window under it) is disabled.
    ShowPropertyPages(EncoderFilter.Get(), Handle());
    // The pages change the filter, not Encoder; the state has to be read back before the slider
    // can show a quality changed there.
    Encoder.ReadState(EncoderFilter.Get());
    UpdateQuality();
}

void TRecordForm::AboutButtonClick() {
    if (!Encoder.Filter) return;
    // The dialog is shown by a separate instance that never joins the graph and is released on
    // return.
    ComPtr<IBaseFilter> instance = Encoder.Filter->CreateInstance();
    ComPtr<IAMVfwCompressDialogs> dialogs;
    if (instance && SUCCEEDED(instance->QueryInterface(IID_IAMVfwCompressDialogs, dialogs.AsVoidOut())) && dialogs)
        dialogs->ShowDialog(kAbout, Handle());
}

void TRecordForm::SelFileButtonClick() {
    SaveDialog.FileName = FilenameEdit->Text();
    if (SaveDialog.Execute(Handle())) FilenameEdit->SetText(SaveDialog.FileName);
}

void TRecordForm::RecordButtonClick() {
    const std::wstring name = FilenameEdit->Text();
    // Nothing exists under this name, so the dialog can end without a question.
    if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) {
        ModalResult = mrOk;
        return;
    }
    const int answer = ShowMessageBox(Handle(), L"'" + name + L"' already exists.\r\rOverwrite the file?",
                                      MB_YESNOCANCEL | MB_ICONQUESTION);
    // No and Cancel both return to the dialog with ModalResult unset, so another name can be
    // entered.
    if (answer != IDYES) return;
    // A file that stays would meet the recording: say so and let the user choose another name.
    if (!DeleteFileW(name.c_str())) {
        // Read at once, before building the message can call something that overwrites it.
        const DWORD error = GetLastError();
        ShowMessageBox(Handle(), L"'" + name + L"' could not be deleted.\r\r" + SysErrorMessage(error),
                       MB_OK | MB_ICONWARNING);
        return;
    }
    ModalResult = mrOk;
}

// The passed pin is the capture pin on entry; with "Uncompressed" the same pin comes back. Cancel
// restores neither the encoder object nor the graph, where the filters of the last selection stay
// connected.
bool ExecuteEncoderDialog(TDSEncoder& encoder, ICaptureGraphBuilder2* builder, ComPtr<IPin>& pin,
                          std::wstring& fileName) {
    TRecordForm form(encoder, builder, pin.Get());
    form.FillEncoderList();
    form.FilenameEdit->SetText(fileName);
    form.UpdateQuality();
    form.UpdateRecordButton();
    if (form.ShowModal() != mrOk) return false;
    fileName = form.FilenameEdit->Text();
    pin = form.OutputPin;
    return true;
}

bool ExecuteRecordDialog(HWND, ICaptureGraphBuilder2* builder, ComPtr<IPin>& pin, std::wstring& fileName) {
    const std::wstring key = std::wstring(L"\\") + TWRegistryKey;
    TDSEncoder encoder;
    encoder.Load(key);
    if (!ExecuteEncoderDialog(encoder, builder, pin, fileName)) return false;
    // Reached only after Start; on Cancel the changed settings vanish with the local encoder.
    encoder.Save(key);
    return true;
}

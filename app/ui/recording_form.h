// The recording dialog: the video encoder (or none) with its quality, configuration and About
// dialogs, and the AVI file. Each chosen encoder goes into the stopped graph at once behind the
// capture pin, so that an encoder that does not fit is reported before the recording starts.
#pragma once

#include "app/ui/encoder_filter.h"
#include "app/winkit/common_controls.h"
#include "app/winkit/controls.h"
#include "app/winkit/dialogs.h"
#include "app/winkit/form.h"

class TRecordForm : public TForm {
public:
    TRecordForm(TDSEncoder& encoder, ICaptureGraphBuilder2* builder, IPin* capturePin);
    ~TRecordForm() override;

    // The encoders of the system behind "Uncompressed"; selects the encoder's stored choice.
    void FillEncoderList();
    void UpdateRecordButton();
    void UpdateQuality();

    TListView* VideoEncoderListView;
    TLabel* QualityCaptionLabel;
    TTrackBar* QualityTrackBar;
    TLabel* QualityLabel;
    TButton* ConfigureButton;
    TButton* AboutButton;
    TLabel* FilenameCaptionLabel;
    TEdit* FilenameEdit;
    TButton* SelFileButton;
    TButton* RecordButton;
    TButton* CancelButton;
    TSaveDialog SaveDialog;

    TDSEncoder& Encoder;
    ComPtr<ICaptureGraphBuilder2> Builder;
    ComPtr<IGraphBuilder> FilterGraph;
    ComPtr<IBaseFilter> EncoderFilter;
    ComPtr<IPin> CapturePin;
    ComPtr<IPin> OutputPin;  // feeds the AVI Mux; none while the selection is not usable
    TDSFilterList Descriptors;

private:
    void FormCreate();
    void VideoEncoderListViewSelectItem(int index);
    void SelectionFailed();
    void RemoveFiltersBehindPin(IPin* pin);
    bool ConnectThroughFilter(REFCLSID clsid, IPin* from, IPin* to);
    ComPtr<IPin> FindUnconnectedPin(IBaseFilter* filter, PIN_DIRECTION direction);
    void QualityTrackBarChange();
    void ConfigureButtonClick();
    void AboutButtonClick();
    void SelFileButtonClick();
    void RecordButtonClick();
};

// Shows the dialog modally for the encoder; true when it ended with Start: pin is then the pin that
// feeds the AVI Mux and fileName the file to record to. Otherwise both stay as they were.
bool ExecuteEncoderDialog(TDSEncoder& encoder, ICaptureGraphBuilder2* builder, ComPtr<IPin>& pin,
                          std::wstring& fileName);

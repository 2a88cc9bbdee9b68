// The recording chain behind the Smart Tee's capture output: a dropping Media Sample Buffer, an
// optional encoding branch with a waiting buffer behind it, the AVI Mux and the File Writer, each
// connected directly in this order.
#include "app/graphs/twinloom_playback_graph.h"

#include "app/graphs/portable/recording_budget.h"
#include "app/toolkit/directshow_helpers.h"
#include "app/toolkit/filter_factory.h"
#include "shared/tw_guids.h"

namespace {

uint64_t SystemPhysicalMemory() {
    MEMORYSTATUSEX status = {};
    // The call fails unless the structure's size is filled in first.
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;  // a failed query counts as none
}

std::wstring LibraryBesideProgram() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that fills the whole array may be cut off and is dropped. For an empty path
    // find_last_of gives npos, which plus 1 wraps to 0, so the bare library name remains.
    // Otherwise C:\\App\\a.exe becomes C:\\App\\Twinloom.dll.
    std::wstring p(path, n < MAX_PATH ? n : 0);
    return p.substr(0, p.find_last_of(L"\\/") + 1) + L"Twinloom.dll";
}

constexpr wchar_t kBufferName[] = L"Corvane Media Sample Buffer";

}  // namespace

// While recording, the output's own FORMAT_VideoInfo video types are tried one by one in the order
// offered, and the first that connects wins. If none does, or when not recording, the base class
// makes the connection.
HRESULT TTwinloomPlaybackGraph::ConnectToSmartTee(IPin* output, IPin* teeInput) {
    if (Recording) {
        ComPtr<IEnumMediaTypes> types;
        AM_MEDIA_TYPE* type = nullptr;
        if (SUCCEEDED(output->EnumMediaTypes(types.ReleaseAndGetAddressOf()))) {
            while (types->Next(1, &type, nullptr) == S_OK) {
                const bool videoInfo = IsEqualGUID(type->majortype, MEDIATYPE_Video) &&
                                       IsEqualGUID(type->formattype, FORMAT_VideoInfo) &&
                                       type->cbFormat >= sizeof(VIDEOINFOHEADER) && type->pbFormat;
                HRESULT hr = videoInfo ? FilterGraph->ConnectDirect(output, teeInput, type) : E_FAIL;
                // Each enumerated type belongs to this loop and is freed before the return,
                // whether or not it connected.
                DeleteMediaType(type);
                if (SUCCEEDED(hr)) return hr;
            }
        }
    }
    return TStereoLivePlaybackGraph::ConnectToSmartTee(output, teeInput);
}

// Adds one buffer filter with the sample limit and the given byte budget, and hands its
// configuration interface back through config. When recording with an encoder this runs twice, and
// each buffer gets the full budget.
ComPtr<IBaseFilter> TTwinloomPlaybackGraph::AddBuffer(int budget, ComPtr<IMSBConfig>& config) {
    ComPtr<IBaseFilter> buffer =
        CreateFilterFromLibrary(LibraryPath.empty() ? LibraryBesideProgram() : LibraryPath, CLSID_MSB);
    AddFilter(buffer.Get(), kBufferName);
    if (FAILED(buffer.As(IID_IMSBConfig, &config))) throw EIntfCastError();
    config->SetParameter(MSBParam_MaxBuffers, twgraphs::kRecordingBufferLimit);
    config->SetParameter(MSBParam_BufferBudget, budget);
    return buffer;
}

void TTwinloomPlaybackGraph::AddRecordingBranch(IPin* capturePin) {
    if (!Recording) return;
    // TRUE restricts the search to unconnected pins. A failed search yields a null pin, which the
    // callers below test.
    auto bufferPin = [&](IBaseFilter* filter, PIN_DIRECTION direction) {
        ComPtr<IPin> pin;
        if (FAILED(CaptureBuilder->FindPin(filter, direction, nullptr, nullptr, TRUE, 0, pin.ReleaseAndGetAddressOf())))
            pin.Reset();
        return pin;
    };

    // The buffer behind the capture output drops samples when full rather than hold the capture filter.
    const int budget = twgraphs::RecordingBufferBudget(PhysicalMemory ? PhysicalMemory() : SystemPhysicalMemory());
    ComPtr<IBaseFilter> first = AddBuffer(budget, EncoderBuffer);
    EncoderBuffer->SetParameter(MSBParam_WaitWhenFull, 0);
    ComPtr<IPin> firstIn = bufferPin(first.Get(), PINDIR_INPUT);
    ComPtr<IPin> firstOut = bufferPin(first.Get(), PINDIR_OUTPUT);
    if (!firstIn || !firstOut) throw ETwinloomPlaybackGraph(L"Media sample buffer pins not found!");
    if (FAILED(FilterGraph->ConnectDirect(capturePin, firstIn.Get(), nullptr)))
        throw Exception(L"Could not connect media sample buffer!");

    // pin is the end of the chain so far. The callback may replace it with an encoder's output or
    // leave it alone, and the comparison below tells which.
    ComPtr<IPin> pin = firstOut;
    std::wstring fileName;
    if (OnChooseEncoder && !OnChooseEncoder(CaptureBuilder.Get(), pin, fileName)) {
        // The caller rebuilds without a chain once this build has returned.
        m_cancelled = true;
        return;
    }
    if (!pin) throw ETwinloomEncoderError(L"Encoder output pin missing!");

    // Without an encoder the single buffer is the one in front of the disk, so its interface moves
    // to DiskBuffer and EncoderBuffer ends up empty.
    if (pin.Get() == firstOut.Get()) {
        DiskBuffer = EncoderBuffer;
        EncoderBuffer.Reset();
    } else {
        // The encoder waits for the disk behind a second buffer (the filter's default).
        ComPtr<IBaseFilter> second = AddBuffer(budget, DiskBuffer);
        ComPtr<IPin> secondIn = bufferPin(second.Get(), PINDIR_INPUT);
        ComPtr<IPin> secondOut = bufferPin(second.Get(), PINDIR_OUTPUT);
        if (!secondIn || !secondOut) throw ETwinloomPlaybackGraph(L"Media sample buffer pins not found!");
        if (FAILED(FilterGraph->ConnectDirect(pin.Get(), secondIn.Get(), nullptr))) {
            // When the encoder's output refuses the second buffer, the chain goes on without it.
            // pin stays the encoder's output and connects straight to the mux, and DiskBuffer then
            // refers to the first buffer.
            RemoveFilter(second.Get());
            DiskBuffer = EncoderBuffer;
            EncoderBuffer.Reset();
        } else {
            pin = secondOut;
        }
    }

    ComPtr<IBaseFilter> mux;
    try {
        mux = AddFilterByCLSID(CLSID_AviDest);
    } catch (const Exception&) {
        throw Exception(L"Could not add 'AVI Mux' filter to the graph.");
    }
    ComPtr<IPin> muxIn, muxOut;
    if (FAILED(FindPin(mux.Get(), L"Input 01", muxIn)) || !muxIn || FAILED(FindPin(mux.Get(), L"AVI Out", muxOut)) ||
        !muxOut)
        throw Exception(L"Could not find 'AVI Mux' pins!");
    // A direct connection brings in no converter: the mux must accept what the encoder or buffer
    // delivers, or the recording fails here.
    if (FAILED(FilterGraph->ConnectDirect(pin.Get(), muxIn.Get(), nullptr)))
        throw Exception(L"The video encoder is not compatible with the AVI format!");
    ComPtr<IAMStreamControl> streamControl;
    // The interface is not kept; a mux input that lacks it ends the build.
    if (FAILED(muxIn.As(IID_IAMStreamControl, &streamControl)))
        throw Exception(L"Could not get stream control interface!");

    ComPtr<IBaseFilter> writer;
    try {
        writer = AddFilterByCLSID(CLSID_FileWriter);
    } catch (const Exception&) {
        throw Exception(L"Could not add file writer to the graph!");
    }
    ComPtr<IFileSinkFilter> sink;
    if (FAILED(writer.As(IID_IFileSinkFilter, &sink))) throw EIntfCastError();
    // Only S_OK passes: another success code counts as a failure too.
    if (sink->SetFileName(fileName.c_str(), nullptr) != S_OK) throw Exception(L"Could not set file name!");
    ComPtr<IPin> writerIn;
    if (FAILED(FindPin(writer.Get(), L"in", writerIn)) || !writerIn)
        throw Exception(L"Could not find file writer pin!");
    if (FAILED(FilterGraph->ConnectDirect(muxOut.Get(), writerIn.Get(), nullptr)))
        throw Exception(L"Could not connect 'AVI Mux' output!");
}

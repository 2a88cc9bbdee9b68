// The demultiplexer pins of a transport-stream source: a "Video" pin for PID 0x810 and an "Audio" pin
// for PID 0x814, each rendered behind the demultiplexer the graph placed.
#include "app/graphs/live_playback_graph.h"

// bdaiface.h compiles only after ks.h and ksmedia.h.
#include <ks.h>
#include <ksmedia.h>
#include <bdaiface.h>
#include <dvdmedia.h>
#include <mmreg.h>

namespace {

constexpr ULONG kVideoPid = 0x810;
constexpr ULONG kAudioPid = 0x814;

// The returned type borrows info as its format block. info must therefore outlive every use of the
// type, and the type must not be passed to DeleteMediaType. Header fields not set here stay zero.
AM_MEDIA_TYPE VideoPinType(MPEG2VIDEOINFO* info) {
    ZeroMemory(info, sizeof(*info));
    info->hdr.rcSource.right = 1440;
    info->hdr.rcSource.bottom = 1080;
    info->hdr.bmiHeader.biWidth = 1440;
    info->hdr.bmiHeader.biHeight = 1080;
    AM_MEDIA_TYPE type = {};
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
    type.bFixedSizeSamples = TRUE;
    type.bTemporalCompression = FALSE;
    type.lSampleSize = 0;
    type.formattype = FORMAT_MPEG2Video;
    type.cbFormat = sizeof(MPEG2VIDEOINFO);
    type.pbFormat = reinterpret_cast<BYTE*>(info);
    return type;
}

// The block holds an 18-byte WAVEFORMATEX and the 22 extra bytes that cbSize announces, 40 in all;
// the extra bytes stay zero. Taking the array by reference makes sizeof(block) 40 instead of the
// size of a pointer. The caller keeps the memory, as with the video type.
AM_MEDIA_TYPE AudioPinType(BYTE (&block)[40]) {
    ZeroMemory(block, sizeof(block));
    auto* wave = reinterpret_cast<WAVEFORMATEX*>(block);
    wave->wFormatTag = WAVE_FORMAT_MPEG;
    wave->nChannels = 2;
    wave->nSamplesPerSec = 48000;
    wave->cbSize = 22;
    AM_MEDIA_TYPE type = {};
    type.majortype = MEDIATYPE_Audio;
    type.subtype = MEDIASUBTYPE_MPEG1Payload;
    type.bFixedSizeSamples = TRUE;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof(block);
    type.pbFormat = block;
    return type;
}

// Maps a single PID, so the count is 1 and the address of the parameter serves as the array. The
// two texts let the exception tell which pin and which step failed.
void MapPid(IPin* pin, ULONG pid, const wchar_t* noMap, const wchar_t* mapFailed) {
    ComPtr<IMPEG2PIDMap> map;
    if (FAILED(pin->QueryInterface(IID_IMPEG2PIDMap, map.AsVoidOut()))) throw ECreateGraph(noMap);
    if (FAILED(map->MapPID(1, &pid, MEDIA_ELEMENTARY_STREAM))) throw ECreateGraph(mapFailed);
}

}  // namespace

// Runs after BuildCaptureGraph has rendered the stream pin, because the demultiplexer is looked up
// by name among the filters already in the graph. If none is found the method returns without
// raising; an intermediate filter still waiting then makes BuildCaptureGraph raise.
void TStereoLivePlaybackGraph::AddDemultiplexerPins() {
    ComPtr<IBaseFilter> demux;
    ComPtr<IMpeg2Demultiplexer> control;
    if (FAILED(FilterGraph->FindFilterByName(L"MPEG-2 Demultiplexer", demux.ReleaseAndGetAddressOf())) || !demux ||
        FAILED(demux.As(IID_IMpeg2Demultiplexer, &control)))
        return;

    MPEG2VIDEOINFO videoInfo;
    AM_MEDIA_TYPE videoType = VideoPinType(&videoInfo);
    ComPtr<IPin> video;
    if (FAILED(control->CreateOutputPin(&videoType, const_cast<LPWSTR>(L"Video"), video.ReleaseAndGetAddressOf())))
        throw ECreateGraph(L"Could not create MPEG-2 Demultiplexer video pin!");
    MapPid(video.Get(), kVideoPid, L"Could not get PID map interface for video pin!", L"Could not map PID for video pin!");

    BYTE audioBlock[40];
    AM_MEDIA_TYPE audioType = AudioPinType(audioBlock);
    ComPtr<IPin> audio;
    if (FAILED(control->CreateOutputPin(&audioType, const_cast<LPWSTR>(L"Audio"), audio.ReleaseAndGetAddressOf())))
        throw ECreateGraph(L"Could not create MPEG-2 Demultiplexer audio pin!");
    MapPid(audio.Get(), kAudioPid, L"Could not get PID map interface for audio pin!", L"Could not map PID for audio pin!");

    if (Builder) {
        ComPtr<IPin> current = video;
        // Still set only when ConnectIntermediate could not join the filter to the capture pin.
        // That attempt already added it to the graph, so here it only needs connecting between the
        // video pin and the renderer.
        if (IntermediateFilter) {
            ComPtr<IPin> input = FindUnconnectedPin(IntermediateFilter.Get(), PINDIR_INPUT, 0);
            ComPtr<IPin> output = FindUnconnectedPin(IntermediateFilter.Get(), PINDIR_OUTPUT, 0);
            if (!input || !output) throw ECreateGraph(L"Could not connect intermediate filter!");
            CheckRenderResult(ConnectPins(video.Get(), input.Get()));
            current = output;
            // Clearing the pointer marks the filter as connected; BuildCaptureGraph raises if it
            // is still set afterwards.
            IntermediateFilter.Reset();
        }
        CheckRenderResult(Builder->RenderPin(current.Get(), GraphBuilder.Get()));
        CheckRenderResult(Builder->RenderPin(audio.Get(), GraphBuilder.Get()));
    } else {
        CheckRenderResult(GraphBuilder->Render(video.Get()));
        CheckRenderResult(GraphBuilder->Render(audio.Get()));
    }
}

// Connecting a device output to one of the capture filter's inputs: through an offered intermediate
// filter, through an MPEG-2 demultiplexer, directly, or through any registered filter that takes it.
#include "filters/capture/capture_chain.h"
#include "filters/capture/chain_helpers.h"
#include "filters/capture/tw_filter.h"

#include <mmreg.h>
#include <ks.h>
#include <ksmedia.h>
#include <bdaiface.h>

#include <cstring>

namespace {

const wchar_t kDemultiplexerName[] = L"MPEG-2Demultiplexer";
// Packet identifiers that ConnectMpeg2Demux maps to the three outputs it creates.
constexpr ULONG kVideoPid = 0x810;
constexpr ULONG kAudioPid = 0x814;
constexpr ULONG kAuxPid = 0x811;

// The first media type the pin enumerates; false when it has none.
bool FirstMediaType(IPin* pin, GUID* major, GUID* subtype) {
  ComPtr<IEnumMediaTypes> types;
  if (FAILED(pin->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || !types) return false;
  MediaTypePtr type;
  if (types->Next(1, type.ReleaseAndGetAddressOf(), nullptr) != S_OK || !type.Get()) return false;
  *major = type->majortype;
  *subtype = type->subtype;
  return true;
}

// Goes through all offered types, not just the first, because a pin may list the transport stream
// after others.
bool OffersTransportStream(IPin* pin) {
  ComPtr<IEnumMediaTypes> types;
  if (FAILED(pin->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || !types) return false;
  MediaTypePtr type;
  while (types->Next(1, type.ReleaseAndGetAddressOf(), nullptr) == S_OK && type.Get()) {
    if (type->subtype == MEDIASUBTYPE_MPEG2_TRANSPORT) return true;
  }
  return false;
}

// DV decoders show the configured size when it is one of theirs.
void SetDvDisplayResolution(IBaseFilter* filter, int width, int height) {
  ComPtr<IIPDVDec> decoder;
  // Filters without this interface are passed over, so the call can be made for every filter that
  // joins a path.
  if (FAILED(filter->QueryInterface(IID_IIPDVDec, decoder.AsVoidOut())) || !decoder) return;
  struct Rule {
    int width, height1, height2, resolution;
  };
  // Each row pairs a width with two heights: 720x576 matches the first row by its second height
  // and gives full resolution. A size such as 640x480 matches no row and leaves the decoder's
  // setting alone.
  static const Rule kRules[] = {{720, 480, 576, DVRESOLUTION_FULL},
                                {360, 240, 288, DVRESOLUTION_HALF},
                                {180, 120, 144, DVRESOLUTION_QUARTER},
                                {88, 60, 72, DVRESOLUTION_DC}};
  for (const Rule& rule : kRules) {
    if (width == rule.width && (height == rule.height1 || height == rule.height2)) {
      decoder->put_IPDisplay(rule.resolution);
      return;
    }
  }
}

// Output types of the demultiplexer: fixed-size samples, no temporal compression, sample size 0.
void InitDemuxType(AM_MEDIA_TYPE* type, const GUID& major, const GUID& subtype, const GUID& format, BYTE* block,
                   ULONG blockSize) {
  *type = AM_MEDIA_TYPE{};
  type->majortype = major;
  type->subtype = subtype;
  type->formattype = format;
  type->bFixedSizeSamples = TRUE;
  type->bTemporalCompression = FALSE;
  type->lSampleSize = 0;
  type->cbFormat = blockSize;
  // The block stays the caller's: it must outlive the use of the type and must not be freed
  // through it.
  type->pbFormat = block;
}

// Everything but the size stays zero, the sequence header length included, so the size of the
// structure is the size of the whole format block.
MPEG2VIDEOINFO DemuxVideoInfo(int width, int height) {
  MPEG2VIDEOINFO info;
  std::memset(&info, 0, sizeof(info));
  SetRect(&info.hdr.rcSource, 0, 0, width, height);
  info.hdr.bmiHeader.biWidth = width;
  info.hdr.bmiHeader.biHeight = height;
  return info;
}

// Creates an output pin of the demultiplexer and maps one PID to it; the pin when both worked.
ComPtr<IPin> CreateMappedOutput(IMpeg2Demultiplexer* demux, AM_MEDIA_TYPE* type, const wchar_t* name, ULONG pid,
                                MEDIA_SAMPLE_CONTENT content) {
  ComPtr<IPin> pin;
  if (FAILED(demux->CreateOutputPin(type, const_cast<LPWSTR>(name), pin.ReleaseAndGetAddressOf())) || !pin)
    return nullptr;
  ComPtr<IMPEG2PIDMap> map;
  if (FAILED(pin->QueryInterface(IID_IMPEG2PIDMap, map.AsVoidOut())) || !map) return nullptr;
  ULONG pids[1] = {pid};
  map->MapPID(1, pids, content);
  return pin;
}

}  // namespace

// Tries the ways in a fixed order: the offered intermediate, a demultiplexer for transport
// streams, a direct connection, and last a search through the registered filters. It and
// ConnectThroughFilter call each other, one filter deeper each time, until an output reaches the
// target. On success, used tells whether the intermediate became part of the path.
bool CaptureChain::ConnectToInput(IPin* output, IPin* target, IBaseFilter* intermediate, LPCWSTR name, bool* used,
                         ChainPath& path) {
  if (intermediate && ConnectThroughFilter(name, intermediate, output, target, nullptr, nullptr, used, path)) {
    // Set after the inner call, which offers no further intermediate and writes false when it ends
    // in a direct connection.
    if (used) *used = true;
    return true;
  }
  if (ConnectMpeg2Demux(output, target, intermediate, name, used, path)) return true;
  if (m_filter.Graph()->ConnectDirect(output, target, nullptr) == S_OK) {
    if (used) *used = false;
    return true;
  }
  return ConnectThroughRegisteredFilter(output, target, intermediate, name, used, path);
}

bool CaptureChain::ConnectThroughRegisteredFilter(IPin* output, IPin* target, IBaseFilter* intermediate, LPCWSTR name,
                                         bool* used, ChainPath& path) {
  // A full path ends the recursion here, before another round of candidates is enumerated and
  // created.
  if (path.Full()) return false;
  // One pair of major type and subtype, the layout the filter mapper reads, hence the count of 1
  // in the call below.
  GUID types[2];
  if (!FirstMediaType(output, &types[0], &types[1])) return false;
  ComPtr<IFilterMapper2> mapper;
  if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                              mapper.AsVoidOut())))
    return false;
  // One above MERIT_DO_NOT_USE: the library's own filters never come up.
  ComPtr<IEnumMoniker> found;
  // Asks for exact matches on the input type and for filters that have an output, since a
  // candidate must lead on to the target.
  HRESULT hr = mapper->EnumMatchingFilters(found.ReleaseAndGetAddressOf(), 0, TRUE, MERIT_DO_NOT_USE + 1, TRUE, 1,
                                           types, nullptr, nullptr, FALSE, TRUE, 0, nullptr, nullptr, nullptr);
  if (FAILED(hr) || !found) return false;
  ComPtr<IMoniker> moniker;
  while (found->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    wchar_t filterName[MAX_FILTER_NAME];
    if (!ReadFriendlyName(moniker.Get(), filterName, MAX_FILTER_NAME)) continue;
    CLSID clsid = ReadMonikerClass(moniker.Get());
    // Checked before binding, so that a filter already in the path is not created just to be
    // refused by ConnectThroughFilter. A class that could not be read cannot be compared and is
    // let through.
    if (!IsEqualCLSID(clsid, CLSID_NULL) && path.Contains(clsid)) continue;
    ComPtr<IBaseFilter> filter;
    if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.AsVoidOut())) || !filter) continue;
    // The first candidate that reaches the target wins. A failed one has been taken out of the
    // graph again before the next is tried.
    if (ConnectThroughFilter(filterName, filter.Get(), output, target, intermediate, name, used, path)) return true;
  }
  return false;
}

// Adds the filter, connects upstream to the first visible input that accepts it, then tries each
// visible output towards the target. The filter stays in the graph only if one of them gets there.
bool CaptureChain::ConnectThroughFilter(LPCWSTR name, IBaseFilter* filter, IPin* upstream, IPin* target, IBaseFilter* next,
                               LPCWSTR nextName, bool* used, ChainPath& path) {
  CLSID clsid = ClassOf(filter);
  // No known class appears twice in a path. Otherwise a filter whose output suits its own input
  // could be stacked on itself until the path was full.
  if (path.Full() || (!IsEqualCLSID(clsid, CLSID_NULL) && path.Contains(clsid))) return false;
  if (!AddChainFilter(filter, name)) return false;
  // Done ahead of the connections, because they settle the picture size.
  SetDvDisplayResolution(filter, m_filter.Settings().Width, m_filter.Settings().Height);

  bool inputConnected = false;
  for (const ComPtr<IPin>& input : VisiblePins(filter, PINDIR_INPUT)) {
    if (m_filter.Graph()->ConnectDirect(upstream, input.Get(), nullptr) == S_OK) {
      inputConnected = true;
      break;
    }
  }
  bool connected = false;
  if (inputConnected) {
    // The path works as a stack: the class is present while the outputs are tried and comes off
    // again on success and failure alike, so the caller gets the path back as it passed it.
    path.filters.push_back(clsid);
    for (const ComPtr<IPin>& output : VisiblePins(filter, PINDIR_OUTPUT)) {
      if (ConnectToInput(output.Get(), target, next, nextName, used, path)) {
        connected = true;
        break;
      }
    }
    path.filters.pop_back();
  }
  // Removing the filter also breaks its input connection.
  if (!connected) RemoveChainFilter(filter);
  return connected;
}

// Returns whether the video output reached the target. False lets ConnectToInput go on to its
// remaining ways.
bool CaptureChain::ConnectMpeg2Demux(IPin* output, IPin* target, IBaseFilter* intermediate, LPCWSTR name, bool* used,
                            ChainPath& path) {
  if (!OffersTransportStream(output)) return false;
  ComPtr<IBaseFilter> demux;
  if (FAILED(CoCreateInstance(CLSID_MPEG2Demultiplexer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              demux.AsVoidOut())) ||
      !demux)
    return false;
  ComPtr<IMpeg2Demultiplexer> control;
  if (FAILED(demux->QueryInterface(IID_IMpeg2Demultiplexer, control.AsVoidOut())) || !control) return false;

  MPEG2VIDEOINFO videoInfo = DemuxVideoInfo(m_filter.Settings().Width, m_filter.Settings().Height);
  AM_MEDIA_TYPE video;
  InitDemuxType(&video, MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2Video,
                reinterpret_cast<BYTE*>(&videoInfo), sizeof(videoInfo));
  bool connected = false;
  // The video pin must exist before ConnectThroughFilter lists the outputs. The audio and
  // auxiliary pins are created after that, so the search for a way to the target does not spend
  // tries on them.
  if (CreateMappedOutput(control.Get(), &video, L"Video", kVideoPid, MEDIA_ELEMENTARY_STREAM)) {
    connected = ConnectThroughFilter(kDemultiplexerName, demux.Get(), output, target, intermediate, name, used, path);
  }

  MPEG1WAVEFORMAT audioInfo;
  std::memset(&audioInfo, 0, sizeof(audioInfo));
  audioInfo.wfx.wFormatTag = WAVE_FORMAT_MPEG;
  audioInfo.wfx.nChannels = 2;
  audioInfo.wfx.nSamplesPerSec = 48000;
  // Counts the bytes that follow the basic structure: 40 - 18 = 22.
  audioInfo.wfx.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
  AM_MEDIA_TYPE audio;
  InitDemuxType(&audio, MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Payload, FORMAT_WaveFormatEx,
                reinterpret_cast<BYTE*>(&audioInfo), sizeof(audioInfo));
  // The result is not looked at, because the video connection stands without this pin.
  CreateMappedOutput(control.Get(), &audio, L"Audio", kAudioPid, MEDIA_ELEMENTARY_STREAM);

  MPEG2VIDEOINFO auxInfo = DemuxVideoInfo(m_filter.Settings().Width, m_filter.Settings().Height);
  AM_MEDIA_TYPE aux;
  InitDemuxType(&aux, MEDIATYPE_MPEG2_PES, MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2Video,
                reinterpret_cast<BYTE*>(&auxInfo), sizeof(auxInfo));
  // The transport payload keeps the PES packets with their headers, as the PES major type
  // promises; the elementary stream mapping used for the other two pins delivers the data without
  // them.
  CreateMappedOutput(control.Get(), &aux, L"Aux", kAuxPid, MEDIA_TRANSPORT_PAYLOAD);
  return connected;
}

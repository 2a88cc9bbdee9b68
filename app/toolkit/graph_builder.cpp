/*
 * Builds DirectShow chains from the candidate filters held in Categories. RenderPin hands its pin
 * to RenderPinRecursive, which compares the pin's media types with the category tables and gives
 * fitting candidates to TryCandidate; once one connects, TryCandidate calls RenderPinRecursive for
 * the new filter's outputs, so the two walk downstream depth first and share one path of class
 * keys. ConnectWithEffectFilter instead places a category's filters in series between two pins,
 * and RenderFile finds a source filter by file extension. The constructor leaves the categories
 * without filters, so they have to be filled before any of this can find a candidate.
 */
#include "app/toolkit/graph_builder.h"

#include <algorithm>
#include <cwctype>

#include "app/toolkit/debug_log.h"
#include "app/toolkit/directshow_helpers.h"
#include "app/toolkit/windows_version.h"
#include "app/winkit/com_cast.h"
#include "app/winkit/guid_text.h"

namespace {

const GUID kDtvDvdVideoDecoder = {0x212690FB, 0x83E5, 0x4526, {0x8F, 0xD7, 0x74, 0x47, 0x8B, 0x79, 0x39, 0xCD}};
const GUID kMp3DecoderDmo = {0xBBEEA841, 0x0A63, 0x4F52, {0xA7, 0xAB, 0xA9, 0xB3, 0xA8, 0x4E, 0xD3, 0x8A}};
const GUID kMpeg4VideoDecoder = {0x04FE9017, 0xF873, 0x410E, {0x87, 0x1E, 0xAB, 0x91, 0x66, 0x1A, 0x4E, 0xF7}};
const GUID kDivxDecoder = {0x78766964, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kXvidDecoder = {0x64697678, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// AddFilter answers VFW_S_DUPLICATE_NAME when the name was taken and the filter went in under a
// changed one. Both codes mean the filter is in the graph and must be removed again if it is not
// used.
bool Added(HRESULT hr) { return hr == S_OK || hr == VFW_S_DUPLICATE_NAME; }

// Pass 0 wants the exact subtype. Pass 1 looks only at table entries whose subtype is GUID_NULL,
// which then stand for every subtype of their major type: an entry {video, GUID_NULL} accepts any
// video type, while an entry with a concrete subtype cannot match in that pass.
bool Matches(const AM_MEDIA_TYPE& mt, const CategoryMediaType& pair, int pass) {
    if (!IsEqualGUID(mt.majortype, pair.majorType)) return false;
    return pass == 0 ? IsEqualGUID(mt.subtype, pair.subtype) : IsEqualGUID(pair.subtype, GUID_NULL);
}

bool IsDirection(IPin* pin, PIN_DIRECTION wanted) {
    PIN_DIRECTION direction;
    return SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted;
}

// The output pins of a filter that are rendered: readable pin information and no "~" before the name.
std::vector<ComPtr<IPin>> RenderableOutputs(IBaseFilter* filter) {
    // The pins go into a list, so a caller can connect while looping over it; a live enumerator
    // could fall out of sync when a filter changes its pins.
    std::vector<ComPtr<IPin>> outputs;
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || !pins) return outputs;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK && pin) {
        if (!IsDirection(pin.Get(), PINDIR_OUTPUT)) continue;
        PIN_INFO info = {};
        if (FAILED(pin->QueryPinInfo(&info))) continue;
        // QueryPinInfo adds a reference to the owning filter, which would leak without this
        // release.
        if (info.pFilter) info.pFilter->Release();
        if (info.achName[0] != L'~') outputs.push_back(pin);
    }
    return outputs;
}

std::vector<ComPtr<IPin>> InputPins(IBaseFilter* filter) {
    std::vector<ComPtr<IPin>> inputs;
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || !pins) return inputs;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK && pin) {
        if (IsDirection(pin.Get(), PINDIR_INPUT)) inputs.push_back(pin);
    }
    return inputs;
}

// What tells two candidates apart: the class identifier in one spelling, or the moniker's display name.
std::wstring ClassKey(const TDSFilter& filter) {
    // Moniker display names start with "@" and are compared as they stand.
    if (!filter.Id.empty() && filter.Id[0] == L'@') return filter.Id;
    GUID clsid;
    // Parsing and formatting again gives one key to identifiers that differ only in letter case.
    // Text that does not parse serves as its own key.
    return TryStringToGUID(filter.Id, clsid) ? GUIDToString(clsid) : filter.Id;
}

void AddWhenRegistered(TDSFilterList& list, REFCLSID clsid) {
    if (IsFilterRegistered(clsid)) list.push_back(std::make_unique<TDSFilter>(clsid));
}

}  // namespace

TGraphBuilder::TGraphBuilder() {
    // GetCategory uses the category number as the position in this list, so the categories must be
    // created in ascending order without gaps.
    for (int i = 0; i < kFilterCategoryCount; ++i) Categories.push_back(std::make_unique<TFilterCategory>(i));
}

TDSMediatypeList TGraphBuilder::GetCategoryMediaTypes(int category) {
    TDSMediatypeList list;
    for (const CategoryMediaType& pair : CategoryMediaTypes(category))
        list.push_back(std::make_unique<TDSMediatype>(pair.majorType, pair.subtype));
    return list;
}

void TGraphBuilder::FillCategories() {
    auto fill = [this](int index, auto&& add) {
        TDSFilterList& filters = GetCategory(index).Filters;
        // Only an empty list is filled, so a second call adds no duplicates. A category that
        // stayed empty because nothing was registered is examined again on the next call.
        if (filters.empty()) add(filters);
    };
    fill(0, [](TDSFilterList& l) { l.push_back(std::make_unique<TDSFilter>(CLSID_MPEG1Splitter)); });
    fill(1, [](TDSFilterList& l) { l.push_back(std::make_unique<TDSFilter>(CLSID_CMpegVideoCodec)); });
    fill(2, [](TDSFilterList& l) {
        // The demultiplexer is used only when both checks hold; otherwise the other splitter goes
        // in without a registration check, so this category never ends up empty.
        if (IsFilterRegistered(CLSID_MPEG2Demultiplexer) && IsWindowsVersion(7))
            l.push_back(std::make_unique<TDSFilter>(CLSID_MPEG2Demultiplexer));
        else
            l.push_back(std::make_unique<TDSFilter>(CLSID_MMSPLITTER));
    });
    fill(3, [](TDSFilterList& l) { AddWhenRegistered(l, kDtvDvdVideoDecoder); });
    fill(6, [](TDSFilterList& l) {
        // List order is the order of the attempts: this codec comes before the DMO.
        l.push_back(std::make_unique<TDSFilter>(CLSID_CMpegAudioCodec));
        if (IsDMO(kMp3DecoderDmo)) l.push_back(std::make_unique<TDSFilter>(kMp3DecoderDmo));
    });
    fill(9, [](TDSFilterList& l) { l.push_back(std::make_unique<TDSFilter>(CLSID_AviSplitter)); });
    fill(10, [](TDSFilterList& l) {
        AddWhenRegistered(l, kMpeg4VideoDecoder);
        AddWhenRegistered(l, kDivxDecoder);
    });
    fill(11, [](TDSFilterList& l) {
        AddWhenRegistered(l, kMpeg4VideoDecoder);
        AddWhenRegistered(l, kXvidDecoder);
    });
    fill(12, [](TDSFilterList& l) { AddWhenRegistered(l, CLSID_MjpegDec); });
    fill(18, [](TDSFilterList& l) {
        if (IsFilterRegistered(CLSID_VideoRendererDefault))
            l.push_back(std::make_unique<TDSFilter>(CLSID_VideoRendererDefault));
        else
            l.push_back(std::make_unique<TDSFilter>(CLSID_VideoRenderer));
    });
    fill(19, [](TDSFilterList& l) { l.push_back(std::make_unique<TDSFilter>(CLSID_DSoundRender)); });
}

HRESULT TGraphBuilder::RenderPin(IPin* pin, IGraphBuilder* graphBuilder) {
    // Held here for the whole recursion, because the methods below work with the raw pointer.
    ComPtr<IFilterGraph> graph = InterfaceCast<IFilterGraph>(graphBuilder);
    // The path starts empty, so the length limit and the repeat check cover only filters added
    // from this pin onward.
    std::vector<std::wstring> path;
    return RenderPinRecursive(pin, graphBuilder, graph.Get(), path);
}

HRESULT TGraphBuilder::RenderPinRecursive(IPin* outPin, IGraphBuilder* graphBuilder, IFilterGraph* graph,
                                          std::vector<std::wstring>& path) {
    // The path holds the filters already connected. With a limit of 8, the outputs of the eighth
    // filter are refused here, before their media types are even read; TryCandidate records that
    // code as its result but keeps the chain.
    if (path.size() >= kMaxChainFilters) {
        DebugOut(L"Error: Too many filters on one path, pin not rendered!");
        return VFW_E_CANNOT_RENDER;
    }
    HRESULT result = S_OK;
    bool matched = false, done = false;
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(outPin->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || !types) {
        DebugOut(L"Error: Enumerating media types failed!");
        graphBuilder->Render(outPin);
        return S_OK;  // an unknown pin counts as rendered
    }
    int lastCategory = -1;
    // Exact subtypes are tried in every enabled category before any wildcard entry. An exact match
    // in category 10 therefore wins over a GUID_NULL entry in category 0.
    for (int pass = 0; pass < 2 && !done; ++pass) {
        // A new list for each pass gives a candidate that failed with a direct connection another
        // chance in pass 1, where intermediate filters may be allowed.
        std::vector<std::wstring> tried;  // ids; a candidate that failed is not tried again in this pass
        // Pass 0 leaves the enumerator at its end, so without this pass 1 would see no types.
        types->Reset();
        while (!done) {
            MediaTypeHolder mt;
            if (types->Next(1, mt.Out(), nullptr) != S_OK || !mt.Get()) break;
            for (int c = 0; c < kFilterCategoryCount && !done; ++c) {
                const TFilterCategory& category = GetCategory(c);
                if (!category.Enabled) continue;
                for (const CategoryMediaType& pair : CategoryMediaTypes(c)) {
                    if (!Matches(*mt.Get(), pair, pass)) continue;
                    matched = true;
                    // Logs a category once while consecutive attempts stay within it.
                    if (c != lastCategory) {
                        DebugOut(std::wstring(L"Trying filters from '") + CategoryName(c) + L"' category...");
                        lastCategory = c;
                    }
                    for (const auto& candidate : category.Filters) {
                        // Never a class that is already on this path (so no chain can loop), nor one tried before.
                        std::wstring key = ClassKey(*candidate);
                        if (std::find(path.begin(), path.end(), key) != path.end()) continue;
                        if (std::find(tried.begin(), tried.end(), key) != tried.end()) continue;
                        // Recorded before the attempt, so a failed class is skipped under later
                        // media types and categories too. The MPEG-4 decoder that FillCategories
                        // puts into categories 10 and 11 is tried once per pass, not twice.
                        tried.push_back(key);
                        if (TryCandidate(*candidate, category, pass, outPin, graphBuilder, graph, path, result)) {
                            done = true;
                            break;
                        }
                    }
                    if (done) break;
                }
            }
            // These major types count as matched even when no category lists them, so that a
            // failure to render them is reported rather than turned into S_OK below.
            const GUID& major = mt.Get()->majortype;
            if (major == MEDIATYPE_Audio || major == MEDIATYPE_Video || major == MEDIATYPE_Interleaved ||
                major == MEDIATYPE_Stream)
                matched = true;
        }
    }
    // When no candidate connected, the graph manager chooses the filters itself and its answer
    // becomes the result. When one did connect, the result already holds what happened further
    // downstream.
    if (!done) {
        DebugOut(L"No matching filter found, rendering pin...");
        result = graphBuilder->Render(outPin);
    }
    // A pin that offers only types outside the tables and the four major types above does not fail
    // the whole rendering: S_OK is returned even if Render could not handle it.
    return matched ? result : S_OK;
}

// True says only that the candidate connected to outPin; a problem further down is left in result,
// which is otherwise not touched. On false the candidate is not in the graph, so the caller can go
// on to the next one.
bool TGraphBuilder::TryCandidate(const TDSFilter& candidate, const TFilterCategory& category, int pass, IPin* outPin,
                                 IGraphBuilder* graphBuilder, IFilterGraph* graph, std::vector<std::wstring>& path,
                                 HRESULT& result) {
    const std::wstring& name = candidate.Name;
    DebugOut(L"Trying filter '" + name + L"'...");
    ComPtr<IBaseFilter> filter;
    try {
        filter = candidate.CreateInstance();
    } catch (const Exception&) {
        filter.Reset();  // a malformed class identifier: no filter
    }
    if (!filter) {
        DebugOut(L"Creating filter '" + name + L"' failed.");
        return false;
    }
    if (!Added(graph->AddFilter(filter.Get(), name.c_str()))) {
        DebugOut(L"Adding filter '" + name + L"' to graph failed.");
        return false;
    }
    for (const ComPtr<IPin>& input : InputPins(filter.Get())) {
        HRESULT hr;
        // Connect may insert further filters between the two pins, so it is kept for wildcard
        // matches in categories that permit it. All other attempts must connect directly.
        if (pass == 1 && category.AllowIntermediate) {
            DebugOut(L"Trying connection with intermediate filters...");
            hr = graphBuilder->Connect(outPin, input.Get());
        } else {
            hr = graph->ConnectDirect(outPin, input.Get(), nullptr);
        }
        if (FAILED(hr)) {
            DebugOut(L"Connecting filter '" + name + L"' failed.");
            continue;
        }
        DebugOut(L"Connecting filter '" + name + L"' succeeded.");
        // Pushed before the outputs are rendered, so the class cannot appear again below itself,
        // and popped afterwards, so a sibling branch can use it. Two outputs of one splitter may
        // each get the same decoder class.
        path.push_back(ClassKey(candidate));
        for (const ComPtr<IPin>& output : RenderableOutputs(filter.Get())) {
            HRESULT r = RenderPinRecursive(output.Get(), graphBuilder, graph, path);
            // The remaining outputs are still rendered after a failure. Partial success codes are
            // kept as well, because anything other than the two listed codes replaces the result.
            if (r != S_OK && r != VFW_S_DUPLICATE_NAME) result = r;  // a later failure replaces an earlier one
        }
        path.pop_back();
        return true;
    }
    // No input accepted the connection, so the filter is taken out and leaves no stray entry in
    // the graph.
    graph->RemoveFilter(filter.Get());
    return false;
}

bool TGraphBuilder::ConnectWithEffectFilter(IPin* outPin, IPin* inPin, IGraphBuilder* graphBuilder, int categoryIndex) {
    ComPtr<IFilterGraph> graph = InterfaceCast<IFilterGraph>(graphBuilder);
    const TFilterCategory& category = GetCategory(categoryIndex);
    ComPtr<IPin> target(inPin);
    ComPtr<IPin> peer;
    bool wasConnected = SUCCEEDED(outPin->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer;
    // For a pin that is already connected, its present peer is the target and the inPin argument
    // is not used.
    if (wasConnected) target = peer;
    if (!target) return false;
    if (wasConnected) {
        if (category.Filters.empty()) return false;  // the connection stays as it is
        // Disconnect breaks only the side of the pin it is given, so both ends need a call.
        graph->Disconnect(outPin);
        graph->Disconnect(target.Get());
    }
    ComPtr<IPin> found;
    TryEffectFilters(outPin, target.Get(), graph.Get(), category, found, 0);
    // True means that the target was reached, possibly by a plain connection with no effect filter
    // between.
    return static_cast<bool>(found);
}

// Each level decides on one filter of the category: first with it in the chain, then without it.
// For two filters the order is both, the first alone, the second alone, and finally a direct
// connection. On return found holds the output pin that was joined to inPin, or is empty when no
// combination worked.
void TGraphBuilder::TryEffectFilters(IPin* outPin, IPin* inPin, IFilterGraph* graph, const TFilterCategory& category,
                                     ComPtr<IPin>& found, size_t depth) {
    // Every filter has been used or skipped, so only the last link to inPin remains. An empty
    // category arrives here at depth 0 and connects the two pins directly.
    if (depth >= category.Filters.size()) {
        if (SUCCEEDED(graph->ConnectDirect(outPin, inPin, nullptr)))
            found = ComPtr<IPin>(outPin);
        else
            found.Reset();
        return;
    }
    found.Reset();
    const TDSFilter& candidate = *category.Filters[depth];
    const std::wstring& name = candidate.Name;
    DebugOut(L"Trying filter '" + name + L"'...");
    ComPtr<IBaseFilter> filter;
    try {
        filter = candidate.CreateInstance();
    } catch (const Exception&) {
        filter.Reset();
    }
    bool inputConnected = false;
    if (!filter) {
        DebugOut(L"Creating effect filter '" + name + L"' failed.");
    } else if (!Added(graph->AddFilter(filter.Get(), name.c_str()))) {
        DebugOut(L"Adding effect filter '" + name + L"' to graph failed.");
        filter.Reset();  // not in the graph: nothing to take out again
    } else {
        for (const ComPtr<IPin>& input : InputPins(filter.Get())) {
            if (SUCCEEDED(graph->ConnectDirect(outPin, input.Get(), nullptr))) {
                inputConnected = true;
                break;
            }
        }
        DebugOut(L"Connecting effect filter '" + name + (inputConnected ? L"' succeeded." : L"' failed."));
    }
    if (inputConnected) {
        for (const ComPtr<IPin>& output : RenderableOutputs(filter.Get())) {
            // One output that reaches inPin is enough; the filter's further outputs are left
            // alone.
            if (found) break;
            TryEffectFilters(output.Get(), inPin, graph, category, found, depth + 1);
        }
    }
    if (!found) {
        if (filter) {
            DebugOut(L"Removing effect filter '" + name + L"' from graph.");
            // Removing a filter also disconnects its pins, which frees outPin for the attempt
            // without it.
            graph->RemoveFilter(filter.Get());
        }
        // Also reached when the filter could not be created, added or connected, so one unusable
        // filter does not stop those after it.
        TryEffectFilters(outPin, inPin, graph, category, found, depth + 1);
    }
}

// Only puts a source into the graph; its output pins are not rendered here. Candidates of
// categories that list the extension come first, then the graph manager's own choice, and last a
// bare file reader.
HRESULT TGraphBuilder::RenderFile(const std::wstring& fileName, IGraphBuilder* graphBuilder, ComPtr<IBaseFilter>& source) {
    source.Reset();
    ComPtr<IFilterGraph> graph = InterfaceCast<IFilterGraph>(graphBuilder);
    std::wstring ext;
    size_t dot = fileName.find_last_of(L'.');
    if (dot != std::wstring::npos) ext = fileName.substr(dot);
    // The extension keeps its dot and is lowered: "Movie.MPG" gives ".mpg". Entries in Extensions
    // must have that form to be found.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    for (int c = 0; c < kFilterCategoryCount && !source; ++c) {
        const TFilterCategory& category = GetCategory(c);
        if (std::find(category.Extensions.begin(), category.Extensions.end(), ext) == category.Extensions.end()) continue;
        for (const auto& candidate : category.Filters) {
            ComPtr<IBaseFilter> filter;
            try {
                filter = candidate->CreateInstance();
            } catch (const Exception&) {
                filter.Reset();
            }
            if (!filter || !Added(graph->AddFilter(filter.Get(), candidate->Name.c_str()))) continue;
            // The candidate may be a splitter without file access. AddSourceFilter then connects a
            // reader in front of it, and source still becomes the splitter, whose outputs are the
            // ones to render.
            if (AddSourceFilter(fileName, graph.Get(), filter)) {
                source = filter;
                break;
            }
            graph->RemoveFilter(filter.Get());
        }
    }
    if (source) return S_OK;
    if (SUCCEEDED(graphBuilder->AddSourceFilter(fileName.c_str(), fileName.c_str(), source.ReleaseAndGetAddressOf())) &&
        source)
        return S_OK;
    ComPtr<IBaseFilter> reader;
    // An empty filter asks for the reader alone, which comes back in the same variable.
    if (AddSourceFilter(fileName, graph.Get(), reader)) {
        source = reader;
        return S_OK;
    }
    return E_FAIL;
}

// A filter passed in must already be in the graph, since the reader is connected to it; on failure
// the caller has to remove it. An empty one receives the reader.
bool TGraphBuilder::AddSourceFilter(const std::wstring& fileName, IFilterGraph* graph, ComPtr<IBaseFilter>& filter) {
    ComPtr<IFileSourceFilter> fileSource;
    // A filter that can open files itself gets no reader, even when its Load fails.
    if (filter && SUCCEEDED(filter->QueryInterface(IID_IFileSourceFilter, fileSource.AsVoidOut())) && fileSource)
        return SUCCEEDED(fileSource->Load(fileName.c_str(), nullptr));
    ComPtr<IBaseFilter> reader;
    try {
        reader = CreateFilterByCLSID(CLSID_AsyncReader);
    } catch (const Exception&) {
        return false;
    }
    ComPtr<IFileSourceFilter> load;
    // The file is loaded before the reader joins the graph, so an unreadable file leaves nothing
    // to take out.
    if (FAILED(reader->QueryInterface(IID_IFileSourceFilter, load.AsVoidOut())) || !load ||
        FAILED(load->Load(fileName.c_str(), nullptr)))
        return false;
    if (!Added(graph->AddFilter(reader.Get(), fileName.c_str()))) return false;
    if (filter) {
        if (!ConnectFiltersDirect(graph, reader.Get(), filter.Get())) {
            graph->RemoveFilter(reader.Get());
            return false;
        }
    } else {
        filter = reader;
    }
    return true;
}

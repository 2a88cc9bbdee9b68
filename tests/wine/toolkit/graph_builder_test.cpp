// The category graph builder over Wine's graph manager, with the test source, Wine's Null Renderer
// and the converter stand-ins of the test devices in the categories: what it tries and logs.
#include <gtest/gtest.h>

#include "app/toolkit/graph_builder.h"
#include "baseclasses/streams.h"
#include "log_capture.h"
#include "tests/fixtures/devices/test_devices.h"
#include "tests/fixtures/push_source.h"

namespace {

using Lines = std::vector<std::wstring>;

// The renderer that ends a successful chain in these tests; the log and the graph show it as 'Null
// Renderer'.
const CLSID kNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
constexpr int kMjpegDecoders = 12;
constexpr int kVideoRenderers = 18;

// Builds a subtype the standard way: the FourCC is the first field and the rest is a fixed tail.
// MJPG is 0x47504A4D in memory order, so its subtype begins with 47504A4D. YUY2 gives the same
// value as MEDIASUBTYPE_YUY2.
GUID FourCCSubtype(DWORD fourCC) {
    return {fourCC, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// The code goes in twice, as the subtype and as the format's compression, so the two agree
// whichever of them a filter looks at.
CMediaType VideoType(DWORD fourCC) {
    return twtest::MakeVideoType(FourCCSubtype(fourCC), 64, 48, 16, fourCC);
}

// Finds a table entry by its exact name and returns a reference into the table. An unknown name
// throws, so a misspelt converter ends the test at once and does not look like a filter that
// refused to connect.
const twdev::ConverterInfo& Converter(const wchar_t* name) {
    for (const twdev::ConverterInfo& c : twdev::kConverters)
        if (std::wstring(c.name) == name) return c;
    throw std::runtime_error("no such converter");
}

// A graph holding one unconnected test source that offers the given types.
struct SourceGraph {
    explicit SourceGraph(std::vector<CMediaType> types) {
        twtest::PushSourceConfig config;
        config.mediaTypes = std::move(types);
        source = ComPtr<twtest::PushSourceFilter>::Adopt(twtest::PushSourceFilter::Create(config));
        // EXPECT and not ASSERT, because a fatal assertion returns from its function with a
        // value-less return, which a constructor does not allow.
        EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.AsVoidOut()),
                  S_OK);
        EXPECT_EQ(graph->AddFilter(source.Get(), L"Source"), S_OK);
    }
    ~SourceGraph() {
        // Everything out again, so that the filters go with the test.
        ComPtr<IEnumFilters> filters;
        // The filters are gathered before the first is removed: a removal changes the graph, and
        // an enumerator that is out of step with its graph stops handing out filters. The list
        // also holds a reference to each one through its own RemoveFilter call.
        std::vector<ComPtr<IBaseFilter>> all;
        if (SUCCEEDED(graph->EnumFilters(filters.ReleaseAndGetAddressOf()))) {
            ComPtr<IBaseFilter> f;
            while (filters->Next(1, f.ReleaseAndGetAddressOf(), nullptr) == S_OK) all.push_back(f);
        }
        for (auto& f : all) graph->RemoveFilter(f.Get());
    }
    // Returns the names sorted, so a test can compare them with a fixed list whatever order the
    // graph keeps its filters in.
    std::vector<std::wstring> FilterNames() {
        std::vector<std::wstring> names;
        ComPtr<IEnumFilters> filters;
        graph->EnumFilters(filters.ReleaseAndGetAddressOf());
        ComPtr<IBaseFilter> f;
        while (filters->Next(1, f.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
            FILTER_INFO info = {};
            f->QueryFilterInfo(&info);
            // QueryFilterInfo adds a reference to the graph it reports. Without this release each
            // call would leave the graph with one reference too many, and it would outlive the
            // test.
            if (info.pGraph) info.pGraph->Release();
            names.push_back(info.achName);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    IPin* Pin() { return source->Pin(); }

    ComPtr<twtest::PushSourceFilter> source;
    ComPtr<IGraphBuilder> graph;
};

// Appends one filter to a category by hand. Without a call of FillCategories the builder then has
// just the filters a test put in, so the log lines can be predicted one by one.
void Put(TGraphBuilder& builder, int category, REFCLSID clsid) {
    builder.GetCategory(category).Filters.push_back(std::make_unique<TDSFilter>(clsid));
}

TEST(CategoryTable, NamesFlagsAndTypes) {
    TGraphBuilder builder;
    EXPECT_STREQ(CategoryName(0), L"MPEG-1 Stream Splitter");
    EXPECT_STREQ(CategoryName(12), L"MJPEG Video Decoder");
    EXPECT_STREQ(CategoryName(19), L"Audio Renderer");
    for (int i = 0; i < kFilterCategoryCount; ++i) {
        const TFilterCategory& c = builder.GetCategory(i);
        // Categories 0, 2, 4, 9, 14 and 15 come out false here. A filter from one of those is not
        // to be joined through intermediate filters.
        bool intermediate = i == 1 || i == 3 || (i >= 5 && i <= 8) || (i >= 10 && i <= 13) || i >= 16;
        EXPECT_EQ(c.AllowIntermediate, intermediate) << CategoryName(i);
        // Category 17 is the one that starts disabled, and the next test finds it still empty
        // after FillCategories.
        EXPECT_EQ(c.Enabled, i != 17) << CategoryName(i);
        EXPECT_TRUE(c.Filters.empty());
    }
    EXPECT_EQ(builder.GetCategory(2).Extensions,
              (std::vector<std::wstring>{L".mpg", L".mpeg", L".mpgs", L".mp2", L".m2t", L".m2ts", L".ts"}));
    // The order of the pairs is part of the check. The last of the nine accepts video of any
    // subtype, and through it the MJPX, ZZZZ and LOOP types below reach the renderers' category.
    TDSMediatypeList renderer = TGraphBuilder::GetCategoryMediaTypes(18);
    ASSERT_EQ(renderer.size(), 9u);
    EXPECT_TRUE(IsEqualGUID(renderer[2]->Subtype, MEDIASUBTYPE_YUY2));
    EXPECT_TRUE(IsEqualGUID(renderer[8]->MajorType, MEDIATYPE_Video));
    EXPECT_TRUE(IsEqualGUID(renderer[8]->Subtype, GUID_NULL));
    EXPECT_TRUE(IsEqualGUID(TGraphBuilder::GetCategoryMediaTypes(12)[0]->Subtype, FourCCSubtype(MAKEFOURCC('M', 'J', 'P', 'G'))));
}

TEST(CategoryTable, FillCategoriesLeavesACallersCategoryAlone) {
    TGraphBuilder builder;
    // The filter must go in before FillCategories runs. The size of 1 afterwards shows that a
    // category with content is neither extended nor replaced, while the empty categories 9 and 19
    // get their filters.
    Put(builder, kVideoRenderers, kNullRenderer);
    builder.FillCategories();
    ASSERT_EQ(builder.GetCategory(kVideoRenderers).Filters.size(), 1u);
    EXPECT_EQ(builder.GetCategory(kVideoRenderers).GetFilter(0)->Name, L"Null Renderer");
    EXPECT_EQ(builder.GetCategory(9).Filters.size(), 1u);  // AVI splitter
    EXPECT_EQ(builder.GetCategory(19).Filters.size(), 1u);  // audio renderer
    EXPECT_TRUE(builder.GetCategory(17).Filters.empty());
}

TEST(CategoryBuilder, RendersAtTheFirstMatchingCategory) {
    SourceGraph g({VideoType(MAKEFOURCC('Y', 'U', 'Y', '2'))});
    TGraphBuilder builder;
    Put(builder, kVideoRenderers, kNullRenderer);
    LogCapture log;
    EXPECT_EQ(builder.RenderPin(g.Pin(), g.graph.Get()), S_OK);
    // No line about intermediate filters appears: YUY2 is named in the renderers' own list, and
    // the direct connection succeeds.
    EXPECT_EQ(log.Lines(), (Lines{L"Trying filters from 'Video Renderer' category...", L"Trying filter 'Null Renderer'...",
                                  L"Connecting filter 'Null Renderer' succeeded."}));
    EXPECT_EQ(g.FilterNames(), (Lines{L"Null Renderer", L"Source"}));
}

// The first type's category has only a decoder that refuses it; the second type renders at a later
// category.
TEST(CategoryBuilder, RendersAtALaterCategory) {
    SourceGraph g({VideoType(MAKEFOURCC('M', 'J', 'P', 'G')), VideoType(MAKEFOURCC('Y', 'U', 'Y', '2'))});
    TGraphBuilder builder;
    Put(builder, kMjpegDecoders, Converter(L"Virtual Unused Decoder").clsid);
    Put(builder, kVideoRenderers, kNullRenderer);
    LogCapture log;
    EXPECT_EQ(builder.RenderPin(g.Pin(), g.graph.Get()), S_OK);
    // Category 12 allows intermediate filters, yet no such attempt is logged after the refusal.
    // The first pass connects directly only, and the YUY2 match ends the search before a second
    // pass begins.
    EXPECT_EQ(log.Lines(), (Lines{L"Trying filters from 'MJPEG Video Decoder' category...",
                                  L"Trying filter 'Virtual Unused Decoder'...",
                                  L"Connecting filter 'Virtual Unused Decoder' failed.",
                                  L"Trying filters from 'Video Renderer' category...", L"Trying filter 'Null Renderer'...",
                                  L"Connecting filter 'Null Renderer' succeeded."}));
    EXPECT_EQ(g.FilterNames(), (Lines{L"Null Renderer", L"Source"})) << "the refusing decoder is taken out again";
}

// A decoder connects and its output is rendered in turn.
TEST(CategoryBuilder, RendersThroughADecoderChain) {
    SourceGraph g({VideoType(MAKEFOURCC('M', 'J', 'P', 'G'))});
    TGraphBuilder builder;
    Put(builder, kMjpegDecoders, Converter(L"Virtual MJPG Decoder").clsid);
    Put(builder, kVideoRenderers, kNullRenderer);
    LogCapture log;
    EXPECT_EQ(builder.RenderPin(g.Pin(), g.graph.Get()), S_OK);
    // The second category heading comes from rendering the decoder's output pin, which goes
    // through the same search as the source's pin. The result is S_OK only after the renderer has
    // joined at the far end.
    EXPECT_EQ(log.Lines(), (Lines{L"Trying filters from 'MJPEG Video Decoder' category...",
                                  L"Trying filter 'Virtual MJPG Decoder'...",
                                  L"Connecting filter 'Virtual MJPG Decoder' succeeded.",
                                  L"Trying filters from 'Video Renderer' category...", L"Trying filter 'Null Renderer'...",
                                  L"Connecting filter 'Null Renderer' succeeded."}));
    EXPECT_EQ(g.FilterNames(), (Lines{L"Null Renderer", L"Source", L"Virtual MJPG Decoder"}));
}

// A subtype no category names matches only the renderers' any-subtype pair in the second pass, with
// intermediate filters allowed; the decoder's "~" output is not rendered.
TEST(CategoryBuilder, SecondPassAndHiddenOutputs) {
    // MJPX differs from MJPG in its last letter alone, which is enough to keep it out of the MJPEG
    // decoder category.
    SourceGraph g({VideoType(MAKEFOURCC('M', 'J', 'P', 'X'))});
    TGraphBuilder builder;
    Put(builder, kVideoRenderers, Converter(L"Virtual Hidden-Output Decoder").clsid);
    LogCapture log;
    EXPECT_EQ(builder.RenderPin(g.Pin(), g.graph.Get()), S_OK);
    // The log ends with the decoder's success. Had its output been rendered too, another category
    // heading or the line about rendering the pin would follow.
    EXPECT_EQ(log.Lines(), (Lines{L"Trying filters from 'Video Renderer' category...",
                                  L"Trying filter 'Virtual Hidden-Output Decoder'...",
                                  L"Trying connection with intermediate filters...",
                                  L"Connecting filter 'Virtual Hidden-Output Decoder' succeeded."}));
}

TEST(CategoryBuilder, RendersNotAtAll) {
    {
        // A data type matches nothing: the graph manager's Render fails, and the pin counts as rendered.
        CMediaType text;
        text.SetType(&MEDIATYPE_Text);
        SourceGraph g({text});
        TGraphBuilder builder;
        // The categories are filled here, so the missing match comes from the type and not from
        // empty lists. The renderers' any-subtype pair does not help, because it asks for the
        // video major type.
        builder.FillCategories();
        LogCapture log;
        EXPECT_EQ(builder.RenderPin(g.Pin(), g.graph.Get()), S_OK);
        EXPECT_EQ(log.Lines(), Lines{L"No matching filter found, rendering pin..."});
        EXPECT_EQ(g.FilterNames(), Lines{L"Source"});
    }
    {
        // A video type: the renderers' category matches but has no filters; Render's failure is the result.
        SourceGraph g({VideoType(MAKEFOURCC('Z', 'Z', 'Z', 'Z'))});
        // FillCategories is left out on purpose of the check: the category matches, its heading is
        // logged, and with no filter to try the next line is already the fallback to the graph
        // manager.
        TGraphBuilder builder;
        LogCapture log;
        EXPECT_TRUE(FAILED(builder.RenderPin(g.Pin(), g.graph.Get())));
        EXPECT_EQ(log.Lines(), (Lines{L"Trying filters from 'Video Renderer' category...",
                                      L"No matching filter found, rendering pin..."}));
    }
}

// A filter whose output takes its own input type, put into a category twice under two names (and two
// spellings of its class identifier): the chain stops after one of them, because no class comes twice
// on one path.
TEST(CategoryBuilder, NoClassTwiceOnAPath) {
    SourceGraph g({VideoType(MAKEFOURCC('L', 'O', 'O', 'P'))});
    TGraphBuilder builder;
    const twdev::ConverterInfo& loop = Converter(L"Virtual Loop Filter");
    // A class identifier in text form has 38 characters with its braces, and the terminating null
    // makes 39, so 40 is enough.
    wchar_t id[40];
    StringFromGUID2(loop.clsid, id, 40);
    builder.GetCategory(kVideoRenderers).Filters.push_back(TDSFilter::CreateNamed(L"Loop A", id));
    std::wstring lower = id;
    // Lower case changes the text but not the GUID it stands for. If classes were compared as
    // strings, 'Loop B' would pass as a new class and be tried behind 'Loop A'.
    for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
    builder.GetCategory(kVideoRenderers).Filters.push_back(TDSFilter::CreateNamed(L"Loop B", lower));
    LogCapture log;
    // The result is not checked. The chain ends in the graph manager's own Render, and this test
    // is about which filters were tried before that.
    builder.RenderPin(g.Pin(), g.graph.Get());
    Lines lines = log.Lines();
    // Both counts run over the whole log, so a later attempt would be noticed even beyond the six
    // lines compared below.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L"Trying filter 'Loop A'..."), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L"Trying filter 'Loop B'..."), 0);
    // Fatal, because the range of six lines built next would run past the end of a shorter log.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 6),
              (Lines{L"Trying filters from 'Video Renderer' category...", L"Trying filter 'Loop A'...",
                     L"Trying connection with intermediate filters...", L"Connecting filter 'Loop A' succeeded.",
                     L"Trying filters from 'Video Renderer' category...", L"No matching filter found, rendering pin..."}));
}

TEST(CategoryBuilder, EffectFilterSearchWithAnEmptyCategory) {
    SourceGraph g({VideoType(MAKEFOURCC('Y', 'U', 'Y', '2'))});
    ComPtr<IBaseFilter> renderer = CreateFilterByCLSID(kNullRenderer);
    // The renderer has to be in the same graph as the source before their pins can be connected.
    ASSERT_EQ(g.graph->AddFilter(renderer.Get(), L"Null Renderer"), S_OK);
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(renderer->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IPin> input;
    ASSERT_EQ(pins->Next(1, input.ReleaseAndGetAddressOf(), nullptr), S_OK);
    TGraphBuilder builder;
    builder.FillCategories();
    // With no effect filter to insert, the two unconnected pins are still joined and the call
    // returns true. ConnectedTo then confirms it on the source's side.
    EXPECT_TRUE(builder.ConnectWithEffectFilter(g.Pin(), input.Get(), g.graph.Get(), kVideoProcessorCategory));
    ComPtr<IPin> peer;
    EXPECT_EQ(g.Pin()->ConnectedTo(peer.ReleaseAndGetAddressOf()), S_OK);
    // Connected already and nothing to put between: false, and the connection stays.
    EXPECT_FALSE(builder.ConnectWithEffectFilter(g.Pin(), input.Get(), g.graph.Get(), kVideoProcessorCategory));
    EXPECT_EQ(g.Pin()->ConnectedTo(peer.ReleaseAndGetAddressOf()), S_OK);
}

TEST(CategoryBuilder, NoFilterGraphRaisesTheInterfaceCastError) {
    TGraphBuilder builder;
    ComPtr<IBaseFilter> tee = CreateFilterByCLSID(CLSID_SmartTee);
    // The cast passes a filter off as a graph. This works up to the type check because every COM
    // interface begins with the methods of IUnknown, so QueryInterface can be called on it and
    // refuses the graph interface. The null pin shows that the error comes before the pin is
    // needed.
    EXPECT_THROW(builder.RenderPin(nullptr, reinterpret_cast<IGraphBuilder*>(tee.Get())), EIntfCastError);
}

}  // namespace

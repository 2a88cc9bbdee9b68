// Connection protocol of the pin classes: type agreement, allocator, refusals.
#include <cstring>

#include "graph_helpers.h"

namespace twtest {
namespace {

// Joins the test source's output pin to the recording sink's input pin and checks result codes,
// agreed type, allocator and links on both sides. SourceOffering fixes the types the source
// proposes, while the sink's configuration says which types it prefers and accepts and what it
// asks of the allocator. SourceSinkPair builds both filters from these two. A graph is made only
// where a test needs media control or graph membership. The last two tests leave the protocol
// aside and cover enumeration, interfaces and filter information.
PushSourceConfig SourceOffering(std::vector<CMediaType> types) {
    PushSourceConfig cfg;
    cfg.mediaTypes = std::move(types);
    return cfg;
}

// Looks at the subtype alone, so types with different picture sizes or format blocks still match.
bool SameSubtype(const CMediaType& a, const GUID& subtype) {
    return IsEqualGUID(*a.Subtype(), subtype) != FALSE;
}

TEST(Connection, DirectConnectAgreesOnATypeAndLinksBothPins) {
    SourceSinkPair pair(SourceOffering({Rgb32()}), {});
    ASSERT_EQ(S_OK, pair.Connect());

    ComPtr<IPin> peer;
    ASSERT_EQ(S_OK, pair.source->Pin()->ConnectedTo(peer.ReleaseAndGetAddressOf()));
    // ConnectedTo gives an IPin pointer, so the pin object is cast to that base before the
    // addresses are compared.
    EXPECT_EQ(static_cast<IPin*>(pair.sink->Pin()), peer.Get());
    ASSERT_EQ(S_OK, pair.sink->Pin()->ConnectedTo(peer.ReleaseAndGetAddressOf()));
    EXPECT_EQ(static_cast<IPin*>(pair.source->Pin()), peer.Get());

    AM_MEDIA_TYPE mt;
    ASSERT_EQ(S_OK, pair.sink->Pin()->ConnectionMediaType(&mt));
    EXPECT_TRUE(CMediaType(mt) == Rgb32());
    // Frees the format block that ConnectionMediaType allocated; the structure itself is on the
    // stack.
    FreeMediaType(mt);

    // Even the present peer is refused; a pin has to be disconnected before it can connect again.
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, pair.source->Pin()->Connect(pair.sink->Pin(), nullptr));
}

// Which type a connection ends with, from what each side offers and accepts.
struct AgreementCase {
    const char* name;
    std::vector<CMediaType> sourceTypes;
    // The types the sink proposes itself, which is separate from the types it accepts. It may be
    // empty.
    std::vector<CMediaType> sinkPreferred;
    bool sinkAcceptsRgb32;
    bool sinkAcceptsYuy2;
    HRESULT expected;
    // Null when no connection is expected; both pins must then be unconnected.
    const GUID* agreedSubtype;
};

TEST(Connection, TypeAgreementTriesTheReceiversTypesFirst) {
    // In the first row the source lists RGB32 first, yet YUY2 wins because the sink proposes it.
    // In the fourth the source refuses the sink's YUY2, so the search goes on to the source's own
    // list and ends with RGB32.
    const AgreementCase cases[] = {
        {"receiver type wins", {Rgb32(), Yuy2()}, {Yuy2()}, true, true, S_OK, &MEDIASUBTYPE_YUY2},
        {"own types when receiver has none", {Rgb32(), Yuy2()}, {}, true, true, S_OK, &MEDIASUBTYPE_RGB32},
        {"skips refused own type", {Rgb32(), Yuy2()}, {}, false, true, S_OK, &MEDIASUBTYPE_YUY2},
        {"receiver type the source refuses", {Rgb32()}, {Yuy2()}, true, true, S_OK, &MEDIASUBTYPE_RGB32},
        {"nothing acceptable", {Rgb32()}, {}, false, true, VFW_E_NO_ACCEPTABLE_TYPES, nullptr},
    };
    for (const AgreementCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSinkConfig sinkCfg;
        sinkCfg.preferredTypes = c.sinkPreferred;
        // Copied into locals so that the lambda captures two plain values and no reference to the
        // table row.
        bool rgb = c.sinkAcceptsRgb32, yuy = c.sinkAcceptsYuy2;
        sinkCfg.accept = [rgb, yuy](const CMediaType* pmt) -> HRESULT {
            // S_FALSE is a success code to SUCCEEDED, but here it is a refusal: only S_OK accepts
            // a type.
            if (IsEqualGUID(*pmt->Subtype(), MEDIASUBTYPE_RGB32)) return rgb ? S_OK : S_FALSE;
            if (IsEqualGUID(*pmt->Subtype(), MEDIASUBTYPE_YUY2)) return yuy ? S_OK : S_FALSE;
            return S_FALSE;
        };
        SourceSinkPair pair(SourceOffering(c.sourceTypes), sinkCfg);
        EXPECT_EQ(c.expected, pair.Connect());
        if (c.agreedSubtype) {
            // Each pin stores the agreed type for itself, so both are checked.
            EXPECT_TRUE(SameSubtype(pair.sink->Pin()->ConnectionType(), *c.agreedSubtype));
            EXPECT_TRUE(SameSubtype(pair.source->Pin()->ConnectionType(), *c.agreedSubtype));
        } else {
            // A failed attempt must not leave one side connected while the other is free.
            EXPECT_FALSE(pair.source->Pin()->IsConnected());
            EXPECT_FALSE(pair.sink->Pin()->IsConnected());
        }
    }
}

TEST(Connection, GivenTypesNarrowOrFixTheAgreement) {
    {
        SCOPED_TRACE("partial type picks the matching subtype");
        SourceSinkPair pair(SourceOffering({Rgb32(), Yuy2()}), {});
        // Major type and subtype are set but no format type, which makes this a partial type: it
        // filters the proposals and is not used itself. RGB32 comes first and does not match, so
        // YUY2 is taken.
        CMediaType partial(&MEDIATYPE_Video);
        partial.SetSubtype(&MEDIASUBTYPE_YUY2);
        ASSERT_EQ(S_OK, pair.Connect(&partial));
        EXPECT_TRUE(SameSubtype(pair.sink->Pin()->ConnectionType(), MEDIASUBTYPE_YUY2));
    }
    {
        SCOPED_TRACE("complete type the receiver refuses");
        RecordingSinkConfig sinkCfg;
        // Refuses with an error code where the table above used S_FALSE; the connector must treat
        // both as a refusal.
        sinkCfg.accept = [](const CMediaType*) -> HRESULT { return E_FAIL; };
        SourceSinkPair pair(SourceOffering({Rgb32()}), sinkCfg);
        CMediaType full = Rgb32();
        // A complete type is the only one tried. The code therefore differs from
        // VFW_E_NO_ACCEPTABLE_TYPES, which ends a fruitless search through the lists.
        EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, pair.Connect(&full));
        EXPECT_FALSE(pair.source->Pin()->IsConnected());
    }
    {
        SCOPED_TRACE("complete type the connector refuses");
        SourceSinkPair pair(SourceOffering({Rgb32()}), {});
        // The source offers only RGB32, so its own check turns this type down.
        CMediaType full = Yuy2();
        EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, pair.Connect(&full));
    }
}

TEST(Connection, RefusesPinsOfTheSameDirection) {
    SourceSinkPair a(SourceOffering({Rgb32()}), {});
    SourceSinkPair b(SourceOffering({Rgb32()}), {});
    // Direction is checked on both ways in: Connect is given output to output, and
    // ReceiveConnection below input to input.
    EXPECT_EQ(VFW_E_INVALID_DIRECTION, a.source->Pin()->Connect(b.source->Pin(), nullptr));
    CMediaType mt = Rgb32();
    EXPECT_EQ(VFW_E_INVALID_DIRECTION, a.sink->Pin()->ReceiveConnection(b.sink->Pin(), &mt));
    EXPECT_FALSE(a.source->Pin()->IsConnected());
}

TEST(Connection, QueryAcceptAndUnconnectedAnswers) {
    RecordingSinkConfig sinkCfg;
    sinkCfg.accept = [](const CMediaType* pmt) -> HRESULT {
        return IsEqualGUID(*pmt->Subtype(), MEDIASUBTYPE_RGB32) ? S_OK : E_FAIL;
    };
    SourceSinkPair pair(SourceOffering({Rgb32()}), sinkCfg);
    CMediaType rgb = Rgb32(), yuy = Yuy2();
    EXPECT_EQ(S_OK, pair.sink->Pin()->QueryAccept(&rgb));
    // The accept function answers E_FAIL, but QueryAccept has a yes or no to give and reports
    // S_FALSE.
    EXPECT_EQ(S_FALSE, pair.sink->Pin()->QueryAccept(&yuy));

    ComPtr<IPin> peer;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pair.sink->Pin()->ConnectedTo(peer.ReleaseAndGetAddressOf()));
    EXPECT_EQ(nullptr, peer.Get());
    AM_MEDIA_TYPE mt;
    // Filled with garbage so that the null format pointer checked below can only come from the
    // failing call. A caller that frees the type regardless would otherwise free a wild pointer.
    std::memset(&mt, 0xCD, sizeof(mt));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pair.sink->Pin()->ConnectionMediaType(&mt));
    EXPECT_EQ(nullptr, mt.pbFormat);
    // Disconnecting a free pin is no error, only S_FALSE.
    EXPECT_EQ(S_FALSE, pair.sink->Pin()->Disconnect());
}

TEST(Connection, OutputMakesItsOwnAllocatorWhenTheInputOffersNone) {
    RecordingSinkConfig sinkCfg;
    sinkCfg.offerAllocator = false;
    SourceSinkPair pair(SourceOffering({Rgb32(64, 48)}), sinkCfg);
    ASSERT_EQ(S_OK, pair.Connect());
    ASSERT_NE(nullptr, pair.source->Pin()->Allocator());
    // The allocator the output pin uses must be the same object that it announced to the input
    // pin.
    EXPECT_EQ(pair.source->Pin()->Allocator(), pair.sink->Pin()->NotifiedAllocator());
    ALLOCATOR_PROPERTIES granted = pair.source->Pin()->Granted();
    EXPECT_EQ(1, granted.cbAlign) << "no stated requirements means alignment 1";
    EXPECT_EQ(0, granted.cbPrefix);
    // One 32-bit frame: 64 * 48 * 4 = 12288 bytes.
    EXPECT_EQ(64 * 48 * 4, granted.cbBuffer);
}

TEST(Connection, DownstreamRequirementsReachTheAllocator) {
    RecordingSinkConfig sinkCfg;
    // In order: 3 buffers of 100 bytes, alignment 16, prefix 8. Only alignment and prefix are
    // compared below; a 16 x 16 RGB32 frame needs 1024 bytes, so the size of 100 cannot stand.
    sinkCfg.requirements = ALLOCATOR_PROPERTIES{3, 100, 16, 8};
    SourceSinkPair pair(SourceOffering({Rgb32(16, 16)}), sinkCfg);
    ASSERT_EQ(S_OK, pair.Connect());
    ALLOCATOR_PROPERTIES granted = pair.source->Pin()->Granted();
    EXPECT_EQ(16, granted.cbAlign);
    EXPECT_EQ(8, granted.cbPrefix);
    EXPECT_EQ(pair.sink->Pin()->NotifiedAllocator(), pair.source->Pin()->Allocator());
}

TEST(Connection, DisconnectAndConnectAreRefusedWhileActive) {
    SourceSinkPair pair(SourceOffering({Rgb32()}), {});
    // Media control comes from the graph, so the filters have to be in one before they can be
    // paused or run.
    ASSERT_EQ(S_OK, pair.MakeGraph());
    ASSERT_EQ(S_OK, pair.Connect());
    ComPtr<IMediaControl> control = pair.Control();
    ASSERT_TRUE(control);

    const struct {
        const char* name;
        bool run;
    } states[] = {{"paused", false}, {"running", true}};
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        // Run and Pause may answer S_FALSE while the change of state is still going on, so any
        // success will do.
        ASSERT_TRUE(SUCCEEDED(state.run ? control->Run() : control->Pause()));
        EXPECT_EQ(VFW_E_NOT_STOPPED, pair.source->Pin()->Disconnect());
        EXPECT_EQ(VFW_E_NOT_STOPPED, pair.sink->Pin()->Disconnect());
        // The refusal must leave the connection as it was.
        EXPECT_TRUE(pair.source->Pin()->IsConnected());
    }
    ASSERT_EQ(S_OK, control->Stop());
    EXPECT_EQ(S_OK, pair.source->Pin()->Disconnect());
    // Disconnect undoes only the side it is called on. S_OK here, not S_FALSE, shows that the
    // sink's pin was still connected after the source's had let go.
    EXPECT_EQ(S_OK, pair.sink->Pin()->Disconnect());
    EXPECT_FALSE(pair.source->Pin()->IsConnected());
    EXPECT_EQ(nullptr, pair.source->Pin()->Allocator()) << "BreakConnect releases the allocator";
}

TEST(Connection, PinsOfAnActiveFilterRefuseNewConnections) {
    SourceSinkPair pair(SourceOffering({Rgb32()}), {});
    // The filters are driven directly, with no graph, so that each has its own state: source
    // paused, sink running.
    ASSERT_EQ(S_OK, pair.source->Pause()) << "a filter without connections can be paused";
    ASSERT_EQ(S_OK, pair.sink->Run(0));
    EXPECT_EQ(VFW_E_NOT_STOPPED, pair.source->Pin()->Connect(pair.sink->Pin(), nullptr));
    CMediaType mt = Rgb32();
    EXPECT_EQ(VFW_E_NOT_STOPPED, pair.sink->Pin()->ReceiveConnection(pair.source->Pin(), &mt));

    // A pin that may reconnect while active is let through.
    ASSERT_EQ(S_OK, pair.sink->Stop());
    // The source is still paused, so only this flag can lift the refusal. The sink had to be
    // stopped first, as its pin has no such flag set.
    pair.source->Pin()->SetReconnectWhenActive(true);
    EXPECT_EQ(S_OK, pair.source->Pin()->Connect(pair.sink->Pin(), nullptr));
    ASSERT_EQ(S_OK, pair.source->Stop());
}

TEST(Connection, FilterEnumeratesAndFindsItsPins) {
    SourceSinkPair pair(SourceOffering({Rgb32(), Yuy2()}), {});
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(S_OK, pair.source->EnumPins(pins.ReleaseAndGetAddressOf()));
    IPin* got[2] = {};
    ULONG fetched = 0;
    // Two pins are asked for and one exists: S_FALSE, with the true number in fetched.
    EXPECT_EQ(S_FALSE, pins->Next(2, got, &fetched));
    ASSERT_EQ(1u, fetched);
    EXPECT_EQ(static_cast<IPin*>(pair.source->Pin()), got[0]);
    // Next hands out a reference with each pin, which the caller has to release.
    got[0]->Release();
    // Without a place for the count only one item may be asked for, since a short answer could not
    // be reported.
    EXPECT_EQ(E_INVALIDARG, pins->Next(2, got, nullptr));

    // A new pin version makes enumerators made earlier stale: Next fails until Reset takes up the
    // new version.
    pair.source->IncrementPinVersion();
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Next(1, got, nullptr));
    EXPECT_EQ(S_OK, pins->Reset());
    EXPECT_EQ(S_OK, pins->Next(1, got, nullptr));
    got[0]->Release();

    ComPtr<IPin> found;
    EXPECT_EQ(S_OK, pair.source->FindPin(L"Out", found.ReleaseAndGetAddressOf()));
    EXPECT_EQ(static_cast<IPin*>(pair.source->Pin()), found.Get());
    // Pin ids are compared with case, and a failed search clears the result.
    EXPECT_EQ(VFW_E_NOT_FOUND, pair.source->FindPin(L"out", found.ReleaseAndGetAddressOf()));
    EXPECT_EQ(nullptr, found.Get());

    LPWSTR id = nullptr;
    ASSERT_EQ(S_OK, pair.sink->Pin()->QueryId(&id));
    EXPECT_STREQ(L"In", id);
    CoTaskMemFree(id);

    PIN_INFO info;
    ASSERT_EQ(S_OK, pair.sink->Pin()->QueryPinInfo(&info));
    EXPECT_EQ(static_cast<IBaseFilter*>(pair.sink.Get()), info.pFilter);
    EXPECT_EQ(PINDIR_INPUT, info.dir);
    // QueryPinInfo adds a reference to the filter it names.
    info.pFilter->Release();

    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, pair.source->Pin()->EnumMediaTypes(types.ReleaseAndGetAddressOf()));
    AM_MEDIA_TYPE* mts[3] = {};
    ASSERT_EQ(S_FALSE, types->Next(3, mts, &fetched));
    ASSERT_EQ(2u, fetched);
    EXPECT_EQ(mts[0]->subtype, MEDIASUBTYPE_RGB32);
    EXPECT_EQ(mts[1]->subtype, MEDIASUBTYPE_YUY2);
    DeleteMediaType(mts[0]);
    DeleteMediaType(mts[1]);
    EXPECT_EQ(S_OK, types->Reset());
    // Skipping exactly to the end of the two types is still S_OK; only a step past the end gives
    // S_FALSE.
    EXPECT_EQ(S_OK, types->Skip(2));
    EXPECT_EQ(S_FALSE, types->Skip(1));
}

TEST(Connection, FilterAnswersItsInterfacesAndGraphMembership) {
    SourceSinkPair pair(SourceOffering({Rgb32()}), {});
    IBaseFilter* filter = pair.sink.Get();
    const IID* answered[] = {&IID_IUnknown, &IID_IBaseFilter, &IID_IMediaFilter, &IID_IPersist, &IID_IAMovieSetup};
    for (const IID* iid : answered) {
        ComPtr<IUnknown> unk;
        EXPECT_EQ(S_OK, filter->QueryInterface(*iid, unk.AsVoidOut()));
    }
    ComPtr<IUnknown> none;
    // IMemInputPin belongs to the sink's pin, not to the filter, and the refused query has to null
    // the result.
    EXPECT_EQ(E_NOINTERFACE, filter->QueryInterface(IID_IMemInputPin, none.AsVoidOut()));
    EXPECT_EQ(nullptr, none.Get());
    EXPECT_EQ(E_POINTER, filter->QueryInterface(IID_IBaseFilter, nullptr));

    // A pin hands out its own interfaces and keeps its filter alive.
    ComPtr<IMemInputPin> memInput;
    EXPECT_EQ(S_OK, pair.sink->Pin()->QueryInterface(IID_IMemInputPin, memInput.AsVoidOut()));
    ComPtr<IQualityControl> quality;
    EXPECT_EQ(S_OK, pair.sink->Pin()->QueryInterface(IID_IQualityControl, quality.AsVoidOut()));

    CLSID clsid;
    EXPECT_EQ(S_OK, filter->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_TestRecordingSink, clsid));

    // The name checked below is the one the filter was given on joining this graph.
    ASSERT_EQ(S_OK, pair.MakeGraph());
    FILTER_INFO info;
    ASSERT_EQ(S_OK, filter->QueryFilterInfo(&info));
    EXPECT_STREQ(L"Sink", info.achName);
    ASSERT_NE(nullptr, info.pGraph);
    // QueryFilterInfo adds a reference to the graph.
    info.pGraph->Release();

    FILTER_STATE state;
    // A timeout of 0 asks for the state without waiting for a change to finish.
    EXPECT_EQ(S_OK, filter->GetState(0, &state));
    EXPECT_EQ(State_Stopped, state);
}

}  // namespace
}  // namespace twtest

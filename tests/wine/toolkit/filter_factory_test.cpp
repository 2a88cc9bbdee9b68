// Filters made from the library file, by class identifier and by device moniker; registration test,
// friendly names and sorted category lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/toolkit/toolkit_platform.h"

#include <dmodshow.h>

#include "app/toolkit/filter_factory.h"
#include "app/winkit/guid_text.h"
#include "chain/test_devices_client.h"
#include "fake_monikers.h"
#include "log_capture.h"
#include "shared/tw_guids.h"
#include "support/tw_library.h"

namespace {

// A class identifier under which nothing may be registered; the failure cases below depend on
// that.
const CLSID kNowhere = {0x1d1c0a99, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kMp3DecoderDmo = {0xBBEEA841, 0x0A63, 0x4F52, {0xA7, 0xAB, 0xA9, 0xB3, 0xA8, 0x4E, 0xD3, 0x8A}};

CLSID ClassOf(IBaseFilter* filter) {
    // Starting from GUID_NULL makes a failed GetClassID show up as a mismatch in the caller's
    // comparison instead of leaving the value undefined.
    CLSID clsid = GUID_NULL;
    filter->GetClassID(&clsid);
    return clsid;
}

// Turns the exception into its text so that the failure cases can be compared in one line each.
// The text for success differs from all the expected messages, so a call that wrongly succeeds
// fails the test.
std::wstring CreateFromLibraryMessage(const std::wstring& path, REFCLSID clsid) {
    try {
        CreateFilterFromLibrary(path, clsid);
    } catch (const ECreateFilter& e) {
        return e.Message();
    }
    return L"(no error)";
}

std::wstring SystemFile(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    // The returned length does not include the terminator, so it is exactly the number of
    // characters to take from the buffer.
    return std::wstring(dir, n) + L"\\" + name;
}

TEST(FilterFactory, FromTheLibraryFileWithoutRegistration) {
    ComPtr<IBaseFilter> msb = CreateFilterFromLibrary(TwLibraryPath(), CLSID_MSB);
    ASSERT_TRUE(msb);
    EXPECT_TRUE(IsEqualCLSID(ClassOf(msb.Get()), CLSID_MSB));
    ComPtr<IBaseFilter> eff = CreateFilterFromLibrary(TwLibraryPath(), CLSID_EFF);
    ASSERT_TRUE(eff);
    EXPECT_TRUE(IsEqualCLSID(ClassOf(eff.Get()), CLSID_EFF));
}

TEST(FilterFactory, FromTheLibraryFileFailures) {
    // The three cases fail at successive stages: the file cannot be loaded, a loaded library
    // offers no filters, and a filter library does not know the class. The first two messages
    // carry the file name without its path.
    EXPECT_EQ(CreateFromLibraryMessage(L"C:\\no\\where\\Twinloom.dll", CLSID_MSB), L"Loading 'Twinloom.dll' failed!");
    EXPECT_EQ(CreateFromLibraryMessage(SystemFile(L"version.dll"), CLSID_MSB),
              L"Library 'version.dll' does not contain the requested filter!");
    EXPECT_EQ(CreateFromLibraryMessage(TwLibraryPath(), kNowhere), L"Creating class factory failed!");
}

TEST(FilterFactory, ByClassIdentifier) {
    ComPtr<IBaseFilter> tw = CreateFilterByCLSID(CLSID_TW);
    ASSERT_TRUE(tw);
    EXPECT_TRUE(IsEqualCLSID(ClassOf(tw.Get()), CLSID_TW));
    try {
        CreateFilterByCLSID(kNowhere);
        // Reached only when the call above did not throw; without this line a missing exception
        // would pass unnoticed.
        ADD_FAILURE() << "no error for a class that is not registered";
    } catch (const ECreateFilter& e) {
        EXPECT_EQ(e.Message(), L"Creating filter instance failed!");
    }
}

TEST(FilterFactory, ByCameraMonikerDisplayName) {
    std::wstring id = TestDevices::DisplayName(0);
    // The identifier has to be a moniker display name, not a class identifier, or the test would
    // go through the other way of creating a filter.
    ASSERT_EQ(id.rfind(L"@device:sw:", 0), 0u) << Narrow(id);
    ComPtr<IBaseFilter> camera = TDSFilter(L"Virtual Camera A", id).CreateInstance();
    ASSERT_TRUE(camera);
    EXPECT_TRUE(IsEqualCLSID(ClassOf(camera.Get()), twdev::kCameras[0].clsid));
    // An identifier in moniker form has no class identifier to give, so the answer is GUID_NULL
    // and not a conversion error.
    EXPECT_TRUE(IsEqualGUID(TDSFilter(L"Virtual Camera A", id).GetCLSID(), GUID_NULL));

    // The capture begins after the working camera has been made, so the log must hold exactly one
    // line, from the broken one. That failure gives an empty pointer and a log entry, not an
    // exception.
    LogCapture log;
    std::wstring broken = TestDevices::DisplayName(3);
    EXPECT_FALSE(TDSFilter(L"Virtual Camera Broken", broken).CreateInstance());
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{L"BindToObject for device '" + broken + L"' failed!"});
}

TEST(FilterFactory, DmoThroughTheWrapperFilter) {
    EXPECT_TRUE(IsDMO(kMp3DecoderDmo));
    EXPECT_FALSE(IsDMO(CLSID_SmartTee));
    // The filter that comes back is the system's DMO wrapper, which hosts the decoder, so it
    // reports the wrapper's class and not the decoder's.
    ComPtr<IBaseFilter> wrapper = TDSFilter(kMp3DecoderDmo).CreateInstance();
    ASSERT_TRUE(wrapper);
    EXPECT_TRUE(IsEqualCLSID(ClassOf(wrapper.Get()), CLSID_DMOWrapperFilter));
    // An unknown class gives an empty pointer here, while CreateFilterByCLSID throws for the same
    // identifier.
    EXPECT_FALSE(TDSFilter(kNowhere).CreateInstance());
}

TEST(FilterFactory, MalformedClassIdentifierRaises) {
    // Text that is neither a moniker name nor a valid class identifier throws. The next line shows
    // that the output of GUIDToString is read back to the same value.
    EXPECT_THROW(TDSFilter(L"x", L"{bad").GetCLSID(), EConvertError);
    EXPECT_TRUE(IsEqualGUID(TDSFilter(L"x", GUIDToString(CLSID_SmartTee)).GetCLSID(), CLSID_SmartTee));
}

TEST(FilterFactory, FriendlyNames) {
    EXPECT_EQ(GetFilterFriendlyName(CLSID_VideoMixingRenderer9), L"Video Mixing Renderer 9");
    EXPECT_EQ(GetFilterFriendlyName(CLSID_VideoMixingRenderer), L"Video Mixing Renderer 7");
    EXPECT_EQ(GetFilterFriendlyName(CLSID_VideoRenderer), L"Video Renderer");
    EXPECT_EQ(GetFilterFriendlyName(CLSID_SmartTee), L"Smart Tee");
    EXPECT_EQ(GetFilterFriendlyName(CLSID_TW), L"Corvane Twinloom");  // its filter category entry
    // The DMO has a COM class key: its default value comes before the DMO's own name.
    EXPECT_EQ(GetFilterFriendlyName(kMp3DecoderDmo), L"CMP3DecMediaObject");
    EXPECT_EQ(GetDMOName(kMp3DecoderDmo), L"MP3 Decoder DMO");
    EXPECT_EQ(GetDMOName(CLSID_SmartTee), L"");
    EXPECT_EQ(GetFilterFriendlyName(kNowhere), L"");
    // Constructed from a class identifier alone, the entry looks up its own name and keeps the
    // identifier as text in braces.
    EXPECT_EQ(TDSFilter(CLSID_SmartTee).Name, L"Smart Tee");
    EXPECT_EQ(TDSFilter(CLSID_SmartTee).Id, L"{CC58E280-8AA1-11D1-B3F1-00AA003761C5}");
}

// Registration of the capture filter, undone and made again (the registry lock keeps the other tests
// of the prefix away meanwhile).
TEST(FilterFactory, IsFilterRegisteredBeforeAndAfterRegistration) {
    auto call = [](const char* name) {
        auto fn = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(TwLibrary(), name)));
        // A missing export becomes E_FAIL, so the ASSERT reports it and no null pointer is called.
        return fn ? fn() : E_FAIL;
    };
    ASSERT_EQ(call("DllUnregisterServer"), S_OK);
    // This has to remain an EXPECT. An ASSERT would leave the test here with the filter
    // unregistered, and the tests that create CLSID_TW by its class identifier would then fail as
    // well.
    EXPECT_FALSE(IsFilterRegistered(CLSID_TW));
    ASSERT_EQ(call("DllRegisterServer"), S_OK);
    EXPECT_TRUE(IsFilterRegistered(CLSID_TW));

    EXPECT_TRUE(IsFilterRegistered(CLSID_SmartTee));
    EXPECT_FALSE(IsFilterRegistered(CLSID_FilterGraph)) << "a COM class outside the filter category";
    EXPECT_FALSE(IsFilterRegistered(kNowhere));
}

// Reads one device category of the system into a sorted list, and gives an empty list when there
// is nothing to enumerate.
TDSFilterList CategoryList(REFCLSID category) {
    ComPtr<ICreateDevEnum> devices;
    EXPECT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               devices.AsVoidOut()),
              S_OK);
    ComPtr<IEnumMoniker> monikers;
    // The comparison is with S_OK because CreateClassEnumerator reports an empty category with
    // S_FALSE, a success code that comes with no enumerator.
    if (!devices || devices->CreateClassEnumerator(category, monikers.ReleaseAndGetAddressOf(), 0) != S_OK) return {};
    return CreateFilterList(monikers.Get());
}

std::vector<std::wstring> Names(const TDSFilterList& list) {
    std::vector<std::wstring> names;
    for (const auto& f : list) names.push_back(f->Name);
    return names;
}

TEST(FilterLists, VideoInputDevicesSortedWithBothSameNamedCameras) {
    TDSFilterList list = CategoryList(CLSID_VideoInputDeviceCategory);
    std::vector<std::wstring> names = Names(list);
    // The list is compared as a whole, so another video input device on the test system would fail
    // this test. The broken camera is listed too, although no filter can be made from it.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Twinloom", L"Virtual Camera A", L"Virtual Camera B",
                                                L"Virtual Camera B", L"Virtual Camera Broken", L"Virtual DV Deck L",
                                                L"Virtual DV Deck R", L"Virtual HDV Deck"}));
    // Stops the test before the indexing below if the list is too short.
    ASSERT_EQ(list.size(), 8u);
    // Positions 2 and 3 are the two cameras named Virtual Camera B. They both stay in the list
    // because their identifiers differ.
    EXPECT_NE(list[2]->Id, list[3]->Id);
    for (const auto& f : list) EXPECT_EQ(f->Id.front(), L'{') << Narrow(f->Name) << ": the CLSID of the device";
}

// Wine's compression-manager codecs are kept by their moniker display name; filters registered in the
// category (the test encoders) by their class identifier.
TEST(FilterLists, CompressorsAreKeptByMonikerAndSorted) {
    TDSFilterList list = CategoryList(CLSID_VideoCompressorCategory);
    size_t codecs = 0;
    // Each entry is compared with the one before it, which is enough to prove the whole list
    // sorted.
    for (size_t i = 1; i < list.size(); ++i) EXPECT_LE(CompareFilterNames(*list[i - 1], *list[i]), 0);
    for (const auto& f : list) {
        if (f->Id.rfind(L"@device:cm", 0) == 0) {
            ++codecs;
            // Codecs known by moniker have no class identifier of their own, so the filter has to
            // come from the display name. The other entries must have one.
            EXPECT_TRUE(IsEqualGUID(f->GetCLSID(), GUID_NULL));
            EXPECT_TRUE(f->CreateInstance()) << Narrow(f->Name);
        } else {
            EXPECT_FALSE(IsEqualGUID(f->GetCLSID(), GUID_NULL)) << Narrow(f->Name);
        }
    }
    // Without this count the loop would also pass on a list that contains no codecs at all.
    EXPECT_GE(codecs, 3u) << "Wine's three video codecs";
}

// Names are trimmed, entries without a name, device or class identifier are logged and left out, a
// moniker without a property bag silently; adjacent true duplicates collapse, same names stay.
TEST(FilterLists, EnumerationRules) {
    using Bag = std::map<std::wstring, std::wstring>;
    const std::wstring cm = L"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\xcod";
    const std::wstring sw = L"@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\";
    // Of the nine entries, three are logged and dropped and the one without a bag is dropped
    // silently. The remaining five become four, because the two Codec X entries are equal in name
    // and identifier. They are apart in the input and become neighbours only through sorting.
    // Codec X also shows that a compression-manager device needs no CLSID property.
    std::vector<FakeDevice> devices = {
        {Bag{{L"FriendlyName", L"Codec X"}}, cm},
        {Bag{{L"FriendlyName", L"  Zeta  "}, {L"CLSID", L"{11111111-0000-0000-0000-000000000001}"}}, sw + L"z1"},
        {Bag{{L"CLSID", L"{11111111-0000-0000-0000-000000000009}"}}, sw + L"noname"},
        {Bag{{L"FriendlyName", L"Codec X"}}, cm},
        {Bag{{L"FriendlyName", L"NoClsid"}}, sw + L"noclsid"},
        {std::nullopt, sw + L"nobag"},
        {Bag{{L"FriendlyName", L"Zeta"}, {L"CLSID", L"{11111111-0000-0000-0000-000000000002}"}}, sw + L"z2"},
        {Bag{{L"FriendlyName", L"G"}, {L"CLSID", L"{11111111-0000-0000-0000-000000000003}"}}, std::nullopt},
        {Bag{{L"FriendlyName", L"alpha"}, {L"CLSID", L"{11111111-0000-0000-0000-000000000004}"}}, sw + L"a"},
    };
    LogCapture log;
    // Adopt takes over the reference that the function made for its caller. Adding another one
    // would keep the enumerator alive after the test.
    auto monikers = ComPtr<IEnumMoniker>::Adopt(CreateFakeMonikerEnumerator(devices));
    TDSFilterList list = CreateFilterList(monikers.Get());
    // The messages come in the order of enumeration, not in the sorted order of the list.
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{L"  Could not get filter name.",
                                                      L"  Could not get CLSID for 'NoClsid'.",
                                                      L"  Could not get device for 'G'."}));
    // Lower-case alpha comes first because case is ignored; by character code it would follow both
    // Codec X and Zeta.
    ASSERT_EQ(Names(list), (std::vector<std::wstring>{L"alpha", L"Codec X", L"Zeta", L"Zeta"}));
    EXPECT_EQ(list[1]->Id, cm);
    std::vector<std::wstring> zetaIds = {list[2]->Id, list[3]->Id};
    // The two Zeta entries compare equal by name, so the test does not rely on which comes first
    // and sorts their identifiers before comparing.
    std::sort(zetaIds.begin(), zetaIds.end());
    EXPECT_EQ(zetaIds, (std::vector<std::wstring>{L"{11111111-0000-0000-0000-000000000001}",
                                                   L"{11111111-0000-0000-0000-000000000002}"}));
}

TEST(FilterLists, NamesCompareUpperCased) {
    EXPECT_EQ(CompareFilterNames(TDSFilter(L"abc", L""), TDSFilter(L"ABC", L"")), 0);
    // With case ignored the first difference is C against D, hence -1. The tests expect exactly
    // -1, 0 or 1, not just the sign.
    EXPECT_EQ(CompareFilterNames(TDSFilter(L"abc", L""), TDSFilter(L"ABD", L"")), -1);
    EXPECT_EQ(CompareFilterNames(TDSFilter(L"b", L""), TDSFilter(L"A", L"")), 1);
}

TEST(FilterFactory, PinHelpersOnUnconnectedFilters) {
    ComPtr<IFilterGraph> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph, graph.AsVoidOut()), S_OK);
    // Two Smart Tees with nothing upstream: neither has received a media type, so the first has
    // none to offer to the second.
    ComPtr<IBaseFilter> a = CreateFilterByCLSID(CLSID_SmartTee), b = CreateFilterByCLSID(CLSID_SmartTee);
    ASSERT_EQ(graph->AddFilter(a.Get(), L"A"), S_OK);
    ASSERT_EQ(graph->AddFilter(b.Get(), L"B"), S_OK);
    EXPECT_FALSE(HasConnectedPin(a.Get()));
    EXPECT_FALSE(ConnectFiltersDirect(graph.Get(), a.Get(), b.Get())) << "no type to agree on";
    // The temporary pointer lives until the end of the whole expression, so the filter still
    // exists while it is being examined.
    EXPECT_TRUE(HasPropertyPages(CreateFilterByCLSID(CLSID_TW).Get()));
    EXPECT_FALSE(HasPropertyPages(a.Get()));
}

}  // namespace

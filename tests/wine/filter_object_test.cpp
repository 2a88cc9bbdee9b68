// The capture filter object: pins, interfaces, property pages, the persisted record and its states.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shared/tw_guids.h"
#include "support/test_stream.h"
#include "support/tw_library.h"

namespace {

// Gives each test a new, unconnected filter with default settings. The settings key is deleted
// before the filter is created, so nothing stored by an earlier test can change the defaults that
// FreshRecord spells out.
class FilterObject : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteSettingsKey();
    filter = TwCreate<IBaseFilter>(CLSID_TW);
    ASSERT_TRUE(filter);
  }
  void TearDown() override {
    // The filter goes first, so the key is deleted after the filter's last chance to write to it.
    filter.Reset();
    DeleteSettingsKey();
  }

  std::vector<std::wstring> EnumeratedPinIds() {
    std::vector<std::wstring> ids;
    ComPtr<IEnumPins> pins;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value; the
    // loop therefore tests the pointer itself.
    EXPECT_EQ(filter->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IPin> pin;
    // Next answers S_FALSE when no pin is left, which ends the loop. Each pass releases the
    // previous pin before taking the next.
    while (pins && pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
      LPWSTR id = nullptr;
      // The pin allocates the string and the caller must free it, so it is copied into the vector
      // first.
      EXPECT_EQ(pin->QueryId(&id), S_OK);
      ids.push_back(id ? id : L"");
      CoTaskMemFree(id);
    }
    return ids;
  }

  // Declared before the filter: members are destroyed in reverse order, so COM outlasts the filter
  // pointer.
  ComInit com;
  ComPtr<IBaseFilter> filter;
};

// The record of a fresh filter: version text, then the 76 bytes of settings.
std::vector<uint8_t> FreshRecord() {
  std::vector<uint8_t> bytes;
  // Eleven zeros and a space as 16-bit characters make 24 bytes, the distance PutInt32 adds to its
  // offsets.
  for (int i = 0; i < 11; ++i) bytes.insert(bytes.end(), {'0', 0});
  bytes.insert(bytes.end(), {' ', 0});
  auto put32 = [&](int32_t v) {
    // Lowest byte first: 640 is 0x280 and becomes 80 02 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // Offsets within the settings: width 0, height 4, colour space 8, bits per pixel 12, frame rate
  // 16, Gamma 24. Ten zero fields fill 28 to 67, and the last two stand at 68 and 72, which ends
  // the record at 76.
  put32(640);
  put32(480);
  put32(0);
  put32(16);
  put32(0);  // Framerate, 64 bits
  put32(0);
  put32(10);
  for (int i = 0; i < 10; ++i) put32(0);
  put32(1);
  put32(0);
  return bytes;
}

// The offset counts from the start of the settings, after the version text. There is no bounds
// check, so it may be 72 at most in a full record.
void PutInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t v) { memcpy(&bytes[24 + offset], &v, 4); }

}  // namespace

TEST_F(FilterObject, FreshFilterEnumeratesThreePins) {
  EXPECT_EQ(EnumeratedPinIds(), (std::vector<std::wstring>{L"Input 1", L"Input 2", L"Output 1"}));
  ComPtr<IPin> pin;
  EXPECT_NE(filter->FindPin(L"~Output 2", pin.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(filter->FindPin(L"Input 2", pin.ReleaseAndGetAddressOf()), S_OK);
  PIN_DIRECTION dir;
  EXPECT_EQ(pin->QueryDirection(&dir), S_OK);
  EXPECT_EQ(dir, PINDIR_INPUT);
  ASSERT_EQ(filter->FindPin(L"Output 1", pin.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(pin->QueryDirection(&dir), S_OK);
  EXPECT_EQ(dir, PINDIR_OUTPUT);
}

TEST_F(FilterObject, AnswersItsInterfaceTable) {
  struct Case {
    // A reference suffices, since the interface identifiers are global constants that outlive the
    // table.
    const IID& iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {IID_IBaseFilter, S_OK},          {IID_IMediaFilter, S_OK},    {IID_IPersist, S_OK},
      {IID_IAMovieSetup, S_OK},         {IID_IPersistStream, S_OK},  {IID_ISpecifyPropertyPages, S_OK},
      {IID_IAMExtTransport, E_NOINTERFACE}, {IID_IAMTimecodeReader, E_NOINTERFACE},
      {IID_IAMStreamConfig, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    ComPtr<IUnknown> p;
    EXPECT_EQ(filter->QueryInterface(c.iid, reinterpret_cast<void**>(p.ReleaseAndGetAddressOf())), c.expected);
  }
  EXPECT_EQ(filter->QueryInterface(IID_IPersistStream, nullptr), E_POINTER);

  CLSID clsid{};
  EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_TW));
  ComPtr<IPersistStream> persist;
  ASSERT_EQ(filter.As(&persist), S_OK);
  // Cleared so that the second query cannot pass on the answer left by the first.
  clsid = CLSID_NULL;
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_TW));
}

TEST_F(FilterObject, PagesWithNoOutputConnected) {
  ComPtr<ISpecifyPropertyPages> specify;
  ASSERT_EQ(filter.As(&specify), S_OK);
  CAUUID pages{};
  ASSERT_EQ(specify->GetPages(&pages), S_OK);
  // Must hold before the array is indexed below.
  ASSERT_EQ(pages.cElems, 3u);
  EXPECT_EQ(pages.pElems[0], CLSID_TWOutputProperties);
  EXPECT_EQ(pages.pElems[1], CLSID_TWOverlayProperties);
  EXPECT_EQ(pages.pElems[2], CLSID_AboutProperties);
  // GetPages allocates the array and leaves it to the caller to free.
  CoTaskMemFree(pages.pElems);
  EXPECT_EQ(specify->GetPages(nullptr), E_POINTER);
}

TEST_F(FilterObject, SavesOneHundredBytesOfAFreshFilter) {
  ComPtr<IPersistStream> persist;
  ASSERT_EQ(filter.As(&persist), S_OK);
  ULARGE_INTEGER size{};
  EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
  // 24 bytes of version text and 76 bytes of settings.
  EXPECT_EQ(size.QuadPart, 100u);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  TestStream stream;
  ASSERT_EQ(persist->Save(&stream, TRUE), S_OK);
  EXPECT_EQ(stream.m_bytes, FreshRecord());
  EXPECT_EQ(stream.m_writes, 1 + 18);  // version text, then one write per field
}

TEST_F(FilterObject, WriteFailureIsReturned) {
  ComPtr<IPersistStream> persist;
  ASSERT_EQ(filter.As(&persist), S_OK);
  TestStream stream;
  // This write falls among the fields, after the version text, so the record is already partly
  // written. The stream's own error must come back unchanged.
  stream.m_failWrite = 5;
  stream.m_error = STG_E_MEDIUMFULL;
  EXPECT_EQ(persist->Save(&stream, TRUE), STG_E_MEDIUMFULL);
}

TEST_F(FilterObject, LoadsARecordItWroteAndRoundTrips) {
  ComPtr<IPersistStream> persist;
  ASSERT_EQ(filter.As(&persist), S_OK);
  std::vector<uint8_t> record = FreshRecord();
  // The changed fields lie at the start, middle and end of the settings, so a field read out of
  // order or at a wrong width shows in the saved bytes. Bits per pixel stays 16, which colour
  // space 1 accepts.
  PutInt32(record, 0, 720);
  PutInt32(record, 4, 576);
  PutInt32(record, 8, 1);
  // 400000 units of 100 ns are 40 ms a frame, or 25 frames a second.
  int64_t framerate = 400000;
  memcpy(&record[24 + 16], &framerate, 8);
  PutInt32(record, 24, 15);
  PutInt32(record, 56, 1);
  TestStream in(record);
  ASSERT_EQ(persist->Load(&in), S_OK);

  TestStream out;
  ASSERT_EQ(persist->Save(&out, FALSE), S_OK);
  EXPECT_EQ(out.m_bytes, record);
}

TEST_F(FilterObject, BadRecordsChangeNothing) {
  ComPtr<IPersistStream> persist;
  ASSERT_EQ(filter.As(&persist), S_OK);
  struct Case {
    const char* what;
    size_t offset;  // field to change, -1 for none
    int32_t value;
    // Number of the read to disturb, or -1 for none. In "1 + 6" the 1 stands for the version text
    // and 6 for the field after Gamma, which is field 5 counting from width as 0.
    int failRead, shortRead;
    // Zero leaves the record whole. At 60 bytes the stream ends 36 bytes into the settings, after
    // width and Gamma have been read.
    size_t truncateTo;
    HRESULT expected;
  };
  const Case cases[] = {
      {"read error at Sharpness", 0, 720, 1 + 6, -1, 0, STG_E_READFAULT},
      {"short read reported as success", 0, 720, -1, 1 + 3, 0, STG_E_READFAULT},
      {"stream ends inside the record", 0, 720, -1, -1, 60, STG_E_READFAULT},
      {"colour space outside the list", 8, 7, -1, -1, 0, E_INVALIDARG},
      {"bits per pixel not the colour space's", 12, 24, -1, -1, 0, E_INVALIDARG},
      {"zero width", 0, 0, -1, -1, 0, E_INVALIDARG},
      {"negative height", 4, -480, -1, -1, 0, E_INVALIDARG},
      {"absurd width", 0, 1 << 30, -1, -1, 0, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> record = FreshRecord();
    // The read failures carry a valid new width of 720, so a load that stored fields as it read
    // them would be noticed.
    PutInt32(record, c.offset, c.value);
    PutInt32(record, 24, 33);  // Gamma, which a partial load would have replaced
    if (c.truncateTo) record.resize(c.truncateTo);
    TestStream in(record);
    in.m_failRead = c.failRead;
    in.m_shortRead = c.shortRead;
    EXPECT_EQ(persist->Load(&in), c.expected);
    // Saving shows the filter's state after the refusal. It must equal a fresh record each time,
    // which also lets all cases share one filter.
    TestStream out;
    ASSERT_EQ(persist->Save(&out, FALSE), S_OK);
    EXPECT_EQ(out.m_bytes, FreshRecord());
  }
}

TEST_F(FilterObject, PauseUnconnectedIsRefusedAndStopOnlyChangesState) {
  FILTER_STATE state;
  EXPECT_EQ(filter->Pause(), VFW_E_NOT_CONNECTED);
  // A timeout of 0 asks for the state without waiting for a transition.
  EXPECT_EQ(filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  EXPECT_EQ(filter->Stop(), S_OK);
  EXPECT_EQ(filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
}

TEST_F(FilterObject, JoinsAndLeavesAGraph) {
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             reinterpret_cast<void**>(graph.ReleaseAndGetAddressOf())), S_OK);
  ASSERT_EQ(graph->AddFilter(filter.Get(), L"Twinloom"), S_OK);
  FILTER_INFO info{};
  ASSERT_EQ(filter->QueryFilterInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"Twinloom");
  // Cast to the interface type that FILTER_INFO holds, so that the same interface pointer is
  // compared.
  EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(graph.Get()));
  // QueryFilterInfo adds a reference to the graph for the caller; without this release the graph
  // would never be freed.
  if (info.pGraph) info.pGraph->Release();
  EXPECT_EQ(graph->RemoveFilter(filter.Get()), S_OK);
}

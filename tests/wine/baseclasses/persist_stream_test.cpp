// CPersistStream: the version text, the record around it and the dirty flag.
#include <cstring>
#include <vector>

#include "graph_helpers.h"

namespace twtest {
namespace {

const CLSID CLSID_PersistProbe = {0xfa5ef1a3, 0x6d0e, 0x4bfc, {0x9c, 0x7b, 0x2d, 0x7a, 0x0a, 0x5b, 0x1c, 0x03}};

// An object that persists two integers.
class PersistProbe : public CUnknown, public CPersistStream {
public:
    PersistProbe() : CUnknown(L"Persist probe", nullptr), CPersistStream(nullptr, nullptr) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // CUnknown does not know about IPersistStream, so it is answered here and the rest is
        // passed on.
        if (riid == IID_IPersistStream) return GetInterface(static_cast<IPersistStream*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP GetClassID(CLSID* pClsid) override {
        *pClsid = CLSID_PersistProbe;
        return S_OK;
    }
    // Counts the two 4-byte integers only. GetSizeMax adds 24 bytes for the version text, which
    // makes 32.
    int SizeMax() override { return 8; }
    // Writes b only if a was written. ReadFromStream has to keep the same order and sizes, since
    // the record carries no field names.
    HRESULT WriteToStream(IStream* s) override {
        HRESULT hr = s->Write(&a, 4, nullptr);
        return SUCCEEDED(hr) ? s->Write(&b, 4, nullptr) : hr;
    }
    HRESULT ReadFromStream(IStream* s) override {
        HRESULT hr = s->Read(&a, 4, nullptr);
        return SUCCEEDED(hr) ? s->Read(&b, 4, nullptr) : hr;
    }
    // Save writes this number ahead of the record, and Load puts the number it finds into
    // mPS_dwFileVersion, which FileVersion returns.
    DWORD GetSoftwareVersion() override { return version; }
    DWORD FileVersion() const { return mPS_dwFileVersion; }

    int a = 0x11223344;
    int b = -2;
    DWORD version = 0;
};

ComPtr<IStream> NewStream() {
    ComPtr<IStream> s;
    // TRUE lets the stream free its memory when it is released for the last time.
    EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, s.ReleaseAndGetAddressOf()));
    return s;
}

// Returns the whole content wherever the position stands. It rewinds before reading, because Save
// leaves the position at the end, and again afterwards so that the caller can read from the start.
std::vector<BYTE> BytesOf(IStream* s) {
    STATSTG stat = {};
    s->Stat(&stat, STATFLAG_NONAME);
    std::vector<BYTE> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    if (!bytes.empty()) s->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    return bytes;
}

ComPtr<IStream> StreamWith(const void* data, size_t size) {
    ComPtr<IStream> s = NewStream();
    s->Write(data, static_cast<ULONG>(size), nullptr);
    LARGE_INTEGER zero = {};
    // Rewound so that the code under test starts at the first byte.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    return s;
}

TEST(PersistStream, SaveWritesTheVersionTextThenTheRecord) {
    ComPtr<PersistProbe> probe(new PersistProbe);
    ComPtr<IStream> s = NewStream();
    ASSERT_EQ(S_OK, probe->Save(s.Get(), TRUE));
    std::vector<BYTE> bytes = BytesOf(s.Get());
    // Eleven digits and a space are 12 wide characters or 24 bytes, followed by the 8-byte record.
    ASSERT_EQ(32u, bytes.size());
    for (int i = 0; i < 11; ++i) {
        // Each digit is a two-byte character with its low byte first, so a zero byte follows it.
        EXPECT_EQ('0', bytes[2 * i]) << i;
        EXPECT_EQ(0, bytes[2 * i + 1]) << i;
    }
    EXPECT_EQ(' ', bytes[22]);
    EXPECT_EQ(0, bytes[23]);
    // Both integers are stored low byte first: 0x11223344 begins with 0x44, and -2 is 0xFFFFFFFE.
    const BYTE record[8] = {0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(record, bytes.data() + 24, 8));

    ULARGE_INTEGER size = {};
    ASSERT_EQ(S_OK, probe->GetSizeMax(&size));
    EXPECT_EQ(32u, size.QuadPart);

    probe->version = 1234567;
    ComPtr<IStream> v = NewStream();
    ASSERT_EQ(S_OK, probe->Save(v.Get(), FALSE));
    std::vector<BYTE> vb = BytesOf(v.Get());
    std::wstring text(reinterpret_cast<const wchar_t*>(vb.data()), 12);
    // The seven digits of 1234567 are padded with four zeros to eleven.
    EXPECT_EQ(L"00001234567 ", text);
}

TEST(PersistStream, LoadReadsBackWhatSaveWrote) {
    ComPtr<PersistProbe> writer(new PersistProbe);
    writer->a = 7;
    writer->b = 9;
    writer->version = 3;
    ComPtr<IStream> s = NewStream();
    ASSERT_EQ(S_OK, writer->Save(s.Get(), TRUE));
    LARGE_INTEGER zero = {};
    // Save left the position behind the record, where Load would find nothing to read.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);

    // The reader starts with other values for a and b, so 7 and 9 can only have come from the
    // stream.
    ComPtr<PersistProbe> reader(new PersistProbe);
    ASSERT_EQ(S_OK, reader->Load(s.Get()));
    EXPECT_EQ(7, reader->a);
    EXPECT_EQ(9, reader->b);
    EXPECT_EQ(3u, reader->FileVersion());
}

TEST(PersistStream, DirtyFlag) {
    ComPtr<PersistProbe> probe(new PersistProbe);
    EXPECT_EQ(S_FALSE, probe->IsDirty());
    probe->SetDirty(TRUE);
    EXPECT_EQ(S_OK, probe->IsDirty());
    ComPtr<IStream> s = NewStream();
    // The second argument tells Save whether to clear the dirty flag.
    ASSERT_EQ(S_OK, probe->Save(s.Get(), FALSE));
    EXPECT_EQ(S_OK, probe->IsDirty()) << "Save without clearing keeps it";
    ASSERT_EQ(S_OK, probe->Save(s.Get(), TRUE));
    EXPECT_EQ(S_FALSE, probe->IsDirty());
}

// A number is exactly 12 wide characters: eleven for sign and digits, then a space. Too few bytes
// is a read fault, as with 7 characters, while 12 characters of the wrong form are a format error.
// On failure the value is 0.
TEST(PersistStream, ReadIntRejectsShortAndMalformedText) {
    const struct {
        const char* name;
        const wchar_t* text;
        size_t chars;
        HRESULT hr;
        int value;
    } cases[] = {
        {"zero", L"00000000000 ", 12, S_OK, 0},
        {"number", L"00000000042 ", 12, S_OK, 42},
        {"negative", L"-0000000042 ", 12, S_OK, -42},
        {"short", L"0000000", 7, STG_E_READFAULT, 0},
        {"letters", L"0000000004x ", 12, VFW_E_INVALID_FILE_FORMAT, 0},
        {"no space", L"000000000042", 12, VFW_E_INVALID_FILE_FORMAT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IStream> s = StreamWith(c.text, c.chars * sizeof(wchar_t));
        // Starts as a failure, so that S_OK must have been set by ReadInt.
        HRESULT hr = E_FAIL;
        int value = ReadInt(s.Get(), hr);
        EXPECT_EQ(c.hr, hr);
        EXPECT_EQ(c.value, value);
    }
    ComPtr<PersistProbe> probe(new PersistProbe);
    // Ten bytes are five characters, fewer than the 12 that the version needs, so ReadFromStream
    // is not reached and a keeps its initial value.
    ComPtr<IStream> shortStream = StreamWith(L"00000", 10);
    EXPECT_EQ(STG_E_READFAULT, probe->Load(shortStream.Get()));
    EXPECT_EQ(0x11223344, probe->a) << "a failed version read loads nothing";
}

TEST(PersistStream, WriteIntRoundTripsNegativeNumbers) {
    // Covers the writing side of the sign, which the table above tests only for reading.
    ComPtr<IStream> s = NewStream();
    ASSERT_EQ(S_OK, WriteInt(s.Get(), -5));
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(-5, ReadInt(s.Get(), hr));
    EXPECT_EQ(S_OK, hr);
}

}  // namespace
}  // namespace twtest

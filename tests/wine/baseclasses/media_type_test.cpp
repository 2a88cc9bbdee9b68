// CMediaType copies and the free media-type and bitmap helpers.
#include <cstring>

#include "graph_helpers.h"

namespace twtest {
namespace {

// Counts references so that pUnk handling can be seen.
class CountingUnknown : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Counts down without deleting, so the object can live on the stack and the test can read the
    // count at any point.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    ULONG refs = 1;
};

TEST(MediaType, CopiesOwnTheirFormatBlockAndReferenceThePunk) {
    CMediaType original = Rgb32(10, 10);
    CountingUnknown unk;
    // The pointer is stored by hand, so the reference that original owns is added by hand too,
    // taking the count from 1 to 2.
    original.pUnk = &unk;
    unk.AddRef();

    CMediaType copy(original);
    EXPECT_NE(original.Format(), copy.Format());
    EXPECT_EQ(original.FormatLength(), copy.FormatLength());
    EXPECT_EQ(0, std::memcmp(original.Format(), copy.Format(), copy.FormatLength()));
    EXPECT_TRUE(copy == original);
    // The copy took a reference of its own, so the count is the initial one plus one each for
    // original and copy.
    EXPECT_EQ(3u, unk.refs);

    CMediaType assigned;
    assigned = original;
    EXPECT_EQ(4u, unk.refs);
    assigned = assigned;
    EXPECT_EQ(4u, unk.refs) << "self-assignment changes nothing";
    EXPECT_TRUE(assigned == original);

    // Writing through the copy must leave the original's width at 10. Comparing the pointers above
    // shows two blocks, and this shows that a change in one makes the types unequal.
    reinterpret_cast<VIDEOINFOHEADER*>(copy.Format())->bmiHeader.biWidth = 11;
    EXPECT_TRUE(copy != original);
    EXPECT_EQ(10, reinterpret_cast<VIDEOINFOHEADER*>(original.Format())->bmiHeader.biWidth);

    // The heap copy holds the fifth reference until DeleteMediaType gives it back. Deleting null
    // is allowed and does nothing.
    AM_MEDIA_TYPE* created = CreateMediaType(&original);
    ASSERT_NE(nullptr, created);
    EXPECT_EQ(5u, unk.refs);
    DeleteMediaType(created);
    EXPECT_EQ(4u, unk.refs);
    DeleteMediaType(nullptr);

    // The frees take the count from 4 to 3, and then to the initial 1. Freeing original by hand
    // also matters for lifetime: it is declared before unk and so destroyed after it, when its
    // pUnk must no longer point there.
    FreeMediaType(copy);
    EXPECT_EQ(nullptr, copy.pbFormat);
    EXPECT_EQ(0u, copy.cbFormat);
    EXPECT_EQ(3u, unk.refs);
    FreeMediaType(assigned);
    FreeMediaType(original);
    EXPECT_EQ(1u, unk.refs);
}

TEST(MediaType, FormatBufferHandling) {
    CMediaType mt;
    EXPECT_FALSE(mt.IsValid());
    EXPECT_TRUE(mt.IsFixedSize());
    // A fresh type counts as fixed size with one-byte samples, although it is not yet valid.
    EXPECT_EQ(1u, mt.GetSampleSize());
    BYTE* p = mt.AllocFormatBuffer(8);
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(0, p[i]);
    p[0] = 0x5A;
    BYTE* grown = mt.ReallocFormatBuffer(16);
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(0x5A, grown[0]) << "realloc keeps the bytes";
    EXPECT_EQ(16u, mt.FormatLength());
    BYTE bytes[4] = {1, 2, 3, 4};
    EXPECT_TRUE(mt.SetFormat(bytes, 4));
    EXPECT_EQ(4u, mt.FormatLength());
    EXPECT_EQ(3, mt.Format()[2]);
    mt.ResetFormatBuffer();
    EXPECT_EQ(nullptr, mt.Format());
    // A sample size of 0 stands for variable size, so the type stops being fixed size.
    mt.SetSampleSize(0);
    EXPECT_FALSE(mt.IsFixedSize());
    EXPECT_EQ(0u, mt.GetSampleSize());
}

// Fields left unset in the partial type match anything, while a field that is set must agree.
// Setting the format type also brings the format block into the comparison, so formatOnly fails:
// its block is empty and that of full is not.
TEST(MediaType, PartialMatching) {
    CMediaType full = Rgb32();
    CMediaType any;
    CMediaType video(&MEDIATYPE_Video);
    CMediaType audio(&MEDIATYPE_Audio);
    CMediaType otherSub(&MEDIATYPE_Video);
    otherSub.SetSubtype(&MEDIASUBTYPE_YUY2);
    CMediaType formatOnly;
    formatOnly.SetFormatType(&FORMAT_VideoInfo);
    const struct {
        const char* name;
        const CMediaType* partial;
        BOOL matches;
    } cases[] = {
        {"empty", &any, TRUE},
        {"major", &video, TRUE},
        {"other major", &audio, FALSE},
        {"other subtype", &otherSub, FALSE},
        {"format type without the block", &formatOnly, FALSE},
        {"itself", &full, TRUE},
    };
    for (const auto& c : cases) EXPECT_EQ(c.matches, full.MatchesPartial(c.partial)) << c.name;
    EXPECT_TRUE(any.IsPartiallySpecified());
    EXPECT_FALSE(full.IsPartiallySpecified());
}

TEST(MediaType, BitmapSizes) {
    // Rows are padded to 4 bytes: 3 pixels of 8 bits take 4 bytes, and 322 of 24 bits take 968,
    // which times 480 gives 464640. A negative height counts by its magnitude, so 1920 x 1080 x 4
    // is 8294400. The compressed row takes its size from the header.
    const struct {
        LONG width, height;
        WORD bits;
        DWORD compression;
        DWORD sizeImage;
        DWORD expected;
    } cases[] = {
        {1280, 480, 16, MAKEFOURCC('U', 'Y', 'V', 'Y'), 0, 1228800},
        {322, 480, 24, BI_RGB, 0, 464640},  // 966-byte rows round up to 968
        {322, 480, 24, BI_RGB, 123, 464640},  // an RGB size field is not trusted
        {1920, -1080, 32, BI_RGB, 0, 8294400},
        {3, 1, 8, BI_RGB, 0, 4},
        {100, 100, 12, MAKEFOURCC('M', 'J', 'P', 'G'), 5000, 5000},
    };
    for (const auto& c : cases) {
        BITMAPINFOHEADER bih = {};
        bih.biSize = sizeof(bih);
        bih.biWidth = c.width;
        bih.biHeight = c.height;
        bih.biBitCount = c.bits;
        bih.biCompression = c.compression;
        bih.biSizeImage = c.sizeImage;
        EXPECT_EQ(c.expected, GetBitmapSize(&bih)) << c.width << "x" << c.height << "x" << c.bits;
        // DIBSIZE works from width, height and depth alone, so it is compared only for RGB. The
        // MJPG row would give 152 x 100 = 15200, not 5000.
        if (c.compression == BI_RGB) {
            EXPECT_EQ(c.expected, DIBSIZE(bih));
        }
    }
    // 966 x 24 is 23184 bits or 2898 bytes, which rounds up to 2900.
    EXPECT_EQ(2900u, WIDTHBYTES(966 * 24));

    VIDEOINFOHEADER vih = {};
    vih.bmiHeader.biWidth = 7;
    EXPECT_EQ(7, HEADER(&vih)->biWidth);
}

TEST(MediaType, FourccSubtypes) {
    FOURCCMap hdyc(MAKEFOURCC('H', 'D', 'Y', 'C'));
    // The first field is the code with its first letter in the low byte: H is 0x48, D 0x44, Y 0x59
    // and C 0x43. The other fields are the fixed tail that all FOURCC subtypes share.
    const GUID expected = {0x43594448, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    EXPECT_EQ(expected, hdyc);
    FOURCCMap yuy2(MAKEFOURCC('Y', 'U', 'Y', '2'));
    EXPECT_EQ(MEDIASUBTYPE_YUY2, yuy2);
    FOURCCMap fromGuid(&MEDIASUBTYPE_UYVY);
    EXPECT_EQ(MAKEFOURCC('U', 'Y', 'V', 'Y'), fromGuid.GetFOURCC());
}

}  // namespace
}  // namespace twtest

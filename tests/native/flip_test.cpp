/*
 * Checks that flipping a picture moves whole pixels or macropixels and keeps the bytes that belong
 * to a position. The first tests compare against bytes worked out by hand. The later ones fill
 * buffers from fixed random seeds, so failures repeat, and compare the fast row and picture
 * functions with their scalar twins in the reference namespace, or the folded copy with a flip
 * followed by a copy. In those, both sides must start from identical contents, as the flips work
 * in place.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "picture/compose.h"
#include "picture/flip.h"
#include "picture_test_support.h"

namespace tw {
namespace {

using Bytes = std::vector<uint8_t>;

const char* UnitName(FlipUnit unit) {
  switch (unit) {
    case FlipUnit::Rgb24: return "RGB24";
    case FlipUnit::Rgb32: return "RGB32";
    case FlipUnit::MacropixelYUY2: return "YUY2";
    case FlipUnit::MacropixelUYVY: return "UYVY";
    default: return "none";
  }
}

// The bytes go to the start of the buffer in memory order, whatever bottomUp says. They must not
// be longer than the buffer, as the memcpy does not check.
test::PackedPicture Picture(uint32_t fourCC, int32_t bits, int32_t width, int32_t height, const Bytes& bytes,
                            bool bottomUp = false) {
  test::PackedPicture p(fourCC, bits, width, height, 0, bottomUp);
  std::memcpy(p.buffer.data(), bytes.data(), bytes.size());
  return p;
}

TEST(FlipPicture, HorizontalMirrorsMacropixelsAndTheirLumas) {
  struct Case {
    uint32_t fourCC;
    int32_t bits, width;
    Bytes in, out;
  };
  // In YUY2 the last macropixel {16, 23, 17, 33} comes first as {17, 23, 16, 33}: its two lumas
  // swap while its chroma bytes keep their places. UYVY and HDYC do the same with the lumas at the
  // odd offsets. RGB32 swaps the colours but leaves 100 and 101 where they were, and 32-bit
  // BitFields stays unchanged.
  const Case cases[] = {
      {fourcc::YUY2, 16, 8, {10, 20, 11, 30, 12, 21, 13, 31, 14, 22, 15, 32, 16, 23, 17, 33},
       {17, 23, 16, 33, 15, 22, 14, 32, 13, 21, 12, 31, 11, 20, 10, 30}},
      {fourcc::UYVY, 16, 6, {20, 10, 30, 11, 21, 12, 31, 13, 22, 14, 32, 15},
       {22, 15, 32, 14, 21, 13, 31, 12, 20, 11, 30, 10}},
      {fourcc::HDYC, 16, 2, {1, 2, 3, 4}, {1, 4, 3, 2}},
      {fourcc::RGB, 32, 2, {1, 2, 3, 100, 4, 5, 6, 101}, {4, 5, 6, 100, 1, 2, 3, 101}},
      {fourcc::RGB, 24, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {7, 8, 9, 4, 5, 6, 1, 2, 3}},
      {fourcc::BitFields, 32, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    test::PackedPicture p = Picture(c.fourCC, c.bits, c.width, 1, c.in);
    FlipPicture(p.pic, true, false);
    EXPECT_EQ(p.Bytes(), c.out) << c.width;
    FlipPicture(p.pic, false, true);  // one row: nothing changes
    EXPECT_EQ(p.Bytes(), c.out);
  }
}

TEST(FlipPicture, YuY2Width720SwapsFirstAndLastMacropixel) {
  test::PackedPicture p(fourcc::YUY2, 16, 720, 1);
  // The factor 7 is odd, so the values repeat only after 256 bytes and the eight bytes compared
  // below all differ from one another.
  for (int i = 0; i < 1440; ++i) p.buffer.data()[i] = uint8_t(i * 7 + 3);
  const Bytes before = p.Bytes();
  FlipPicture(p.pic, true, false);
  const Bytes after = p.Bytes();
  // 720 pixels make 360 macropixels, so the last one starts at byte 1436. Its lumas at 1436 and
  // 1438 change places on the way to the front.
  EXPECT_EQ((Bytes{after[0], after[1], after[2], after[3]}), (Bytes{before[1438], before[1437], before[1436], before[1439]}));
  EXPECT_EQ((Bytes{after[1436], after[1437], after[1438], after[1439]}), (Bytes{before[2], before[1], before[0], before[3]}));
}

TEST(FlipPicture, VerticalAndBothOnOddSizes) {
  // RGB24 3x3, bottom-up in memory: pixel (x, y) holds x, y, 9.
  for (bool bottomUp : {false, true}) {
    // A row has 9 bytes of pixels in a stride of 12, so the flip has to step over padding, in both
    // row directions.
    test::PackedPicture p(fourcc::RGB, 24, 3, 3, 12, bottomUp);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) p.At(x, y)[0] = uint8_t(x), p.At(x, y)[1] = uint8_t(y), p.At(x, y)[2] = 9;
    FlipPicture(p.pic, true, true);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(p.At(x, y)[0], 2 - x);
        EXPECT_EQ(p.At(x, y)[1], 2 - y);
      }
    // Undoes the vertical half of the flip above: row 0 holds y = 0 again, while the columns stay
    // mirrored.
    FlipPicture(p.pic, false, true);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(p.At(x, 1)[1], 1) << "the middle row stays";
    EXPECT_EQ(p.At(0, 0)[1], 0);
  }
  // Horizontal alone on an odd height mirrors the last row too.
  test::PackedPicture q(fourcc::UYVY, 16, 4, 3);
  for (size_t i = 0; i < q.buffer.size(); ++i) q.buffer.data()[i] = uint8_t(i);
  FlipPicture(q.pic, true, false);
  // Row 2 starts as 16 to 23. Its macropixels {16, 17, 18, 19} and {20, 21, 22, 23} change places,
  // each with its lumas at offsets 1 and 3 swapped.
  EXPECT_EQ(test::RowBytes(q.pic, 2), (Bytes{20, 23, 22, 21, 16, 19, 18, 17}));
}

TEST(FlipPicture, Rgb32FourthByteStaysInPlace) {
  test::PackedPicture p(fourcc::RGB, 32, 2, 2);
  const Bytes in = {1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12, 13, 14, 15, 16};
  std::memcpy(p.buffer.data(), in.data(), in.size());
  FlipPicture(p.pic, false, true);
  // The colours of the two rows change places, but 10, 11, 12 and 16 stay, so a vertical flip of
  // RGB32 cannot simply exchange whole rows.
  EXPECT_EQ(p.Bytes(), (Bytes{7, 8, 9, 10, 13, 14, 15, 11, 1, 2, 3, 12, 4, 5, 6, 16}));
}

// A folded flip (copy) gives the bytes of an in-place flip followed by a copy.
TEST(CopyPictureFlipped, MatchesFlipInPlaceThenCopy) {
  std::mt19937 rng(5);
  struct Format {
    uint32_t fourCC;
    int32_t bits;
  };
  const Format formats[] = {{fourcc::RGB, 24}, {fourcc::RGB, 32}, {fourcc::YUY2, 16}, {fourcc::UYVY, 16},
                            {fourcc::BitFields, 32}};
  for (const Format& f : formats)
    for (int32_t width : {1, 2, 3, 7, 8, 9, 16, 31, 40})
      for (int32_t height : {1, 2, 3, 5})
        for (bool bottomUp : {false, true})
          for (int flips = 1; flips < 4; ++flips) {
            // A macropixel covers two pixels, so widths of the 16-bit formats are rounded up to
            // even: 7 becomes 8, while 8 stays.
            const int32_t w = f.bits == 16 ? (width + 1) & ~1 : width;
            // Three bytes of padding make odd strides: a 24-bit row of 3 pixels takes 9 + 3 = 12
            // bytes, one of 2 pixels 6 + 3 = 9.
            const int32_t rowBytes = w * f.bits / 8 + 3;
            test::PackedPicture src(f.fourCC, f.bits, w, height, rowBytes, bottomUp);
            // The target has a longer stride and the opposite row direction, so the copy cannot
            // rely on both pictures being laid out alike.
            test::PackedPicture fast(f.fourCC, f.bits, w, height, rowBytes + 4, !bottomUp);
            src.Fill(rng);
            fast.Fill(rng);
            test::PackedPicture slow(f.fourCC, f.bits, w, height, rowBytes + 4, !bottomUp);
            // Both targets start with the same random bytes, so a byte that neither path writes
            // compares equal and one written by a single path can show up.
            std::memcpy(slow.buffer.data(), fast.buffer.data(), fast.buffer.size());
            const Bytes original = src.Bytes();
            // Bit 0 of flips asks for the horizontal flip and bit 1 for the vertical one, so 1 to
            // 3 covers each alone and both together.
            ASSERT_TRUE(CopyPictureFlipped(src.pic, fast.pic, flips & 1, flips & 2));
            EXPECT_EQ(src.Bytes(), original) << "the source is not written";
            // Changes the source in place, so it has to come after the folded copy and the check
            // that the source was left alone.
            FlipPicture(src.pic, flips & 1, flips & 2);
            ASSERT_TRUE(CopyPicture(src.pic, slow.pic));
            ASSERT_EQ(fast.Bytes(), slow.Bytes()) << f.fourCC << " " << w << "x" << height << " flips " << flips;
          }
}

TEST(CopyRowFlipped, FastMatchesReference) {
  std::mt19937 rng(11);
  for (FlipUnit unit : {FlipUnit::Rgb24, FlipUnit::Rgb32, FlipUnit::MacropixelYUY2, FlipUnit::MacropixelUYVY})
    for (int32_t units = 1; units < 40; ++units)
      for (bool horizontal : {false, true}) {
        // A unit is one pixel for the RGB formats and a macropixel of two pixels for the others,
        // which takes 4 bytes just as an RGB32 pixel does.
        const size_t bytes = size_t(units) * (unit == FlipUnit::Rgb24 ? 3 : 4);
        test::TightBuffer source(bytes), own(bytes), fast(bytes), slow(bytes);
        for (size_t i = 0; i < bytes; ++i) source.data()[i] = uint8_t(rng()), own.data()[i] = uint8_t(rng());
        CopyRowFlipped(fast.data(), source.data(), own.data(), units, unit, horizontal);
        reference::CopyRowFlipped(slow.data(), source.data(), own.data(), units, unit, horizontal);
        ASSERT_EQ(Bytes(fast.data(), fast.data() + bytes), Bytes(slow.data(), slow.data() + bytes))
            << UnitName(unit) << " " << units << " units" << (horizontal ? " mirrored" : "");
      }
}

// Each row operation of the fast flips against its scalar twin, at widths around the 4-unit steps.
TEST(FlipRows, FastMatchesReference) {
  std::mt19937 rng(17);
  for (FlipUnit unit : {FlipUnit::Rgb24, FlipUnit::Rgb32, FlipUnit::MacropixelYUY2, FlipUnit::MacropixelUYVY})
    for (int32_t units = 0; units < 42; ++units) {
      const size_t bytes = size_t(units) * size_t(FlipUnitBytes(unit));
      // One extra byte follows the row. It is filled and compared like the rest, so a write just
      // past the end is noticed, and zero units still have a byte to check.
      test::TightBuffer a(bytes + 1), b(bytes + 1), ra(bytes + 1), rb(bytes + 1);
      for (size_t i = 0; i <= bytes; ++i) a.data()[i] = ra.data()[i] = uint8_t(rng());
      for (size_t i = 0; i <= bytes; ++i) b.data()[i] = rb.data()[i] = uint8_t(rng());
      // An ASSERT inside the lambda leaves only the lambda, so after a mismatch the later steps
      // still run and may report it again.
      auto same = [&](const char* what) {
        ASSERT_EQ(Bytes(a.data(), a.data() + bytes + 1), Bytes(ra.data(), ra.data() + bytes + 1))
            << what << " " << UnitName(unit) << " " << units << " units";
        ASSERT_EQ(Bytes(b.data(), b.data() + bytes + 1), Bytes(rb.data(), rb.data() + bytes + 1))
            << what << " " << UnitName(unit) << " " << units << " units";
      };
      MirrorRow(a.data(), units, unit);
      reference::MirrorRow(ra.data(), units, unit);
      same("mirror");
      // The steps build on each other: this one starts from the mirrored rows, so the first
      // failing label names the operation at fault.
      ExchangeRows(a.data(), b.data(), units, unit);
      reference::ExchangeRows(ra.data(), rb.data(), units, unit);
      same("exchange");
      ExchangeRowsMirrored(a.data(), b.data(), units, unit);
      reference::ExchangeRowsMirrored(ra.data(), rb.data(), units, unit);
      same("exchange mirrored");
    }
}

TEST(FlipPicture, FastMatchesReference) {
  std::mt19937 rng(23);
  struct Format {
    uint32_t fourCC;
    int32_t bits;
  };
  const Format formats[] = {{fourcc::RGB, 24}, {fourcc::RGB, 32}, {fourcc::YUY2, 16}, {fourcc::UYVY, 16}};
  for (const Format& f : formats)
    for (int32_t width : {1, 2, 6, 8, 9, 16, 17, 33})
      for (int32_t height : {1, 2, 3, 4})
        for (bool bottomUp : {false, true})
          for (int flips = 1; flips < 4; ++flips) {
            // Widths are not rounded here, so YUY2 and UYVY also run with odd widths, where both
            // versions must treat the leftover half macropixel alike. The two extra bytes are
            // padding: 9 pixels of 24 bits give 27 + 2 = 29.
            const int32_t rowBytes = width * f.bits / 8 + 2;
            test::PackedPicture fast(f.fourCC, f.bits, width, height, rowBytes, bottomUp);
            test::PackedPicture slow(f.fourCC, f.bits, width, height, rowBytes, bottomUp);
            fast.Fill(rng);
            std::memcpy(slow.buffer.data(), fast.buffer.data(), fast.buffer.size());
            FlipPicture(fast.pic, flips & 1, flips & 2);
            reference::FlipPicture(slow.pic, flips & 1, flips & 2);
            ASSERT_EQ(fast.Bytes(), slow.Bytes()) << f.fourCC << " " << width << "x" << height << " flips " << flips
                                                  << (bottomUp ? " bottom-up" : "");
          }
}

}  // namespace
}  // namespace tw

/*
 * Follows one eye's camera picture into its place in the stereo output. ComposeEyePicture
 * optionally keeps one field, applies the flips, picks a copy, levels or sharpening path from the
 * settings, and writes to the area that layout and eye swapping select. Small hand-worked pictures
 * cover placement, deinterlacing and path choice. The last test crosses formats, paths, flips and
 * layouts and compares each result with the same steps done one at a time.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "picture/compose.h"
#include "picture/flip.h"
#include "picture/levels.h"
#include "picture_test_support.h"

namespace tw {
namespace {

using Bytes = std::vector<uint8_t>;

// Default settings, for tests in which brightness values should not be altered by anything but the
// option under test.
LevelsTable NeutralTable() {
  LevelsTable t;
  BuildLevelsTable({}, &t);
  return t;
}

// Only the dual-stream layout uses output 1, and swapping exchanges the two outputs there. The
// other layouts put both eyes in output 0, swapped or not.
TEST(Placement, TargetOutputs) {
  for (int layout = 0; layout < 4; ++layout)
    for (int eye = 0; eye < 2; ++eye) {
      EXPECT_EQ(TargetOutput(StereoLayout(layout), false, eye), 0);
      EXPECT_EQ(TargetOutput(StereoLayout(layout), true, eye), 0);
    }
  EXPECT_EQ(TargetOutput(StereoLayout::DualStream, false, 0), 0);
  EXPECT_EQ(TargetOutput(StereoLayout::DualStream, false, 1), 1);
  EXPECT_EQ(TargetOutput(StereoLayout::DualStream, true, 0), 1);
  EXPECT_EQ(TargetOutput(StereoLayout::DualStream, true, 1), 0);
}

// Composes two UYVY eyes of 2x1, L = [1 2 3 4] and R = [5 6 7 8], into one output.
Bytes ComposeBoth(StereoLayout layout, bool swap) {
  const bool sideBySide = layout == StereoLayout::SideBySideRF || layout == StereoLayout::SideBySideLF;
  // The output is twice an eye's width for side by side and twice its height for over-under, so
  // both eyes fill it exactly.
  test::PackedPicture out(fourcc::UYVY, 16, sideBySide ? 4 : 2, sideBySide ? 1 : 2);
  const LevelsTable table = NeutralTable();
  for (int eye = 0; eye < 2; ++eye) {
    test::PackedPicture in(fourcc::UYVY, 16, 2, 1);
    for (int i = 0; i < 4; ++i) in.buffer.data()[i] = uint8_t(eye * 4 + i + 1);
    EyeComposition c;
    c.Layout = layout;
    c.SwapEyes = swap;
    // The call moves this descriptor to the eye's own area, so each eye must start from a fresh
    // copy of the whole output.
    VideoPicture dst = out.pic;
    EXPECT_TRUE(ComposeEyePicture(eye, c, table, &in.pic, &dst));
  }
  return out.Bytes();
}

// The names tell whose bytes come first in memory. Swapping eyes in one layout gives the same
// bytes as its mirrored layout without swapping.
TEST(Placement, LayoutsWithAndWithoutSwap) {
  const Bytes left = {1, 2, 3, 4, 5, 6, 7, 8}, right = {5, 6, 7, 8, 1, 2, 3, 4};
  EXPECT_EQ(ComposeBoth(StereoLayout::SideBySideRF, false), right);
  EXPECT_EQ(ComposeBoth(StereoLayout::SideBySideLF, false), left);
  EXPECT_EQ(ComposeBoth(StereoLayout::SideBySideRF, true), left);
  EXPECT_EQ(ComposeBoth(StereoLayout::SideBySideLF, true), right);
  EXPECT_EQ(ComposeBoth(StereoLayout::OverUnderRT, false), right) << "right eye on top";
  EXPECT_EQ(ComposeBoth(StereoLayout::OverUnderLT, false), left);
  EXPECT_EQ(ComposeBoth(StereoLayout::OverUnderRT, true), left);
  EXPECT_EQ(ComposeBoth(StereoLayout::OverUnderLT, true), right);
}

TEST(Placement, Rgb24BottomUpOverUnder) {
  // 1x1 eyes L = (1, 2, 3) and R = (4, 5, 6) into a bottom-up 1x2 output of stride 4.
  test::PackedPicture out(fourcc::RGB, 24, 1, 2, 4, true);
  // The 0xEE in the fourth byte of each row shows that composing does not write row padding.
  std::memset(out.buffer.data(), 0xEE, out.buffer.size());
  const LevelsTable table = NeutralTable();
  for (int eye = 0; eye < 2; ++eye) {
    test::PackedPicture in(fourcc::RGB, 24, 1, 1, 4, true);
    for (int i = 0; i < 3; ++i) in.pic.Plane[0][i] = uint8_t(eye * 3 + i + 1);
    EyeComposition c;
    c.Layout = StereoLayout::OverUnderRT;
    c.Processing.Space = Colorspace::RGB24;
    VideoPicture dst = out.pic;
    ASSERT_TRUE(ComposeEyePicture(eye, c, table, &in.pic, &dst));
  }
  EXPECT_EQ(out.Bytes(), (Bytes{1, 2, 3, 0xEE, 4, 5, 6, 0xEE})) << "the first memory row is the lower half";
}

// Half of 1442 is 721, which would split a pair that shares chroma, so each eye gets 720. The
// right half starts at byte 720 * 2 = 1440, and the last two pixels belong to neither eye.
TEST(Placement, OddSideBySideWidthKeepsWholeMacropixels) {
  // An output of 1442 pixels: each half is 720 pixels on a macropixel boundary.
  test::PackedPicture out(fourcc::UYVY, 16, 1442, 1);
  VideoPicture right = out.pic;
  ASSERT_TRUE(PlaceEye(StereoLayout::SideBySideLF, false, 1, &right));
  EXPECT_EQ(right.Width, 720);
  EXPECT_EQ(right.Plane[0] - out.pic.Plane[0], 1440);
  VideoPicture left = out.pic;
  ASSERT_TRUE(PlaceEye(StereoLayout::SideBySideLF, false, 0, &left));
  EXPECT_EQ(left.Width, 720);
  EXPECT_EQ(left.Plane[0], out.pic.Plane[0]);
}

TEST(Deinterlace, KeepsTheTopField) {
  // UYVY 4x4 with Y = 10 r: rows 0 and 2 are kept.
  test::PackedPicture in(fourcc::UYVY, 16, 4, 4);
  for (int r = 0; r < 4; ++r) std::memset(in.Row(r), 10 * r, 8);
  test::PackedPicture out(fourcc::UYVY, 16, 4, 2);
  EyeComposition c;
  c.Layout = StereoLayout::DualStream;
  c.Processing.Deinterlace = true;
  VideoPicture dst = out.pic;
  ASSERT_TRUE(ComposeEyePicture(0, c, NeutralTable(), &in.pic, &dst));
  EXPECT_EQ(test::RowBytes(out.pic, 0), Bytes(8, 0));
  EXPECT_EQ(test::RowBytes(out.pic, 1), Bytes(8, 20));

  // RGB24 bottom-up, displayed row r filled with r: memory row 0 of the output is 2.
  test::PackedPicture rgb(fourcc::RGB, 24, 4, 4, 12, true);
  for (int r = 0; r < 4; ++r) std::memset(rgb.Row(r), r, 12);
  test::PackedPicture rgbOut(fourcc::RGB, 24, 4, 2, 12, true);
  c.Processing.Space = Colorspace::RGB24;
  dst = rgbOut.pic;
  ASSERT_TRUE(ComposeEyePicture(0, c, NeutralTable(), &rgb.pic, &dst));
  EXPECT_EQ(rgbOut.buffer.data()[0], 2);
  EXPECT_EQ(rgbOut.buffer.data()[12], 0);

  // Height 243: 121 rows, the even rows 0 to 240.
  test::PackedPicture tall(fourcc::YUY2, 16, 2, 243);
  for (int r = 0; r < 243; ++r) std::memset(tall.Row(r), r, 4);
  test::PackedPicture half(fourcc::YUY2, 16, 2, 121);
  c.Processing.Space = Colorspace::YUY2;
  c.Processing.FlipVertically = false;
  dst = half.pic;
  ASSERT_TRUE(ComposeEyePicture(1, c, NeutralTable(), &tall.pic, &dst));
  for (int r = 0; r < 121; ++r) ASSERT_EQ(half.Row(r)[0], 2 * r);
}

// Five rows give a field of two, rows 0 and 2, and the flip exchanges just those in the camera
// buffer: row 0 now holds 20 and row 2 holds 0. Row 1 belongs to the other field and must keep its
// 10.
TEST(Deinterlace, FlipsTouchOnlyTheKeptField) {
  test::PackedPicture in(fourcc::UYVY, 16, 4, 5);
  for (int r = 0; r < 5; ++r) std::memset(in.Row(r), 10 * r, 8);
  test::PackedPicture out(fourcc::UYVY, 16, 4, 2);
  EyeComposition c;
  c.Layout = StereoLayout::DualStream;
  c.Processing.Deinterlace = true;
  c.Processing.FlipVertically = true;
  c.Processing.Sharpness = 1;  // the sharpening path flips in place
  VideoPicture dst = out.pic;
  ASSERT_TRUE(ComposeEyePicture(0, c, NeutralTable(), &in.pic, &dst));
  EXPECT_EQ(in.Row(0)[0], 20);
  EXPECT_EQ(in.Row(2)[0], 0);
  EXPECT_EQ(in.Row(1)[0], 10);
  EXPECT_EQ(in.Row(4)[0], 40) << "the dropped last row is left alone";
}

// Sharpening takes precedence over plain levels, and either a gamma other than 10 or the ITU
// conversion is enough to need levels. RGB formats take the copy path even with sharpness and
// gamma set.
TEST(EyePath, Choice) {
  EyeProcessing p;
  EXPECT_EQ(ChooseEyePath(p), EyePath::Copy);
  p.ConvertToITU = true;
  EXPECT_EQ(ChooseEyePath(p), EyePath::Levels);
  p = {};
  p.Gamma = 11;
  EXPECT_EQ(ChooseEyePath(p), EyePath::Levels);
  p.Sharpness = 3;
  EXPECT_EQ(ChooseEyePath(p), EyePath::SharpenAndLevels);
  for (Colorspace rgb : {Colorspace::RGB24, Colorspace::RGB32}) {
    p.Space = rgb;
    p.Sharpness = 20;
    p.Gamma = 15;
    EXPECT_EQ(ChooseEyePath(p), EyePath::Copy);
  }
}

// The bytes are U Y V Y, so the lumas are 0 and 255. The neutral path must keep them exactly; the
// ITU conversion squeezes them to 16 and 234 and rounds V to 127.
TEST(ComposeEye, NeutralUyvyIsAnExactCopyAndItuRunsTheLevels) {
  test::PackedPicture in(fourcc::UYVY, 16, 2, 1);
  const Bytes full = {128, 0, 128, 255};
  std::memcpy(in.buffer.data(), full.data(), 4);
  test::PackedPicture out(fourcc::UYVY, 16, 2, 1);
  EyeComposition c;
  c.Layout = StereoLayout::DualStream;
  VideoPicture dst = out.pic;
  ASSERT_TRUE(ComposeEyePicture(0, c, NeutralTable(), &in.pic, &dst));
  EXPECT_EQ(out.Bytes(), full);
  c.Processing.ConvertToITU = true;
  // The earlier call may have changed the descriptor, so it is reset before reuse.
  dst = out.pic;
  ASSERT_TRUE(ComposeEyePicture(0, c, NeutralTable(), &in.pic, &dst));
  EXPECT_EQ(out.Bytes(), (Bytes{128, 16, 127, 234}));
}

// A 4-pixel source does not fit the 2-pixel half. The call must fail before writing anything,
// which the 0x55 fill shows. Eye numbers other than 0 and 1 are refused too.
TEST(ComposeEye, RefusesASourceThatDoesNotFitTheArea) {
  test::PackedPicture in(fourcc::UYVY, 16, 4, 2);
  test::PackedPicture out(fourcc::UYVY, 16, 4, 2);
  std::memset(out.buffer.data(), 0x55, out.buffer.size());
  EyeComposition c;
  c.Layout = StereoLayout::SideBySideLF;  // the area is 2 wide
  VideoPicture dst = out.pic;
  EXPECT_FALSE(ComposeEyePicture(0, c, NeutralTable(), &in.pic, &dst));
  EXPECT_EQ(out.Bytes(), Bytes(out.buffer.size(), 0x55));
  EXPECT_FALSE(ComposeEyePicture(2, c, NeutralTable(), &in.pic, &dst));
}

// Every path with every flip: the composed bytes equal an in-place flip of a
// copy of the camera picture followed by the plain path without flips.
TEST(ComposeEye, FoldedFlipsMatchFlippingInPlace) {
  std::mt19937 rng(21);
  LevelsTable table;
  // Settings away from neutral, so the levels and sharpening paths really change the pixels.
  BuildLevelsTable({14, 5, 9}, &table);
  struct Format {
    Colorspace space;
    uint32_t fourCC;
    int32_t bits;
  };
  const Format formats[] = {{Colorspace::UYVY, fourcc::UYVY, 16}, {Colorspace::YUY2, fourcc::YUY2, 16},
                            {Colorspace::HDYC, fourcc::HDYC, 16}, {Colorspace::RGB24, fourcc::RGB, 24},
                            {Colorspace::RGB32, fourcc::RGB, 32}};
  for (const Format& f : formats)
    for (int path = 0; path < 3; ++path)
      for (int flips = 0; flips < 4; ++flips)
        for (bool deinterlace : {false, true})
          for (int layout = 0; layout < 5; ++layout) {
            // The odd height makes deinterlacing drop the last row: 7 / 2 = 3 rows per eye.
            const int32_t w = 18, h = 7;
            const int32_t eyeH = deinterlace ? h / 2 : h;
            const bool sbs = layout < 2, ou = layout == 2 || layout == 3;
            const bool bottomUp = f.fourCC == fourcc::RGB;
            test::PackedPicture in(f.fourCC, f.bits, w, h, 0, bottomUp);
            in.Fill(rng);
            const Bytes original = in.Bytes();
            test::PackedPicture out(f.fourCC, f.bits, sbs ? 2 * w : w, ou ? 2 * eyeH : eyeH, 0, bottomUp);
            test::PackedPicture expected(f.fourCC, f.bits, sbs ? 2 * w : w, ou ? 2 * eyeH : eyeH, 0, bottomUp);
            EyeComposition c;
            c.Layout = StereoLayout(layout);
            c.Processing.Space = f.space;
            c.Processing.Deinterlace = deinterlace;
            // Bit 0 of the counter is the horizontal flip and bit 1 the vertical one, so the
            // values 0 to 3 cover each combination.
            c.Processing.FlipHorizontally = flips & 1;
            c.Processing.FlipVertically = flips & 2;
            c.Processing.Sharpness = path == 2 ? 30 : 0;
            c.Processing.Gamma = path == 1 ? 14 : 10;
            VideoPicture dst = out.pic;
            ASSERT_TRUE(ComposeEyePicture(1, c, table, &in.pic, &dst));

            // Expected: flip a copy in place, then run the path without flips.
            test::PackedPicture copy(f.fourCC, f.bits, w, h, 0, bottomUp);
            std::memcpy(copy.buffer.data(), original.data(), original.size());
            VideoPicture field = copy.pic;
            // The field must be taken before flipping. Flipping all seven rows first would keep
            // other picture rows and give a different result.
            if (deinterlace) DeinterlacePicture(&field);
            FlipPicture(field, flips & 1, flips & 2);
            VideoPicture area = expected.pic;
            ASSERT_TRUE(PlaceEye(StereoLayout(layout), false, 1, &area));
            // HDYC has the same byte order as UYVY and shares its setting. The value has no effect
            // for RGB, which takes the copy branch below.
            const LevelsOptions options{f.space == Colorspace::YUY2 ? PixelOrder::YUY2 : PixelOrder::UYVY, false,
                                        c.Processing.Sharpness};
            if (ChooseEyePath(c.Processing) == EyePath::SharpenAndLevels)
              ASSERT_TRUE(reference::SharpenAndApplyLevels(table, options, field, area));
            else if (ChooseEyePath(c.Processing) == EyePath::Levels)
              ASSERT_TRUE(reference::ApplyLevels(table, options, field, area));
            else
              ASSERT_TRUE(CopyPicture(field, area));
            ASSERT_EQ(out.Bytes(), expected.Bytes())
                << "format " << int(f.space) << " path " << path << " flips " << flips << " deinterlace "
                << deinterlace << " layout " << layout;
            // On return the descriptor must point at the eye's area, at the same offset from the
            // start of the output as PlaceEye gives.
            EXPECT_EQ(dst.Plane[0], out.pic.Plane[0] + (area.Plane[0] - expected.pic.Plane[0]));
            // The sharpening path flips inside the camera buffer, so only the other two are held
            // to leaving it unchanged.
            if (path != 2) {
              EXPECT_EQ(in.Bytes(), original) << "the camera buffer is not written";
            }
          }
}

}  // namespace
}  // namespace tw

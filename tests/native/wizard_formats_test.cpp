// The wizard's format offer and frame-rate texts.
#include <gtest/gtest.h>

#include "wizard_formats.h"

namespace {

// The helpers give the fields in order: fourCC, width, height and bits per pixel.
TWizardFormat Yuy2(int w, int h) { return {FourCCOf("YUY2"), w, h, 16}; }
// A fourCC of 0 marks RGB, and the bit count then tells the RGB kinds apart.
TWizardFormat Rgb(int w, int h, int bits) { return {0, w, h, bits}; }
TWizardFormat Dv(int w, int h) { return {FourCCOf("dvsd"), w, h, 24}; }
TWizardFormat Mjpg(int w, int h) { return {FourCCOf("MJPG"), w, h, 24}; }

// Comparing captions checks colour space, size, depth and order at once, and a failure shows
// readable text.
std::vector<std::wstring> Captions(const TWizardFormatList& list) {
    std::vector<std::wstring> captions;
    for (const auto& f : list) captions.push_back(FormatCaption(f));
    return captions;
}

// Only formats of both devices are offered, so 800 x 600 of the right one is missing. The colour
// space ranks before the size: YUY2 at 320 x 240 comes ahead of RGB 24 at 640 x 480, although the
// left device lists RGB first.
TEST(WizardFormatList, CommonFormatsRankedByColourSpaceThenLargerPicture) {
    TWizardFormatList left{Rgb(640, 480, 24), Yuy2(320, 240), Yuy2(640, 480)};
    TWizardFormatList right{Yuy2(640, 480), Rgb(640, 480, 24), Yuy2(320, 240), Yuy2(800, 600)};
    EXPECT_EQ(Captions(BuildFormatList(left, right)),
              (std::vector<std::wstring>{L"YUY2, 640 x 480 pixels, 16 bits per pixel",
                                         L"YUY2, 320 x 240 pixels, 16 bits per pixel",
                                         L"RGB 24, 640 x 480 pixels, 24 bits per pixel"}));
}

// MJPG at 640 x 480 stands twice in the left list but gives one RGB 32 entry. At 320 x 240 RGB 32
// is a common format already, so the MJPG entry adds nothing.
TEST(WizardFormatList, CompressedCommonFormatBecomesRgb32OnceUnlessListed) {
    TWizardFormatList left{Mjpg(640, 480), Mjpg(640, 480), Mjpg(320, 240), Rgb(320, 240, 32)};
    TWizardFormatList right{Mjpg(640, 480), Mjpg(320, 240), Rgb(320, 240, 32)};
    EXPECT_EQ(Captions(BuildFormatList(left, right)),
              (std::vector<std::wstring>{L"RGB 32, 640 x 480 pixels, 32 bits per pixel",
                                         L"RGB 32, 320 x 240 pixels, 32 bits per pixel"}));
}

TEST(WizardFormatList, NoCommonFormatOffersRgb32OfTheLeftFirstThenRightThen640x480) {
    TWizardFormatList left{Yuy2(352, 288)}, right{Yuy2(176, 144)};
    EXPECT_EQ(Captions(BuildFormatList(left, right)),
              std::vector<std::wstring>{L"RGB 32, 352 x 288 pixels, 32 bits per pixel"});
    // With an empty left list the size comes from the right device; only when both are empty does
    // 640 x 480 step in.
    TWizardFormatList none, rightOnly{Yuy2(176, 144)};
    EXPECT_EQ(Captions(BuildFormatList(none, rightOnly)),
              std::vector<std::wstring>{L"RGB 32, 176 x 144 pixels, 32 bits per pixel"});
    TWizardFormatList a, b;
    EXPECT_EQ(Captions(BuildFormatList(a, b)), std::vector<std::wstring>{L"RGB 32, 640 x 480 pixels, 32 bits per pixel"});
}

// The size is halved in both directions, and each colour space lists its full size before the half
// size.
TEST(WizardFormatList, DvDevicesOfferDecodedPicturesAtFullAndHalfSize) {
    TWizardFormatList left{Dv(720, 480)}, right{Dv(720, 480)};
    EXPECT_EQ(Captions(BuildFormatList(left, right)),
              (std::vector<std::wstring>{
                  L"YUY2, 720 x 480 pixels, 16 bits per pixel", L"YUY2, 360 x 240 pixels, 16 bits per pixel",
                  L"UYVY, 720 x 480 pixels, 16 bits per pixel", L"UYVY, 360 x 240 pixels, 16 bits per pixel",
                  L"RGB 32, 720 x 480 pixels, 32 bits per pixel", L"RGB 32, 360 x 240 pixels, 32 bits per pixel",
                  L"RGB 24, 720 x 480 pixels, 24 bits per pixel", L"RGB 24, 360 x 240 pixels, 24 bits per pixel"}));
    EXPECT_TRUE(HasDVFormat(left));
    // BuildFormatList changes the list it is given: one DV entry plus four colour spaces in two
    // sizes makes 9. A caller that needs the device's own list has to copy it first.
    EXPECT_EQ(left.size(), 9u) << "the derived pictures are appended to the device's own list";
}

TEST(WizardFormatList, ColourSpaceTextsAndCodes) {
    EXPECT_EQ(GetColorspaceName(Rgb(1, 1, 8)), L"RGB 8");
    // A depth without a text of its own falls back to plain RGB.
    EXPECT_EQ(GetColorspaceName(Rgb(1, 1, 15)), L"RGB");
    EXPECT_EQ(GetColorspaceName({FourCCOf("HDYC"), 1, 1, 16}), L"HDYC");
    // RGB 32 and MJPG share the code 4, so a code can't be turned back into one colour space.
    const std::pair<const wchar_t*, int> codes[] = {{L"YUY2", 1}, {L"UYVY", 0}, {L"HDYC", 2},
                                                    {L"RGB 32", 4}, {L"RGB 24", 3}, {L"MJPG", 4}};
    for (const auto& [text, code] : codes) EXPECT_EQ(ColorspaceCode(text), code) << text;
}

TEST(WizardFramerate, ItemsAreShortestDecimalTextsWithTheUsersSeparator) {
    EXPECT_EQ(FramerateText(29.97, L'.'), L"29.97");
    EXPECT_EQ(FramerateText(7.5, L','), L"7,5");
    EXPECT_EQ(FramerateText(30, L'.'), L"30");
    EXPECT_EQ(FramerateText(3.75, L'.'), L"3.75");
}

// The limit of 1000 is itself allowed. The whole text has to be a number, so 2.5.1 is refused, and
// 29,97 is refused as long as the separator is a point.
TEST(WizardFramerate, OnlyPositiveSaneNumbersAreRates) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"29.97", true}, {L"25", true}, {L"1000", true}, {L"", false},  {L"abc", false}, {L"0", false},
        {L"-5", false},   {L"0.0", false}, {L"1001", false}, {L"2.5.1", false}, {L"29,97", false}};
    for (const auto& [text, valid] : cases) EXPECT_EQ(ParseFramerate(text, L'.').has_value(), valid) << text;
    // An empty result compares unequal to a number, so a refused text fails here without being
    // dereferenced.
    EXPECT_EQ(ParseFramerate(L"29,97", L','), 29.97);
}

// Durations are in units of 100 ns, so a rate divides 10000000: 10000000 / 7.5 is 1333333.33 and
// gives 1333333.
TEST(WizardFramerate, DurationRoundsToNearest) {
    EXPECT_EQ(FrameDurationOfRate(29.97), 333667);
    EXPECT_EQ(FrameDurationOfRate(25), 400000);
    EXPECT_EQ(FrameDurationOfRate(7.5), 1333333);
}

}  // namespace

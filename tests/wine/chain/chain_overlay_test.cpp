// The overlay images of "Twinloom" in a capture program's graph: the paths come from the registry,
// the pictures are loaded when the chain is built (at the frames' height), and the left image
// covers the left eye only.
#include <gtest/gtest.h>

#include <string>

#include "chain_environment.h"
#include "chain_graph.h"
#include "frame_check.h"
#include "shared/tw_registry.h"

namespace {

std::wstring ImagePath(const wchar_t* file) { return BesideProgram(std::wstring(L"overlay_data\\") + file); }

// Adds its values to the key that is already there. It has to run after WriteChainSettings, which
// deletes the key, and before the graph is rendered.
void WriteOverlayValues(const std::wstring& image1, DWORD position, DWORD deinterlace) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TWRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, TWRegOverlayImage1, 0, REG_SZ, reinterpret_cast<const BYTE*>(image1.c_str()),
                 DWORD((image1.size() + 1) * sizeof(wchar_t)));
  RegSetValueExW(key, TWRegOverlayPosition, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&position), 4);
  RegSetValueExW(key, TWRegDeinterlace, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&deinterlace), 4);
  RegCloseKey(key);
}

// The parameter turns deinterlacing on or off. TearDown deletes the key so that the overlay paths
// do not reach later tests.
struct ChainOverlay : ::testing::TestWithParam<bool> {
  void SetUp() override { TestDevices::Get().ResetConfiguration(); }
  void TearDown() override { DeleteSettingsKey(); }
};

// overlay_large.png is 40 x 20, mostly opaque and nowhere the camera's colour.
TEST_P(ChainOverlay, LoadedWithTheChainAndDrawnIntoTheLeftEye) {
  const bool deinterlace = GetParam();
  ChainSettings s;
  s.device1 = TestDevices::DisplayName(0);
  s.device2 = TestDevices::DisplayName(1);
  s.colorspace = 4;  // RGB32
  WriteChainSettings(s);
  WriteOverlayValues(ImagePath(L"overlay_large.png"), 1, deinterlace ? 1 : 0);
  CaptureGraph g;
  ASSERT_EQ(g.AddTwinloom(), S_OK);
  ASSERT_EQ(g.Render(), S_OK);
  ASSERT_EQ(g.Run(), S_OK);
  // Waits up to 15 seconds for three samples; the last one recorded is the one examined.
  ASSERT_TRUE(g.sink->WaitForSamples(3, 15000));
  g.Stop();
  std::vector<twtest::RecordedSample> samples = g.sink->Samples();
  AM_MEDIA_TYPE type = {};
  ASSERT_EQ(g.TwinloomPin(L"Output 1")->ConnectionMediaType(&type), S_OK);
  const BITMAPINFOHEADER* header = PictureHeader(type);
  ASSERT_TRUE(header);
  RECT left, right;
  // Layout 0 puts the left eye in the right half: in a picture 1280 wide, left starts at x = 640
  // and right at x = 0.
  EyeRegions(0, header->biWidth, labs(header->biHeight), &left, &right);
  // The image has 20 rows. With deinterlacing the test expects it to cover half as many, so the
  // region checked for it is 40 x 10.
  const LONG drawnRows = deinterlace ? 10 : 20;
  const RECT image = {left.left, left.top, left.left + 40, left.top + drawnRows};
  // The eight rows right under the image must show the left camera again, which catches an image
  // drawn too tall.
  const RECT below = {left.left, left.top + drawnRows, left.left + 40, left.top + drawnRows + 8};
  const RECT sameInRight = {right.left, right.top, right.left + 40, right.top + drawnRows};
  const twtest::RecordedSample& frame = samples.back();
  EXPECT_LT(ColourShare(frame.bytes, type, image, twdev::kCameraColours[0]), 0.05) << "the image covers it";
  EXPECT_GT(ColourShare(frame.bytes, type, below, twdev::kCameraColours[0]), 0.5) << "the image ends there";
  // The same area of the other eye must still show the second camera's colour.
  EXPECT_GT(ColourShare(frame.bytes, type, sameInRight, twdev::kCameraColours[1]), 0.5) << "no right image";
  // header points into the format block freed here, so this comes after its last use.
  FreeMediaType(type);
}

INSTANTIATE_TEST_SUITE_P(Heights, ChainOverlay, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Deinterlaced" : "FullHeight");
                         });

}  // namespace

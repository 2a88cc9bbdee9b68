// Overlay images drawn by the capture filter as the last step of each eye, in every layout and in a
// 4:2:2 and an RGB colour space: each frame is compared byte for byte with the same frame of a
// filter without overlay, into which the picture core blends the image at the expected place.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "media/gdiplus_picture.h"
#include "media/sample_picture.h"
#include "picture/blend.h"
#include "picture/compose.h"
#include "picture/overlay.h"
#include "shared/tw_overlay_config.h"
#include "stereo_graph.h"

namespace twtest {
namespace {

// Builds the path from the folder of the running executable, so the tests don't depend on the
// working directory. The + 1 keeps the trailing separator; if the module path has none, npos + 1
// wraps to 0 and the result is relative.
std::wstring DataPath(const wchar_t* file) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L"\\/") + 1) + L"overlay_data\\" + file;
}

// One frame's overlay settings.
struct Step {
    const char* name;
    const wchar_t* image1;  // file names in overlay_data; NULL: no path
    const wchar_t* image2;
    uint32_t position;
    // A row of kSteps lists values only up to the last one it changes; the rest keep these
    // defaults. In the row "right middle with depth", 6, 0, 0, 10, 5 means position 6, no offsets,
    // border 10 and depth 5.
    int32_t left = 0, top = 0, border = 0, depth = 0;
    uint32_t enabled = 1;
};

// Row k is the setting for frame k of both graphs, so the order matters. The first row must
// visibly change both eyes, because the test requires frame 0 to differ from the plain frame on
// each output.
const Step kSteps[] = {
    {"centre", L"overlay.png", L"overlay.png", 5},
    {"left top with a margin", L"overlay.png", L"overlay.png", 1, 0, 0, 10},
    {"centre top", L"overlay.png", L"overlay.png", 2, 0, 0, 10},
    {"right top", L"overlay.png", L"overlay.png", 3, 0, 0, 10},
    {"left middle", L"overlay.png", L"overlay.png", 4, 0, 0, 10},
    {"right middle with depth", L"overlay.png", L"overlay.png", 6, 0, 0, 10, 5},
    {"left bottom", L"overlay.png", L"overlay.png", 7, 0, 0, 10},
    {"centre bottom", L"overlay.png", L"overlay.png", 8, 0, 0, 10},
    {"right bottom", L"overlay.png", L"overlay.png", 9, 0, 0, 10},
    {"custom, partly outside", L"overlay.png", L"overlay.png", 0, 29, -2, 0, 3},
    {"custom with a margin", L"overlay.png", L"overlay.png", 0, 3, 1, 10},
    {"left image missing", L"missing.png", L"overlay.png", 5},
    {"right image only", nullptr, L"overlay.png", 1},
    {"larger than the eye", L"overlay_large.png", L"overlay_large.png", 5},
    {"position outside the area", L"overlay.png", L"overlay.png", 0, INT_MAX, INT_MAX},
    {"absurd margin", L"overlay.png", L"overlay.png", 9, 0, 0, INT_MAX, INT_MIN},
    {"absurd depth", L"overlay.png", L"overlay.png", 5, 0, 0, 0, INT_MAX},
    {"position 12", L"overlay.png", L"overlay.png", 12},
    {"disabled", L"overlay.png", L"overlay.png", 5, 0, 0, 0, 0, 0},
};

// When deinterlace is set, the filter runs with TWOption_Deinterlace and the expected image is
// halved in height before it is blended.
struct DrawCase {
    const char* name;
    int layout;
    int colorspace;
    bool deinterlace;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class OverlayDrawing : public ::testing::TestWithParam<DrawCase> {
 protected:
    // As a fixture member the session is created before the test body and destroyed after it, so
    // it spans every picture loaded there.
    tw::GdiplusSession gdiplus;
};

// Owns one decoded overlay picture for the length of a scope. With a NULL file name the picture
// stays zeroed, and the test reads a null Plane[0] as "nothing to draw".
struct LoadedImage {
    explicit LoadedImage(const wchar_t* file, bool halve) {
        if (!file || !tw::LoadPictureFromFile(DataPath(file).c_str(), &picture)) return;
        if (halve) tw::HalveOverlayPictureHeight(&picture);
    }
    ~LoadedImage() { tw::FreeVideoPicture(&picture); }
    tw::VideoPicture picture = {};
};

HRESULT Apply(ITWOverlayConfig* overlay, const Step& s) {
    // OverlaySettings holds bare pointers, so these strings must live until SetOverlay returns. A
    // step without a file name leaves its pointer NULL from the zeroed struct.
    std::wstring paths[2];
    OverlaySettings r = {};
    r.Size = TWOverlaySettingsSize;
    if (s.image1) r.Image1 = (paths[0] = DataPath(s.image1)).data();
    if (s.image2) r.Image2 = (paths[1] = DataPath(s.image2)).data();
    r.Enabled = s.enabled;
    r.Position = s.position;
    r.Left = s.left;
    r.Top = s.top;
    r.Border = s.border;
    r.Depth = s.depth;
    return overlay->SetOverlay(0, &r);
}

// Runs two graphs that differ only in the overlay and pushes one pair per step through each. The
// expected frame is then built from the reference output by blending the image in with the picture
// core.
TEST_P(OverlayDrawing, EachEyeAtItsPlace) {
    const DrawCase& c = GetParam();
    StereoGraphConfig config;
    config.width = 32;
    config.height = 16;
    config.layout = c.layout;
    config.colorspace = c.colorspace;
    config.outputs = c.layout == TWLayout_DualStream ? 2 : 1;
    if (c.deinterlace) config.options |= TWOption_Deinterlace;
    // Short frames: the pacing between the pushes stays short.
    PushSourceConfig sides;
    sides.frameDuration = 20000;
    // Both graphs get identical sources, so any difference between their frames comes from the
    // overlay.
    StereoGraph reference(config, sides, sides), drawn(config, sides, sides);
    ASSERT_EQ(reference.Build(), S_OK);
    ASSERT_EQ(drawn.Build(), S_OK);
    ComPtr<ITWOverlayConfig> overlay;
    ASSERT_EQ(drawn.tw.filter->QueryInterface(IID_ITWOverlayConfig, overlay.AsVoidOut()), S_OK);
    ASSERT_EQ(reference.Run(), S_OK);
    ASSERT_EQ(drawn.Run(), S_OK);
    const size_t steps = std::size(kSteps);
    for (const Step& s : kSteps) {
        // The setting has to be in place before its pair is pushed; this is what ties frame k to
        // kSteps[k].
        ASSERT_EQ(Apply(overlay.Get(), s), S_OK) << s.name;
        ASSERT_TRUE(drawn.PushPairs(1)) << s.name;
        ASSERT_TRUE(reference.PushPairs(1));
    }

    const wchar_t* outputNames[2] = {L"Output 1", L"~Output 2"};
    for (int output = 0; output < config.outputs; ++output) {
        std::vector<RecordedSample> got = drawn.WaitForFrames(steps, output);
        std::vector<RecordedSample> plain = reference.WaitForFrames(steps, output);
        ASSERT_EQ(got.size(), steps);
        ASSERT_EQ(plain.size(), steps);
        AM_MEDIA_TYPE type = {};
        ASSERT_EQ(drawn.tw.Pin(outputNames[output])->ConnectionMediaType(&type), S_OK);
        for (size_t k = 0; k < steps; ++k) {
            const Step& s = kSteps[k];
            // A copy, because the blend below writes into it while the untouched plain frame is
            // still needed for the check on frame 0.
            std::vector<BYTE> expected = plain[k].bytes;
            ASSERT_EQ(got[k].bytes.size(), expected.size());
            tw::VideoPicture frame = {};
            // The description points into the expected bytes, so blending through it edits the
            // very buffer that is compared later.
            ASSERT_TRUE(tw::DescribeBufferPicture(&frame, &type, expected.data(), expected.size()));
            for (int eye = 0; eye < 2; ++eye) {
                const auto layout = static_cast<tw::StereoLayout>(c.layout);
                // With two outputs each eye is checked on the output that carries it; with one
                // output both eyes are blended into the same frame.
                if (tw::TargetOutput(layout, false, eye) != output) continue;
                tw::VideoPicture area = frame;
                ASSERT_TRUE(tw::PlaceEye(layout, false, eye, &area));
                LoadedImage image(eye == 0 ? s.image1 : s.image2, c.deinterlace);
                // A disabled step, a NULL path or an image that didn't load leaves this eye as in
                // the reference frame.
                if (!s.enabled || !image.picture.Plane[0] || image.picture.Height <= 0) continue;
                tw::OverlayPlacement p;
                p.Position = s.position;
                p.Left = s.left;
                p.Top = s.top;
                p.Border = s.border;
                p.Depth = s.depth;
                p.CameraWidth = config.width;
                p.CameraHeight = config.height;
                // The origin is 64-bit because some steps use offsets, margins and depths near the
                // limits of int32_t.
                int64_t x = 0, y = 0;
                if (!tw::OverlayOrigin(p, eye, area.Width, area.Height, image.picture.Width, image.picture.Height, &x, &y))
                    continue;
                // An image wholly outside the area draws nothing. One 8 pixels wide at x = -8 ends
                // at 0 and is skipped, while at -7 its last column still shows. Passing this check
                // also means that x and y fit the int32_t casts below.
                if (x >= area.Width || y >= area.Height || x + image.picture.Width <= 0 || y + image.picture.Height <= 0)
                    continue;
                ASSERT_TRUE(tw::BlendPicture(image.picture, area, int32_t(x), int32_t(y)));
            }
            EXPECT_EQ(got[k].bytes, expected) << s.name << ", output " << output;
            // Without this, the comparison would also pass if the image loaded on neither side.
            // Later steps can't be held to it, since some of them rightly draw nothing.
            if (k == 0) {
                EXPECT_NE(got[k].bytes, plain[k].bytes) << "the centred image is drawn";
            }
        }
        FreeMediaType(type);
    }
}

// The generator returns the case name as the test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, OverlayDrawing,
    ::testing::Values(DrawCase{"SideBySideLF_UYVY", TWLayout_SideBySideLF, TWColorspace_UYVY, false},
                      DrawCase{"SideBySideRF_RGB32", TWLayout_SideBySideRF, TWColorspace_RGB32, false},
                      DrawCase{"OverUnderLT_RGB32", TWLayout_OverUnderLT, TWColorspace_RGB32, false},
                      DrawCase{"OverUnderRT_UYVY", TWLayout_OverUnderRT, TWColorspace_UYVY, false},
                      DrawCase{"DualStream_UYVY", TWLayout_DualStream, TWColorspace_UYVY, false},
                      DrawCase{"DualStream_RGB32", TWLayout_DualStream, TWColorspace_RGB32, false},
                      DrawCase{"Deinterlaced_YUY2", TWLayout_SideBySideLF, TWColorspace_YUY2, true}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// The explicit bytes of one case: an opaque pixel of the image over the eye in RGB32.
TEST(OverlayDrawingBytes, OpaquePixelInRgb32) {
    tw::GdiplusSession gdiplus;
    StereoGraphConfig config;
    config.width = 32;
    config.height = 16;
    config.colorspace = TWColorspace_RGB32;
    config.layout = TWLayout_SideBySideLF;
    StereoGraph g(config);
    ASSERT_EQ(g.Build(), S_OK);
    ComPtr<ITWOverlayConfig> overlay;
    ASSERT_EQ(g.tw.filter->QueryInterface(IID_ITWOverlayConfig, overlay.AsVoidOut()), S_OK);
    // Set before Run so that the first frame already has it. The second image is NULL, which
    // leaves the right eye bare.
    ASSERT_EQ(Apply(overlay.Get(), {"left top", L"overlay.png", nullptr, 1}), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_TRUE(g.PushPairs(1));
    std::vector<RecordedSample> frames = g.WaitForFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    // Bottom-up RGB32, 64 pixels a row: the image's pixel (1, 0) lands on the frame's top row,
    // the last in memory. Its colour (R 60, G 10, B 170) is opaque.
    const std::vector<BYTE>& f = frames[0].bytes;
    // Row 15 of 16 starts at byte 15 * 64 * 4 = 3840, so pixel 1 is at byte 3844.
    const size_t topRow = size_t(15) * 64 * 4;
    const BYTE* px = &f[topRow + 1 * 4];
    // Bytes 4 to 7 of the left eye's row 15 are the source pixel beneath the image's pixel 1.
    const BYTE under[4] = {StereoPatternByte(0, 0, 15, 4), StereoPatternByte(0, 0, 15, 5), StereoPatternByte(0, 0, 15, 6),
                           StereoPatternByte(0, 0, 15, 7)};
    // Bytes are in the order B, G, R. Even an opaque pixel keeps a trace of what is under it: for
    // blue, 170 * 255 = 43350, which gives 169 over 0 and 170 over 255.
    EXPECT_EQ(px[0], BYTE((170 * 255 + under[0]) >> 8));
    EXPECT_EQ(px[1], BYTE((10 * 255 + under[1]) >> 8));
    EXPECT_EQ(px[2], BYTE((60 * 255 + under[2]) >> 8));
    EXPECT_EQ(px[3], under[3]) << "the fourth byte stays";
    // The right eye starts at pixel 32 of the 64-pixel row, 128 bytes in.
    const BYTE* right = &f[topRow + 32 * 4];
    EXPECT_EQ(right[0], StereoPatternByte(1, 0, 15, 0)) << "the right eye has no image";
}

}  // namespace
}  // namespace twtest

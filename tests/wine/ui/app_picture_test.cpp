// Journey 3, the picture: the live preview of the real Twinloom.exe on the two virtual cameras, read
// back from the screen. Camera A (the left eye, Device1) paints a reddish picture, camera B (the right
// eye, Device2) a bluish one, each with a narrow white bar that moves.
//
// Under Wine 8 on Xvfb the renderer that the graph picks for the preview (the default video renderer,
// VMR-7 based, drawing through Direct3D 9 on OpenGL) draws into an OpenGL window that Wine keeps off the
// screen for a child window: neither the root window nor the window's surface ever holds its pixels. The
// test keeps that renderer from connecting for Twinloom.exe (no Direct3D for that program in the test
// prefix) and configures RGB 32, so the graph falls back to the GDI video renderer, whose picture is on
// the screen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/ui/command_ids.h"
#include "app/winkit/exception.h"
#include "app_journey.h"
#include "shared/tw_registry.h"
#include "support/window_capture.h"

namespace {

const wchar_t kTwinloomDirect3D[] = L"Software\\Wine\\AppDefaults\\Twinloom.exe\\Direct3D";
const DWORD kRgb32 = 4;

enum class Tint { Other, Reddish, Bluish };

const char* TintName(Tint tint) {
    return tint == Tint::Reddish ? "reddish (camera A, left eye)"
           : tint == Tint::Bluish ? "bluish (camera B, right eye)"
                                  : "neither";
}

Tint TintOf(COLORREF colour) {
    int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    if (r > 150 && g < 100 && b < 100) return Tint::Reddish;
    if (b > 150 && r < 100 && g < 100) return Tint::Bluish;
    return Tint::Other;
}

// The pixels of a window's client area as the screen shows them now (BitBlt from the screen).
class ScreenPixels {
public:
    explicit ScreenPixels(HWND window) {
        RECT client;
        if (!GetClientRect(window, &client)) return;
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        m_width = client.right;
        m_height = client.bottom;
        if (m_width <= 0 || m_height <= 0) return;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), m_width, -m_height, 1, 32, BI_RGB};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            if (BitBlt(memory, 0, 0, m_width, m_height, screen, origin.x, origin.y, SRCCOPY)) {
                GdiFlush();
                const auto* pixels = static_cast<const DWORD*>(bits);
                m_pixels.assign(pixels, pixels + static_cast<size_t>(m_width) * m_height);
            }
            SelectObject(memory, old);
            DeleteObject(bitmap);
        }
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }

    COLORREF At(int x, int y) const {
        DWORD p = m_pixels[static_cast<size_t>(y) * m_width + x];  // BGRA in memory
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // The tint of at least 90 % of the pixels of rows 1/4, 1/2 and 3/4 between columns left and right;
    // the moving bar covers a few per cent of a half.
    Tint TintOfColumns(int left, int right) const {
        if (m_pixels.empty() || right <= left) return Tint::Other;
        int counts[3] = {};
        int total = 0;
        for (int y : {m_height / 4, m_height / 2, m_height * 3 / 4}) {
            for (int x = left; x < right; ++x, ++total) ++counts[static_cast<int>(TintOf(At(x, y)))];
        }
        for (Tint tint : {Tint::Reddish, Tint::Bluish}) {
            if (counts[static_cast<int>(tint)] * 10 >= total * 9) return tint;
        }
        return Tint::Other;
    }
    Tint LeftHalf() const { return TintOfColumns(0, m_width / 2); }
    Tint RightHalf() const { return TintOfColumns(m_width / 2, m_width); }

private:
    int m_width = 0, m_height = 0;
    std::vector<DWORD> m_pixels;
};

struct Size {
    int cx = 0, cy = 0;
    bool operator==(const Size& other) const { return cx == other.cx && cy == other.cy; }
};

void PrintTo(const Size& size, std::ostream* out) { *out << size.cx << " x " << size.cy; }

Size ClientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.right, r.bottom};
}

Size WindowSize(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

class AppPicture : public AppJourney {
protected:
    void SetUp() override {
        // Configured for the two virtual cameras, with the values the capture filter adds.
        ASSERT_NO_FATAL_FAILURE(SetUpConfiguredProgram(L"twui-picture", TwoVirtualCameras(kRgb32)));
        // Wine only: no Direct3D for Twinloom.exe, so its preview goes to the GDI video renderer (see above).
        PutTextUnder(kTwinloomDirect3D, L"renderer", L"no3d");
    }
    void TearDown() override {
        m_app.Kill();
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kTwinloomDirect3D, L"renderer");
        AppJourney::TearDown();
    }

    // Starts the program and waits for its preview; a box instead of it is a failure with the box's text.
    bool StartPreview() {
        if (!StartWithPreview(m_app, m_folder)) return false;
        m_main = m_app.MainWindow();
        EXPECT_EQ(m_app.StatusText(), L"640 x 480, RGB 32");
        m_host = AppProcess::FindChild(m_main, TW_CLASS_VIDEO_HOST_PANEL);
        EXPECT_NE(m_host, nullptr);
        return m_host != nullptr;
    }

    // The renderer's window: the only child of the graph's video panel, which lies in the main window's
    // panel. It must be there: a video window outside the main window shows at the screen's corner.
    HWND VideoWindow() const {
        HWND panel = AppProcess::FindChild(m_host, TW_CLASS_VIDEO_PANEL);
        return panel && GetParent(panel) == m_host ? GetWindow(panel, GW_CHILD) : nullptr;
    }

    // The video fills the main window's panel: the size the program gave the renderer's window.
    void ExpectVideoFillsThePanel(HWND video) {
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(WindowSize(video), ClientSize(m_host));
    }

    // Puts the renderer's window where the program asked for it, at the panel's origin. Wine 8's video
    // window mixes screen and owner coordinates when the program sets its left and top (seen: the
    // window at the owner's screen x, or y, inside the owner). The program sets 0 and 0 on each resize of
    // the panel, more than once for one zoom, so this is done again while the picture is awaited.
    static void PlaceAtPanelOrigin(HWND video) {
        RECT r;
        if (!GetWindowRect(video, &r)) return;
        POINT topLeft{r.left, r.top};
        ScreenToClient(GetParent(video), &topLeft);
        if (topLeft.x != 0 || topLeft.y != 0)
            SetWindowPos(video, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Waits until the panel shows the two eyes' pictures as expected (the first frames take a moment).
    void ExpectHalves(HWND video, Tint left, Tint right, const wchar_t* screenshot) {
        Tint seenLeft = Tint::Other, seenRight = Tint::Other;
        bool shown = WaitUntil(
            [&] {
                PlaceAtPanelOrigin(video);
                ScreenPixels pixels(m_host);
                seenLeft = pixels.LeftHalf();
                seenRight = pixels.RightHalf();
                return seenLeft == left && seenRight == right;
            },
            10000);
        CaptureWindowToPng(m_main, ScreenshotPath(screenshot));
        EXPECT_TRUE(shown) << "left half " << TintName(seenLeft) << " (expected " << TintName(left)
                           << "), right half " << TintName(seenRight) << " (expected " << TintName(right) << ")";
    }

    HWND m_main = nullptr;
    HWND m_host = nullptr;
};

struct LayoutCase {
    const wchar_t* layout;  // the "Layout" value of the settings
    Tint left, right;       // what the left and the right half of the picture show
    const wchar_t* screenshot;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << NarrowText(c.layout) << ": left " << TintName(c.left) << ", right " << TintName(c.right);
}

class AppPictureLayout : public AppPicture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(AppPictureLayout, EachEyeFillsItsHalf) {
    const LayoutCase& c = GetParam();
    PutText(TWRegLayout, c.layout);
    ASSERT_TRUE(StartPreview());
    HWND video = VideoWindow();
    ASSERT_NE(video, nullptr) << "no video window in the main window's panel";
    ExpectVideoFillsThePanel(video);
    ExpectHalves(video, c.left, c.right, c.screenshot);
    EXPECT_TRUE(m_app.Quit());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AppPictureLayout,
    ::testing::Values(LayoutCase{L"SideBySideLF", Tint::Reddish, Tint::Bluish, L"main_window_side_by_side_left_first"},
                      LayoutCase{L"SideBySideRF", Tint::Bluish, Tint::Reddish, L"main_window_side_by_side_right_first"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        return std::string(info.param.layout, info.param.layout + wcslen(info.param.layout));
    });

// A 1280 x 480 picture on a screen narrower than the window it would need: the window is sized for
// half of it at the start; the zoom commands size the panel for a quarter, the whole and half again.
TEST_F(AppPicture, FitsTheScreenAtTheStartAndZooms) {
    PutText(TWRegLayout, L"SideBySideLF");
    ASSERT_TRUE(StartPreview());
    const Size frame = WindowSize(m_main), panel = ClientSize(m_host);
    const int dw = frame.cx - panel.cx, dh = frame.cy - panel.cy;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_LT(screenWidth, dw + 1280) << "a screen this wide holds the whole picture";
    ASSERT_GE(screenWidth, dw + 640);
    ASSERT_GE(screenHeight, dh + 240);
    EXPECT_EQ(panel, (Size{640, 240})) << "fitted to the screen: 50 %";

    struct Step {
        int command;
        Size panel;
        bool onScreen;  // the picture fits on the screen, so its pixels can be checked
        const wchar_t* screenshot;
    };
    for (const Step& step : {Step{cmdZoom25, {320, 120}, true, L"main_window_zoom_25"},
                             Step{cmdZoom100, {1280, 480}, false, L"main_window_zoom_100"},
                             Step{cmdZoom50, {640, 240}, true, L"main_window_zoom_50"}}) {
        SCOPED_TRACE(NarrowText(step.screenshot));
        m_app.Command(step.command);
        EXPECT_TRUE(WaitUntil([&] { return ClientSize(m_host) == step.panel; }, 5000)) << "panel";
        EXPECT_EQ(ClientSize(m_host), step.panel);
        HWND video = VideoWindow();
        EXPECT_TRUE(WaitUntil([&] { return WindowSize(video) == step.panel; }, 5000)) << "video window";
        ExpectVideoFillsThePanel(video);
        if (step.onScreen) ExpectHalves(video, Tint::Reddish, Tint::Bluish, step.screenshot);
    }
    EXPECT_TRUE(m_app.Quit());
}

}  // namespace

// Journey 3: the live preview of the real Twinloom.exe on the virtual cameras: the automatic load of a
// configured device, the DriverLoaded flag, and the crash flag after a killed run.
#include <gtest/gtest.h>

#include <string>

#include "app/ui/command_ids.h"
#include "app/winkit/exception.h"
#include "app_journey.h"
#include "shared/tw_registry.h"
#include "support/window_capture.h"

namespace {

class AppPreview : public AppJourney {
protected:
    void SetUp() override { SetUpConfiguredProgram(L"twui-preview", TwoVirtualCameras()); }
};

TEST_F(AppPreview, ConfiguredDeviceLoadsAtStartAndAKilledRunLeavesTheFlag) {
    ASSERT_TRUE(m_app.Start(m_folder));
    ASSERT_NE(m_app.WaitForWindow(TW_CLASS_MAIN_FORM), nullptr);
    ASSERT_TRUE(WaitForPreview(m_app));
    EXPECT_EQ(m_app.StatusText(), L"640 x 480, YUY2 (YUV 4:2:2)");
    EXPECT_EQ(ReadDword(TWRegDriverLoaded), 1u);
    EXPECT_TRUE(m_app.ToolButtonEnabled(cmdPlay));
    EXPECT_TRUE(m_app.ToolButtonEnabled(cmdRecord));
    EXPECT_FALSE(m_app.ToolButtonEnabled(cmdFastForward)) << "webcams have no transport";
    CaptureWindowToPng(m_app.MainWindow(), ScreenshotPath(L"main_window_preview"));

    // A run that ends while loaded leaves the flag: the next start loads nothing by itself.
    m_app.Kill();
    EXPECT_EQ(ReadDword(TWRegDriverLoaded), 1u);
    AppProcess again;
    ASSERT_TRUE(again.Start(m_folder));
    ASSERT_NE(again.WaitForWindow(TW_CLASS_MAIN_FORM), nullptr);
    EXPECT_TRUE(again.WaitForStatus(L"Driver not loaded")) << NarrowText(again.StatusText());
    again.Command(cmdLoad);
    ASSERT_TRUE(WaitForPreview(again));
    again.Command(cmdUnload);
    EXPECT_TRUE(again.WaitForStatus(L"Driver not loaded"));
    EXPECT_EQ(ReadDword(TWRegDriverLoaded), 0u);
    EXPECT_TRUE(again.Quit());
}

}  // namespace

// The filter list and the About box in-process (X display), over a graph of Wine's own filters.
#include <gtest/gtest.h>

#include <objbase.h>

#include "app/toolkit/filter_factory.h"
#include "app/ui/about_form.h"
#include "app/ui/command_ids.h"
#include "app/ui/filter_list_form.h"
#include "app/winkit/exception.h"
#include "support/window_capture.h"
#include "toolkit/test_graph.h"

namespace {

// Shows the form, paints it at once and writes its screenshot.
void Screenshot(TForm& form, const wchar_t* name) {
    // Show alone leaves painting to a message loop, which the test doesn't run. RDW_UPDATENOW has
    // WM_PAINT handled before RedrawWindow returns, and RDW_ALLCHILDREN takes the child controls
    // along.
    form.Show();
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Empties the thread's queue so that messages posted while the form was shown are handled
    // before the capture. PeekMessageW returns at once on an empty queue, where GetMessageW would
    // wait.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    CaptureWindowToPng(form.Handle(), ScreenshotPath(name));
}

// Keeps the test's thread in a COM apartment. The tests hold their graphs, filters and forms as
// locals, so these are gone before TearDown closes the apartment.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

TEST(PinLine, PlaceholdersAreReplacedInOnePassWhateverTheNamesHold) {
    EXPECT_EQ(FormatPinLine(L"%1 connected to %2%3", L"Output 1", L"Smart Tee", L" (YUY2, 16 bpp, 1280 x 480)"),
              L"Output 1 connected to Smart Tee (YUY2, 16 bpp, 1280 x 480)");
    EXPECT_EQ(FormatPinLine(L"%1 connected to %2%3", L"In", L"Renderer", L""), L"In connected to Renderer");
    // Names that contain placeholders must come through as plain text. Replacing one placeholder
    // after another would turn "pin %2" into "pin filter %3" and then go on replacing inside it.
    EXPECT_EQ(FormatPinLine(L"%1 connected to %2%3", L"pin %2", L"filter %3", L""), L"pin %2 connected to filter %3");
    EXPECT_EQ(FormatPinLine(L"%1 not connected", L"Capture", L"", L""), L"Capture not connected");
}

TEST_F(Dialogs, FilterListShowsTheFiltersInGraphOrderAndThePinsOfTheSelectedOne) {
    {
        TestGraph graph;
        ComPtr<IBaseFilter> tee = graph.AddFilterByCLSID(CLSID_SmartTee);
        ComPtr<IBaseFilter> renderer = graph.AddFilterByCLSID(CLSID_VideoRenderer);
        ASSERT_TRUE(tee && renderer);
        TFilterListForm form;
        form.Fill(graph);
        // An assertion that ends the test, since the loops below use one index for both the list
        // and the graph.
        ASSERT_EQ(form.FilterListBox->Count(), graph.GetFilterCount());
        for (int i = 0; i < graph.GetFilterCount(); ++i) {
            std::wstring name;
            graph.GetFilterName(graph.GetFilter(i).Get(), name);
            EXPECT_EQ(form.FilterListBox->Item(i), name);
        }
        EXPECT_EQ(form.FilterListBox->ItemIndex(), 0);
        EXPECT_EQ(form.DetailsButton->Enabled(), HasPropertyPages(graph.GetFilter(0).Get()));
        for (int i = 0; i < form.FilterListBox->Count(); ++i) {
            form.FilterListBox->SetItemIndex(i);
            // A selection set by code sends no notification from the list box, so the click
            // handler is called by hand.
            form.FilterListBoxClick();
            ComPtr<IBaseFilter> filter = graph.GetFilter(i);
            std::wstring expected;
            for (int p = 0; p < graph.GetPinCount(filter.Get()); ++p) {
                std::wstring pinName;
                graph.GetPinName(graph.GetPin(filter.Get(), p).Get(), pinName);
                // Pins are joined by a carriage return without one at the end: pins A and B give
                // "A not connected\rB not connected".
                expected += (p ? L"\r" : L"") + pinName + L" not connected";
            }
            EXPECT_EQ(form.PinsLabel->Text(), expected) << "filter " << NarrowText(form.FilterListBox->Item(i));
        }
        // Index -1 takes the selection away, so the handler has to cope with having no filter to
        // look up.
        form.FilterListBox->SetItemIndex(-1);
        form.FilterListBoxClick();
        EXPECT_EQ(form.PinsLabel->Text(), L"");
        // Buttons laid out on one row, the dialog closing below them.
        EXPECT_EQ(form.DetailsButton->Right() + form.Scale(7), form.CloseButton->Left());
        EXPECT_EQ(form.ClientHeight(), form.CloseButton->Bottom() + form.Scale(9));
        Screenshot(form, L"filter_list");
    }
}

TEST_F(Dialogs, AboutBoxIsLaidOutAroundItsTexts) {
    TAboutForm form;
    HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    form.Layout(L"About Twinloom", L"Twinloom", L"Version 1.0", icon, L"https://www.corvane.example/twinloom",
                L"Copyright (C) Corvane.");
    EXPECT_EQ(form.Caption(), L"About Twinloom");
    EXPECT_EQ(form.TitleLabel->Text(), L"Twinloom");
    EXPECT_EQ(form.VersionLabel->Text(), L"Version 1.0");
    EXPECT_EQ(form.VersionLabel->Top(), form.TitleLabel->Bottom() + form.Scale(2));
    // A content width of 289 between two margins of 10, which makes 309 pixels where Scale leaves
    // numbers as they are.
    EXPECT_EQ(form.ClientWidth(), form.Scale(10) * 2 + form.Scale(289));
    EXPECT_EQ(form.WarningLabel->Left(), form.Scale(10));
    EXPECT_EQ(form.CloseButton->Right(), form.ClientWidth() - form.Scale(10));
    EXPECT_EQ(form.ClientHeight(), form.CloseButton->Bottom() + form.Scale(9));
    EXPECT_EQ(form.URLLabel->Left(), form.WarningLabel->Left());
    // Centres the link on the button: with a button 25 high and a link 13 high it starts (25 - 13)
    // / 2 = 6 pixels below the button's top.
    EXPECT_EQ(form.URLLabel->Top(), form.CloseButton->Top() + (form.CloseButton->Height() - form.URLLabel->Height()) / 2)
        << "the link stands level with Close";
    ASSERT_NE(form.IconImage->Icon(), nullptr);
    // 144 pixels per inch is 150 % of the usual 96; from there on the image is 64 pixels wide,
    // below it 48.
    EXPECT_EQ(form.IconImage->Width(), form.PixelsPerInch() >= 144 ? 64 : 48);
    Screenshot(form, L"about_box");

    TAboutForm plain;
    plain.Layout(L"About Twinloom", L"Twinloom", L"Version 1.0", nullptr, L"x", L"y");
    EXPECT_EQ(plain.IconImage->Icon(), nullptr) << "no icon given: the image stays empty";
}

}  // namespace

// The controls' texts and states as other programs read them: by window messages.
#include "app/winkit/common_controls.h"
#include "app/winkit/containers.h"
#include "app/winkit/controls.h"
#include "app/winkit/form.h"
#include "app/winkit/menu.h"
#include "gui_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Asks the window itself by WM_GETTEXT and not the control's object, so a text that was stored but
// never passed to the window is noticed. The buffer takes 511 characters and the terminator;
// longer text is cut.
std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return text;
}

// Gives each test a fresh, visible form of a known client size, which the alignment checks rely
// on. The tests make their controls with new, naming the parent, and don't delete them.
class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetClientSize(400, 300);
        form.Show();
    }
    TForm form{nullptr, L"TControlsForm"};
};

TEST_F(Controls, ButtonsAndBoxesReportClicksAndStates) {
    auto* button = new TButton(&form, L"&Start");
    int clicks = 0;
    button->OnClick = [&] { ++clicks; };
    // BM_CLICK acts like a press and release of the mouse. The button sends its notification to
    // the parent instead of posting it, so the handler has run by the time the call returns.
    SendMessageW(button->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(WindowText(button->Handle()), L"&Start");
    button->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(button->Handle()));

    auto* check = new TCheckBox(&form, L"Flip left image horizontally");
    int checkClicks = 0;
    check->OnClick = [&] { ++checkClicks; };
    SendMessageW(check->Handle(), BM_CLICK, 0, 0);
    // The state is read twice, from the window and from the object, since the two must not drift
    // apart.
    EXPECT_EQ(SendMessageW(check->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(checkClicks, 1);
    check->SetChecked(false);
    EXPECT_EQ(SendMessageW(check->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Controls, RadioButtonsInAGroupBoxExcludeEachOtherAndReachTheirHandlers) {
    auto* group = new TGroupBox(&form, L"Frame Rate");
    group->SetBounds(10, 10, 250, 100);
    // The radio buttons are children of the group box, so their bounds count from its corner and
    // their notifications go to it and not to the form.
    auto* byDefault = new TRadioButton(group, L"Use default frame rate");
    byDefault->SetBounds(10, 20, 200, 17);
    auto* custom = new TRadioButton(group, L"Prefer the following frame rate:");
    custom->SetBounds(10, 45, 200, 17);
    int customClicks = 0;
    custom->OnClick = [&] { ++customClicks; };
    // Selects the first button beforehand, so the click on the other one has a mark to clear.
    byDefault->SetChecked(true);
    EXPECT_EQ(WindowText(group->Handle()), L"Frame Rate");
    SendMessageW(custom->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(customClicks, 1) << "the group box hands its controls' notifications on";
    EXPECT_EQ(SendMessageW(custom->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(byDefault->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Selecting by code must clear the other button as well. BM_SETCHECK alone doesn't do that in
    // Windows; only a user's click on an automatic radio button does.
    byDefault->SetChecked(true);
    EXPECT_FALSE(custom->Checked());
}

TEST_F(Controls, LabelsFitTheirTextAndWrapWithinTheirConstraints) {
    auto* label = new TLabel(&form, L"Used filters:");
    EXPECT_EQ(WindowText(label->Handle()), L"Used filters:");
    // The height of one line in the label's font is the measure for the wrapped label further
    // down.
    int oneLine = label->Height();
    int shortWidth = label->Width();
    EXPECT_GT(oneLine, 0);
    label->SetCaption(L"Used filters and more filters:");
    EXPECT_GT(label->Width(), shortWidth) << "without word wrap the width follows the text";
    EXPECT_EQ(label->Height(), oneLine);

    auto* wrapped = new TLabel(&form);
    wrapped->SetWordWrap(true);
    // Equal limits pin the width at 150, so a longer text can only grow downwards.
    wrapped->SetConstraints(150, 150);
    wrapped->SetCaption(L"Combine left and right frames in the order they arrive instead of looking at the "
                        L"timestamps delivered by the capture driver.");
    EXPECT_EQ(wrapped->Width(), 150);
    EXPECT_GE(wrapped->Height(), 3 * oneLine) << "the height follows the wrapped lines";
    int height = wrapped->Height();
    // At twice the width the same text needs fewer lines, so the height has to be worked out again
    // when the constraints change and not only with the text.
    wrapped->SetConstraints(300, 300);
    EXPECT_EQ(wrapped->Width(), 300);
    EXPECT_LT(wrapped->Height(), height);

    // Works on a copy of the font; the label changes only when SetFont hands it back.
    TFont bold = label->Font();
    bold.Bold = true;
    bold.Underline = true;
    bold.Color = clNavy;
    int clicks = 0;
    label->OnClick = [&] { ++clicks; };
    label->Cursor = crHandPoint;
    label->SetFont(bold);
    EXPECT_GT(label->Width(), 0);
    // Plays the static control's click notification to the form. The identifier in it is 0, so the
    // label can only be found by the window handle in the last parameter.
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(0, STN_CLICKED), reinterpret_cast<LPARAM>(label->Handle()));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Controls, EditComboAndListBoxesHoldTheirItemsAndReportChanges) {
    auto* edit = new TEdit(&form);
    int edits = 0;
    edit->OnChange = [&] { ++edits; };
    // An edit control tells its parent of a text set by WM_SETTEXT too, and does so before the
    // call returns; hence exactly one change.
    SendMessageW(edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\capture.avi"));
    EXPECT_EQ(edit->Text(), L"C:\\capture.avi");
    EXPECT_EQ(edits, 1);

    auto* list = new TComboBox(&form, csDropDownList);
    for (const wchar_t* rate : {L"30", L"29.97", L"25"}) list->AddItem(rate);
    int changes = 0;
    list->OnChange = [&] { ++changes; };
    EXPECT_EQ(SendMessageW(list->Handle(), CB_GETCOUNT, 0, 0), 3);
    // Adding items selects none of them, so the index is -1 until one is chosen.
    EXPECT_EQ(list->ItemIndex(), -1);
    list->SetItemIndex(1);
    EXPECT_EQ(SendMessageW(list->Handle(), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(list->Item(1), L"29.97");
    EXPECT_EQ(changes, 0) << "only the user's choice is a change";
    // Setting the selection by code sends no CBN_SELCHANGE, so the user's choice is imitated by
    // sending the form the notification the combo box would send.
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list->Handle()));
    EXPECT_EQ(changes, 1);

    auto* editable = new TComboBox(&form, csDropDown);
    // This style has an edit field, so it takes a text that is not among its items.
    editable->SetText(L"12.5");
    EXPECT_EQ(editable->Text(), L"12.5");

    auto* box = new TListBox(&form);
    box->AddItem(L"Twinloom");
    box->AddItem(L"Smart Tee");
    int selections = 0;
    box->OnClick = [&] { ++selections; };
    wchar_t text[64] = {};
    SendMessageW(box->Handle(), LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"Smart Tee");
    box->SetItemIndex(0);
    EXPECT_EQ(SendMessageW(box->Handle(), LB_GETCURSEL, 0, 0), 0);
    // As with the combo box, LBN_SELCHANGE comes from the user's choice only and is imitated here.
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), reinterpret_cast<LPARAM>(box->Handle()));
    EXPECT_EQ(selections, 1);
}

TEST_F(Controls, TrackBarRangeBeyondSixteenBitsAndItsChanges) {
    auto* bar = new TTrackBar(&form);
    bar->SetTickMarks(false);
    // The maximum must be set by a message that carries a full number. TBM_SETRANGE packs both
    // ends into 16 bits each, which would turn 100000 into 100000 - 65536 = 34464.
    bar->SetRange(0, 100000);
    std::vector<int> seen;
    bar->OnChange = [&] { seen.push_back(bar->Position()); };
    EXPECT_EQ(SendMessageW(bar->Handle(), TBM_GETRANGEMAX, 0, 0), 100000);
    bar->SetPosition(75000);
    EXPECT_EQ(SendMessageW(bar->Handle(), TBM_GETPOS, 0, 0), 75000);
    // Setting the position it already has is no change, so 75000 appears only once in the list
    // below.
    bar->SetPosition(75000);
    // The user's move arrives as a scroll notification to the parent.
    SendMessageW(bar->Handle(), TBM_SETPOS, TRUE, 1000);
    // TBM_SETPOS moves the thumb without telling anyone; the form learns of it by this message and
    // passes it to the track bar whose handle it carries. The handler records the position read
    // from the control.
    SendMessageW(form.Handle(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 1000), reinterpret_cast<LPARAM>(bar->Handle()));
    EXPECT_EQ(seen, (std::vector<int>{75000, 1000}));
    EXPECT_TRUE(GetWindowLongPtrW(bar->Handle(), GWL_STYLE) & TBS_NOTICKS);
}

TEST_F(Controls, ReportListSelectsRowsWithTheirData) {
    auto* view = new TListView(&form);
    view->SetRowSelect(true);
    view->AddColumn(L"Encoder", 330);
    view->AddColumn(L"Type", 120);
    // Only the addresses of these two matter: they are the rows' data and are compared as
    // pointers.
    int first = 1, second = 2;
    view->AddItem(L"Uncompressed", &first, {L"None"});
    view->AddItem(L"Cinepak Video codec", &second, {L"VfW"});
    std::vector<std::pair<int, bool>> events;
    // Set after the rows were added, so the list holds only the events of the selections below.
    view->OnSelectItem = [&](int index, bool selected) { events.emplace_back(index, selected); };
    EXPECT_EQ(SendMessageW(view->Handle(), LVM_GETITEMCOUNT, 0, 0), 2);
    // Row first, then column. Column 0 is the item's own text, so the extra texts start at column
    // 1.
    EXPECT_EQ(view->ItemText(1, 1), L"VfW");
    EXPECT_EQ(view->ColumnWidth(0), 330);
    EXPECT_EQ(view->Selected(), -1);
    view->SetSelected(1);
    EXPECT_EQ(view->Selected(), 1);
    EXPECT_EQ(view->ItemData(1), &second);
    view->SetSelected(0);
    // Moving the selection from row 1 to row 0 reports the row that loses it before the row that
    // gains it. A handler that keeps the current choice relies on this order, or the loss would
    // wipe out the new choice.
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {0, true}}));

    auto* single = new TListView(&form);
    single->SetShowColumnHeaders(false);
    // For the last column this width means the rest of the list's width, so a single column fills
    // the list even with its header hidden.
    single->AddColumn(L"", LVSCW_AUTOSIZE_USEHEADER);
    single->AddItem(L"YUY2 (YUV 4:2:2), 640 x 480 pixels, 16 bits per pixel");
    EXPECT_TRUE(GetWindowLongPtrW(single->Handle(), GWL_STYLE) & LVS_NOCOLUMNHEADER);
}

TEST_F(Controls, ToolBarStatusBarAndAlignment) {
    TImageList images(16, 16);
    images.AddIcon(LoadIconW(nullptr, IDI_APPLICATION));
    auto* top = new TPanel(&form);
    top->SetHeight(26);
    top->SetAlign(alTop);
    // The tool bar is a child of the panel and not of the form, so its clicks and tool tip
    // requests arrive at the panel, where the messages below are sent.
    auto* tools = new TToolBar(top);
    tools->SetImages(&images);
    tools->SetAlign(alClient);
    int plays = 0;
    TToolButton* play = tools->AddButton(200, 0, L"Play", [&] { ++plays; });
    tools->AddSeparator();
    tools->AddButton(201, 0, L"Record", nullptr);
    // The separator counts as a button.
    EXPECT_EQ(tools->ButtonCount(), 3);
    play->SetEnabled(false);
    // The tool bar is asked by command identifier, 200, and not by the button's place.
    EXPECT_EQ(SendMessageW(tools->Handle(), TB_ISBUTTONENABLED, 200, 0), 0);
    play->SetEnabled(true);
    EXPECT_NE(SendMessageW(tools->Handle(), TB_ISBUTTONENABLED, 200, 0), 0);
    SendMessageW(top->Handle(), WM_COMMAND, MAKEWPARAM(200, BN_CLICKED), reinterpret_cast<LPARAM>(tools->Handle()));
    EXPECT_EQ(plays, 1);
    // The tool tips ask the tool bar's parent for a button's hint.
    NMTTDISPINFOW tip{};
    // Builds the request that the tool tip window would send, with its real handle as the sender
    // and the button's command as the identifier.
    tip.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageW(tools->Handle(), TB_GETTOOLTIPS, 0, 0));
    tip.hdr.idFrom = 200;
    tip.hdr.code = TTN_GETDISPINFOW;
    ASSERT_NE(tip.hdr.hwndFrom, nullptr);
    // The answer comes back in the same structure, whose lpszText is still null before the call.
    SendMessageW(top->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
    ASSERT_NE(tip.lpszText, nullptr);
    EXPECT_STREQ(tip.lpszText, L"Play");

    auto* status = new TStatusBar(&form);
    status->SetSimpleText(L"Driver not loaded");
    // In simple mode the text is read back as part 0 (Wine answers index 255 with an empty text).
    wchar_t text[64] = {};
    SendMessageW(status->Handle(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"Driver not loaded");
    EXPECT_NE(SendMessageW(status->Handle(), SB_ISSIMPLE, 0, 0), 0);

    auto* video = new TPanel(&form);
    video->SetColor(clBlack);
    video->SetBevelOuter(bvNone);
    // Takes what the others leave: from the panel's lower edge at 26 down to the top of the status
    // bar.
    video->SetAlign(alClient);
    EXPECT_EQ(top->Top(), 0);
    EXPECT_EQ(top->Width(), form.ClientWidth());
    EXPECT_EQ(status->Bottom(), form.ClientHeight());
    EXPECT_EQ(video->Top(), 26);
    EXPECT_EQ(video->Bottom(), status->Top());
    // Resizing the form must align the controls again without a further call.
    form.SetClientSize(500, 350);
    EXPECT_EQ(video->Width(), 500);
    EXPECT_EQ(status->Bottom(), 350);
    top->Hide();
    EXPECT_EQ(video->Top(), 0) << "hidden controls take no room";
}

TEST_F(Controls, MenuItemsWithShortcutsAndStates) {
    // Declared after the fixture's form and local to the test, so the menu is gone before the
    // form.
    TMainMenu menu(&form);
    TMenuItem* driver = menu.Add(L"&Driver");
    int loads = 0;
    TMenuItem* install = driver->Add(L"&Install", CtrlKey(L'I'));
    driver->AddSeparator();
    TMenuItem* load = driver->Add(L"Load", CtrlKey(L'L'), [&] { ++loads; });
    TMenuItem* properties = driver->Add(L"Twinloom Properties", PlainKey(VK_F10));
    properties->SetVisible(false);
    // The caption is changed after the item was added, and the check below reads it from the
    // window's menu, so the change has to reach the menu itself.
    menu.Add(L"&Help")->Add(L"About...")->SetCaption(L"&About Twinloom...");

    HMENU bar = GetMenu(form.Handle());
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    HMENU drivers = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(drivers), 3) << "the hidden item is not in the menu";
    wchar_t text[64] = {};
    GetMenuStringW(drivers, 0, text, 64, MF_BYPOSITION);
    // Windows draws the part after the tab in a column of its own at the right, where shortcuts
    // stand.
    EXPECT_STREQ(text, L"&Install\tCtrl+I");
    GetMenuStringW(GetSubMenu(bar, 1), 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&About Twinloom...");
    EXPECT_EQ(GetMenuState(drivers, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));

    ACCEL keys[8];
    int count = CopyAcceleratorTableW(menu.Accelerators(), keys, 8);
    ASSERT_EQ(count, 2) << "shortcuts of visible items only";
    EXPECT_EQ(keys[1].key, L'L');
    // FVIRTKEY makes the key a virtual key code, which for a letter is its capital. Without it the
    // entry would mean a typed character.
    EXPECT_EQ(keys[1].fVirt & (FCONTROL | FVIRTKEY), FCONTROL | FVIRTKEY);
    EXPECT_EQ(keys[1].cmd, load->Command());

    // A shortcut or menu choice arrives as WM_COMMAND with the item's identifier.
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(load->Command(), 1), 0);
    EXPECT_EQ(loads, 1);
    load->SetEnabled(false);
    // Fetches the menu from the form anew, so the check doesn't depend on the earlier handles
    // still being the ones in use.
    EXPECT_TRUE(GetMenuState(GetSubMenu(GetMenu(form.Handle()), 0), load->Command(), MF_BYCOMMAND) & MF_GRAYED);
    // A message sent directly doesn't pass the greyed menu, so the item's state has to be checked
    // when the command is dispatched.
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(load->Command(), 1), 0);
    EXPECT_EQ(loads, 1) << "a disabled item does not act";
    EXPECT_EQ(install->ShortCut().Text(), L"Ctrl+I");
    EXPECT_EQ(properties->ShortCut().Text(), L"F10");
}

TEST_F(Controls, MenuIdentifiersFixedAndCountedNeverMeet) {
    // Counted from 0x100 while items fixed at 0x100 and 0x101 come first, as command tables do.
    TMainMenu menu(&form, 0x100);
    TMenuItem* driver = menu.Add(L"&Driver");
    int installs = 0, loads = 0, extras = 0;
    TMenuItem* install = driver->Add(L"&Install", {}, [&] { ++installs; }, 0x100);
    TMenuItem* separator = driver->AddSeparator();
    TMenuItem* load = driver->Add(L"Load", {}, [&] { ++loads; }, 0x101);
    TMenuItem* extra = driver->Add(L"Extra", {}, [&] { ++extras; });
    TMenuItem* help = menu.Add(L"&Help");
    EXPECT_EQ(driver->Command(), 0) << "menus of the bar have no identifier";
    EXPECT_EQ(help->Command(), 0);
    EXPECT_EQ(separator->Command(), 0) << "separators have none";
    // Counting starts at 0x100, finds 0x100 and 0x101 taken and settles on 0x102.
    EXPECT_EQ(extra->Command(), 0x102) << "the counted item passes over the fixed ones";
    // Menus and separators all carry 0, so a search for 0 must not return the first of them.
    EXPECT_EQ(menu.FindCommand(0), nullptr);
    EXPECT_EQ(menu.FindCommand(0x100), install);
    EXPECT_EQ(menu.FindCommand(0x101), load);

    for (int command : {0x100, 0x101, 0x102}) SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
    EXPECT_EQ(installs + loads + extras, 3) << "each identifier reaches its own item";
    // With a sum of three and one each for the first and last item, the middle one must have been
    // reached once as well.
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(extras, 1);

    // A fixed identifier that is taken, or one that a command message cannot carry, is refused.
    EXPECT_THROW(help->Add(L"About...", {}, nullptr, 0x102), EMenuError);
    // WM_COMMAND carries the identifier in 16 bits, so 0xFFFF is the largest; 0x10000 would arrive
    // as 0.
    EXPECT_THROW(help->Add(L"About...", {}, nullptr, 0x10000), EMenuError);
    // Counting starts at the largest identifier, so there is exactly one to give out and the next
    // item has to be refused instead of starting over at 0.
    TMainMenu nearTheEnd(&form, 0xFFFF);
    TMenuItem* last = nearTheEnd.Add(L"&File")->Add(L"Last");
    EXPECT_EQ(last->Command(), 0xFFFF);
    EXPECT_THROW(nearTheEnd.Items()[0]->Add(L"Past the last"), EMenuError);
}

TEST_F(Controls, TabSetHoldsItsTabs) {
    auto* tabs = new TTabSet(&form);
    for (const wchar_t* caption : {L"Quality", L"Camera Properties", L"Device Properties"}) tabs->AddTab(caption);
    EXPECT_EQ(SendMessageW(tabs->Handle(), TCM_GETITEMCOUNT, 0, 0), 3);
    wchar_t text[64] = {};
    TCITEMW item{};
    // The mask says which fields are wanted; the control copies the caption into the caller's
    // buffer up to the length given.
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(tabs->Handle(), TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, L"Camera Properties");
    tabs->SetTabIndex(2);
    EXPECT_EQ(SendMessageW(tabs->Handle(), TCM_GETCURSEL, 0, 0), 2);
}

TEST_F(Controls, ScreenCursorOverridesTheControlsOwnWhileHeld) {
    auto* label = new TLabel(&form, L"http://example.invalid/");
    label->Cursor = crHandPoint;
    // Sends the message Windows sends when the mouse moves over a window, so the real pointer
    // needn't be there, and reads back the cursor that was set. System cursors are shared, so
    // loading one again gives the same handle to compare with.
    auto cursorOver = [&](HWND window) {
        SendMessageW(form.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    EXPECT_EQ(cursorOver(label->Handle()), LoadCursorW(nullptr, IDC_HAND));
    {
        // The guard works for the length of this block: it sets the hourglass when made and gives
        // the cursor back when destroyed. It needs a name, as an unnamed one would end with its
        // own statement.
        TCursorGuard busy;
        EXPECT_EQ(Screen::Cursor(), crHourGlass);
        EXPECT_EQ(cursorOver(label->Handle()), LoadCursorW(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(Screen::Cursor(), crDefault);
    EXPECT_EQ(cursorOver(label->Handle()), LoadCursorW(nullptr, IDC_HAND));
}

TEST_F(Controls, ImageShapeBevelAndScrollBox) {
    auto* image = new TImage(&form);
    HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    image->SetIcon(icon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(image->Handle(), STM_GETICON, 0, 0)), icon);

    auto* shape = new TShape(&form);
    shape->SetBrushColor(clWhite);
    shape->SetBounds(0, 0, 400, 60);
    auto* bevel = new TBevel(&form);
    bevel->SetBounds(0, 60, 400, 2);
    EXPECT_TRUE(GetWindowLongPtrW(bevel->Handle(), GWL_STYLE) & SS_ETCHEDHORZ);

    auto* scroll = new TScrollBox(&form);
    // Without a border the client height is the full 50, which the page size below depends on.
    scroll->SetBorderless(true);
    scroll->SetBounds(10, 70, 200, 50);
    auto* pins = new TLabel(scroll);
    pins->SetCaption(L"Input 1 connected to A\rInput 2 not connected\rOutput connected to B\rPreview\rCapture");
    // Called after the label has its text, as the range is taken from the label's height.
    scroll->UpdateScrollRange();
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE};
    GetScrollInfo(scroll->Handle(), SB_VERT, &info);
    // A scroll range includes its last value, hence the + 1: a label 65 high gives a maximum of
    // 64.
    EXPECT_EQ(info.nMax + 1, pins->Height());
    EXPECT_EQ(static_cast<int>(info.nPage), 50);
    SendMessageW(scroll->Handle(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    // At the bottom the last 50 pixels show: with a label 65 high the position is 15, and the
    // label's top moves to -15.
    EXPECT_EQ(scroll->ScrollPosition(), pins->Height() - 50);
    EXPECT_EQ(pins->Top(), 50 - pins->Height());
}

// A global, because the handler below gets no argument through which the test could pass a
// counter.
LONG g_accessViolations = 0;

LONG CALLBACK CountAccessViolations(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) ++g_accessViolations;
    // Only counts and lets the search go on, so the fault is handled as it would be without this
    // handler.
    return EXCEPTION_CONTINUE_SEARCH;
}

// A window of a control's own class that another part of the program makes by the class name alone has
// no object behind it: it is refused without a fault (the system may swallow a fault in the creation
// messages, so a handler that sees every fault first counts them).
TEST_F(Controls, OwnClassWindowWithoutItsObjectIsRefused) {
    // Making one proper panel first registers the class. Without it the creation below would fail
    // for an unknown class name and prove nothing.
    auto* panel = new TPanel(&form, L"TControlsOwnPanel");
    ASSERT_NE(panel->Handle(), nullptr);
    g_accessViolations = 0;
    // The first argument puts the handler ahead of the others, so no other vectored handler can
    // take a fault before it is counted.
    PVOID handler = AddVectoredExceptionHandler(1, CountAccessViolations);
    // The last parameter, which the creation messages hand on to the window procedure, is null, so
    // there is no object to be found in it.
    HWND stray = CreateWindowExW(0, L"TControlsOwnPanel", L"", WS_CHILD, 0, 0, 10, 10, form.Handle(), nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    // Removed before the checks, so the count covers the creation alone.
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(stray, nullptr);
    EXPECT_EQ(g_accessViolations, 0);
    if (stray) DestroyWindow(stray);
}

}  // namespace

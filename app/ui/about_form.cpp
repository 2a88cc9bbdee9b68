/*
 * Builds a dialog in two stages and shows it modally. The constructor creates the controls with
 * provisional bounds and fixed texts; Layout then applies the fonts, fills in the caller's texts
 * and places the controls from top to bottom, each from the measured end of the one above.
 * ShowAboutBox runs these stages in order on a local form, whose destructor frees the icon copy
 * once the dialog has closed.
 */
#include "app/ui/about_form.h"

#include <shellapi.h>

#include "app/toolkit/icon_utils.h"
#include "app/toolkit/localization.h"
#include "app/ui/application_dialogs.h"
#include "app/ui/command_ids.h"

namespace {

constexpr const wchar_t* kRightsLine = L"All rights reserved.";
constexpr const wchar_t* kWarningText =
    L"Warning: This computer program is protected by copyright law and international treaties. Unauthorized "
    L"reproduction or distribution of this program, or any portion of it, may result in severe civil and "
    L"criminal penalties.";

}  // namespace

TAboutForm::TAboutForm() : TForm(nullptr, TW_CLASS_ABOUT_FORM) {
    SetBorderStyle(bsDialog);
    Position = poScreenCenter;
    IconImage = new TImage(this);
    IconImage->SetBounds(Scale(16), Scale(18), Scale(48), Scale(48));
    TitleLabel = new TLabel(this, L"");
    TitleLabel->SetControlId(idAboutTitleLabel);
    TFont titleFont;
    titleFont.Name = LocalizedFontName();
    titleFont.Size = 12;
    titleFont.Bold = true;
    TitleLabel->SetFont(titleFont);
    TitleLabel->SetAutoSize(true);
    TitleLabel->SetBounds(Scale(84), Scale(16), Scale(100), Scale(20));
    VersionLabel = new TLabel(this, L"");
    VersionLabel->SetControlId(idAboutVersionLabel);
    VersionLabel->SetAutoSize(true);
    VersionLabel->SetBounds(Scale(84), Scale(40), Scale(100), Scale(13));
    NoticeLabel = new TLabel(this, L"");
    NoticeLabel->SetWordWrap(true);
    NoticeLabel->SetAutoSize(true);
    NoticeLabel->SetBounds(Scale(84), Scale(60), Scale(200), Scale(13));
    ReservedLabel = new TLabel(this, kRightsLine);
    ReservedLabel->SetAutoSize(true);
    ReservedLabel->SetBounds(Scale(84), Scale(76), Scale(200), Scale(13));
    WarningLabel = new TLabel(this, kWarningText);
    WarningLabel->SetWordWrap(true);
    // This width and height are provisional: Layout turns on automatic sizing and fixes the width.
    WarningLabel->SetBounds(Scale(10), Scale(100), Scale(289), Scale(52));
    URLLabel = new TLabel(this, L"");
    URLLabel->SetControlId(idAboutWebLabel);
    TFont linkFont;
    linkFont.Name = LocalizedFontName();
    linkFont.Underline = true;
    linkFont.Color = clNavy;
    URLLabel->SetFont(linkFont);
    URLLabel->SetAutoSize(true);
    URLLabel->Cursor = crHandPoint;
    URLLabel->OnClick = [this] {
        // The address is read from the label at the time of the click, so the handler can be set
        // before Layout supplies the text.
        ShellExecuteW(nullptr, L"open", URLLabel->Caption().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    };
    CloseButton = new TButton(this, L"&Close");
    CloseButton->SetControlId(idAboutOkButton);
    CloseButton->SetBounds(0, 0, Scale(75), Scale(25));
    // The same button is both the default and the cancel button, and closes the dialog with mrOk.
    CloseButton->SetDefault(true);
    CloseButton->SetCancel(true);
    CloseButton->ModalResult = mrOk;
}

TAboutForm::~TAboutForm() {
    // Only the copy made in Layout is destroyed; the icon passed in stays with the caller.
    if (m_icon) DestroyIcon(m_icon);
}

void TAboutForm::Layout(const std::wstring& caption, const std::wstring& title, const std::wstring& version,
                        HICON icon, const std::wstring& webAddress, const std::wstring& notice) {
    // Fonts come first because the automatically sized labels are measured with them, and the
    // positions below depend on those sizes.
    LocalizeForm(*this);
    SetCaption(caption);
    if (icon) {
        int offset = 0;
        // At 144 PPI the 48 pixel icon becomes 64 pixels in a space of 72, so the offset is (72 -
        // 64) / 2 = 4 on both axes.
        int size = ScaleIconSizeAt(48, PixelsPerInch(), offset);
        // The icon's own image nearest to that size, from the resource it was loaded from.
        m_icon = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, size, size, LR_COPYFROMRESOURCE));
        IconImage->SetBounds(Scale(16) + offset, Scale(18) + offset, size, size);
        IconImage->SetIcon(m_icon);
    }
    const int margin = Scale(10);
    const int contentWidth = Scale(289);
    // The warning text sets the width of the box: 10 + 289 + 10 = 309 pixels at 96 PPI. It must be
    // set before the notice width and the button position, which use ClientWidth.
    SetClientWidth(margin + margin + contentWidth);
    WarningLabel->SetAutoSize(true);
    WarningLabel->SetLeft(margin);
    // Equal limits hold the width, so wrapped text can only grow in height.
    WarningLabel->SetConstraints(contentWidth, contentWidth);

    TitleLabel->SetText(title);
    VersionLabel->SetText(version);
    VersionLabel->SetTop(TitleLabel->Bottom() + Scale(2));
    // What remains between the notice's left edge and the right margin, 309 - 84 - 10 = 215 pixels
    // at 96 PPI.
    int noticeWidth = ClientWidth() - NoticeLabel->Left() - margin;
    NoticeLabel->SetConstraints(noticeWidth, noticeWidth);
    // The text goes in before Bottom is read below, since a longer notice wraps to more lines and
    // pushes down everything under it.
    NoticeLabel->SetText(notice);
    NoticeLabel->SetTop(VersionLabel->Bottom() + Scale(12));
    ReservedLabel->SetTop(NoticeLabel->Bottom() + Scale(2));
    WarningLabel->SetTop(ReservedLabel->Bottom() + Scale(24) + Scale(8));
    // Aligned to the right margin: with a width of 75 at 96 PPI its left edge is at 309 - 75 - 10
    // = 224.
    CloseButton->SetBounds(ClientWidth() - CloseButton->Width() - margin, WarningLabel->Bottom() + Scale(16),
                           CloseButton->Width(), CloseButton->Height());
    // The height can be set only now, as it follows from where the button ended up.
    SetClientHeight(CloseButton->Bottom() + Scale(9));
    URLLabel->SetText(webAddress);
    URLLabel->SetLeft(WarningLabel->Left());
    // Centres the link on the button's height: a 13 pixel label beside a 25 pixel button starts 6
    // pixels below the button's top. The text is set earlier because it can change the label's
    // height.
    URLLabel->SetTop(CloseButton->Top() + (CloseButton->Height() - URLLabel->Height()) / 2);
}

void ShowAboutBox(const std::wstring& caption, const std::wstring& title, const std::wstring& version, HICON icon,
                  const std::wstring& webAddress, const std::wstring& notice) {
    TAboutForm form;
    form.Layout(caption, title, version, icon, webAddress, notice);
    form.ShowModal();
}

// The About box: the program's name, version, icon, the maker's notice, rights and warning texts and a
// link to the maker's web site, laid out at run time for the screen's resolution.
#pragma once

#include <string>

#include "app/winkit/controls.h"
#include "app/winkit/form.h"

class TAboutForm : public TForm {
public:
    TAboutForm();
    ~TAboutForm() override;

    TImage* IconImage;
    TLabel* TitleLabel;
    TLabel* VersionLabel;
    TLabel* NoticeLabel;
    TLabel* ReservedLabel;
    TLabel* WarningLabel;
    TLabel* URLLabel;
    TButton* CloseButton;

    // Builds the box around the given texts and icon (none: the image stays empty).
    void Layout(const std::wstring& caption, const std::wstring& title, const std::wstring& version, HICON icon,
                const std::wstring& webAddress, const std::wstring& notice);

private:
    HICON m_icon = nullptr;  // the image at this resolution, owned
};

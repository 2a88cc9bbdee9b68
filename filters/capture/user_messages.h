// Messages the user must see.
#pragma once

// Every message of the library goes through here: a modal box without owner window, captioned with
// the product name, with the error icon.
void ShowErrorMessage(const wchar_t* text);

// Shown when something that cannot fail from outside failed all the same.
inline constexpr const wchar_t* kInternalErrorText = L"An internal error occured!";

// Messages the user must see.
#pragma once

// Every error message of the library goes through here: a modal box without owner window, captioned
// with the product name, with the error icon.
void ShowErrorMessage(const wchar_t* text);

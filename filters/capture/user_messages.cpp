/*
 * Shows error texts, blocking the caller until the box is dismissed.
 */
#include "filters/capture/user_messages.h"

#include <windows.h>

#include "shared/tw_types.h"

void ShowErrorMessage(const wchar_t* text) { MessageBoxW(nullptr, text, TWProductName, MB_OK | MB_ICONERROR); }

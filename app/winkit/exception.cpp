/*
 * Builds the messages carried by the library's exceptions and converts texts between UTF-16 and
 * UTF-8. A failed COM result passes from OleCheck to EOleSysError, which takes the system's text
 * for the code or, lacking one, the code itself in hexadecimal.
 */
#include "app/winkit/exception.h"

#include <cwchar>

std::string NarrowText(const std::wstring& text) {
    if (text.empty()) return {};
    // The first call only measures, the second fills. The length is given, so no ending zero is
    // counted; the empty text is handled above because the system function rejects a length of 0.
    // "é" is one UTF-16 unit and gives two bytes.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

std::wstring WidenText(const std::string& text) {
    if (text.empty()) return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

// m_narrow must be declared after m_message: it is made from the member, since the parameter has
// been moved from by then.
Exception::Exception(std::wstring message) : m_message(std::move(message)), m_narrow(NarrowText(m_message)) {}

std::wstring SysErrorMessage(DWORD errorCode) {
    wchar_t* buffer = nullptr;
    // System texts can hold placeholders such as %1; without FORMAT_MESSAGE_IGNORE_INSERTS the
    // call would look for arguments that are not given. The system allocates the buffer, so it is
    // released with LocalFree. On failure the buffer stays null, the length is 0 and the text is
    // empty.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", length);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return text;
}

namespace {

std::wstring OleErrorText(HRESULT errorCode) {
    std::wstring text = SysErrorMessage(static_cast<DWORD>(errorCode));
    if (!text.empty()) return text;
    wchar_t code[32];
    swprintf(code, 32, L"Error 0x%08lX", static_cast<unsigned long>(errorCode));
    return code;
}

}  // namespace

EOleSysError::EOleSysError(HRESULT errorCode) : EOleSysError(OleErrorText(errorCode), errorCode) {}

EOleSysError::EOleSysError(std::wstring message, HRESULT errorCode)
    : Exception(std::move(message)), m_errorCode(errorCode) {}

EIntfCastError::EIntfCastError() : Exception(L"Interface not supported") {}

EListError::EListError(int index) : Exception(L"List index out of bounds (" + std::to_wstring(index) + L")") {}

// Success codes other than S_OK, such as S_FALSE, do not throw and come back for the caller to
// tell apart.
HRESULT OleCheck(HRESULT result) {
    if (FAILED(result)) throw EOleSysError(result);
    return result;
}

// The application's exception classes: a base carrying its message, and the errors the class library
// itself raises (COM results, conversions, interface casts, registry access, list indexes).
#pragma once

#include "app/winkit/winkit_platform.h"

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::wstring message);
    const std::wstring& Message() const { return m_message; }
    // The message as UTF-8 (what std::exception users see).
    const char* what() const noexcept override { return m_narrow.c_str(); }

private:
    std::wstring m_message;
    std::string m_narrow;
};

// A failed COM call; the message is the system's text for the result.
class EOleSysError : public Exception {
public:
    explicit EOleSysError(HRESULT errorCode);
    EOleSysError(std::wstring message, HRESULT errorCode);
    HRESULT ErrorCode() const { return m_errorCode; }

private:
    HRESULT m_errorCode;
};

// A text that does not read as the value asked for (a class identifier, a number).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An object that lacks an interface it is required to have.
class EIntfCastError : public Exception {
public:
    EIntfCastError();
};

// A registry value that cannot be read or written as asked; the message names the value.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
public:
    explicit EListError(int index);
};

// Raises EOleSysError for a failed result; returns the result otherwise.
HRESULT OleCheck(HRESULT result);

// The system's text for an error code, without the trailing line break; empty when it has none.
std::wstring SysErrorMessage(DWORD errorCode);

// UTF-8 and UTF-16 conversions for texts that cross into narrow APIs.
std::string NarrowText(const std::wstring& text);
std::wstring WidenText(const std::string& text);

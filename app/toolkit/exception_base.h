// The common exception base of the application: an exception carrying its message text.
// (Stand-in until the window class library provides its own; the toolkit's classes derive from it.)
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::wstring message) : m_message(std::move(message)) {}
    const std::wstring& Message() const { return m_message; }
    const char* what() const noexcept override { return "Exception"; }

private:
    std::wstring m_message;
};

// A failed COM call, carrying its result code.
class EOleSysError : public Exception {
public:
    EOleSysError(std::wstring message, long errorCode) : Exception(std::move(message)), m_errorCode(errorCode) {}
    long ErrorCode() const { return m_errorCode; }

private:
    long m_errorCode;
};

// A text that cannot be read as the value asked for (a malformed class identifier, for example).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Registry access by key path and value name.
//
// OpenKey takes a path relative to the open key, or, with a leading "\", from the root key (the
// backslash is stripped: the system rejects it). Opening never raises; reading or writing a value in a
// way the value does not allow raises ERegistryException naming the value.
#pragma once

#include "app/winkit/winkit_platform.h"

#include <cstdint>
#include <string>

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry {
public:
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Changing the root closes the open key.
    HKEY RootKey() const { return m_rootKey; }
    void SetRootKey(HKEY rootKey);
    REGSAM Access = KEY_ALL_ACCESS;
    // Off: CloseKey writes the key to disk before closing it.
    bool LazyWrite = true;

    // The open key's path from the root key, without a leading "\"; empty when no key is open.
    const std::wstring& CurrentPath() const { return m_currentPath; }
    HKEY CurrentKey() const { return m_currentKey; }

    // Opens (with canCreate: creates when missing) the key; false when it cannot.
    bool OpenKey(const std::wstring& key, bool canCreate);
    bool OpenKeyReadOnly(const std::wstring& key);
    void CloseKey();
    bool KeyExists(const std::wstring& key);
    bool DeleteKey(const std::wstring& key);

    bool ValueExists(const std::wstring& name);
    bool DeleteValue(const std::wstring& name);
    // -1 when the value does not exist.
    int GetDataSize(const std::wstring& name);
    // rdUnknown also for a value that does not exist.
    TRegDataType GetDataType(const std::wstring& name);

    // REG_SZ or REG_EXPAND_SZ: the text up to its first zero character; a missing or empty value
    // reads as ""; other types raise.
    std::wstring ReadString(const std::wstring& name);
    // Must be a REG_DWORD of 4 bytes; anything else, or a missing value, raises.
    int ReadInteger(const std::wstring& name);
    bool ReadBool(const std::wstring& name) { return ReadInteger(name) != 0; }
    // REG_BINARY or a type the class does not know (REG_QWORD among them), at most size bytes, copied
    // to the start of buffer; returns the number of bytes. Strings, numbers and larger data raise; a
    // missing value gives 0 and leaves buffer alone.
    int ReadBinaryData(const std::wstring& name, void* buffer, int size);
    // 8 bytes of binary data holding a double.
    double ReadFloat(const std::wstring& name);

    void WriteString(const std::wstring& name, const std::wstring& value);
    void WriteExpandString(const std::wstring& name, const std::wstring& value);
    void WriteInteger(const std::wstring& name, int value);
    void WriteBool(const std::wstring& name, bool value) { WriteInteger(name, value ? 1 : 0); }
    void WriteBinaryData(const std::wstring& name, const void* buffer, int size);
    void WriteFloat(const std::wstring& name, double value);

private:
    struct DataInfo {
        DWORD type = REG_NONE;
        DWORD size = 0;
    };
    bool GetDataInfo(const std::wstring& name, DataInfo& info);
    // The path a key argument names, from the root key.
    std::wstring FullPath(const std::wstring& key) const;
    void PutData(const std::wstring& name, DWORD type, const void* data, DWORD size);
    [[noreturn]] static void ReadFailed(const std::wstring& name);
    [[noreturn]] static void WrongType(const std::wstring& name);

    HKEY m_rootKey = HKEY_CURRENT_USER;
    HKEY m_currentKey = nullptr;
    std::wstring m_currentPath;
};

/*
 * Wraps registry access around one current key below a root key. Opening a key makes it current,
 * and the value methods then work on that key until it is closed or replaced, while key paths are
 * resolved against its path. Reads first query a value's type and size, then fetch the data, and
 * allow for a change between the two calls. Opening, testing and deleting report failure by their
 * result; typed reads and writes raise ERegistryException, though some reads return an empty
 * result for a missing value.
 */
#include "app/winkit/registry.h"

#include "app/winkit/exception.h"

#include <cstring>
#include <vector>

TRegistry::TRegistry(REGSAM access) : Access(access) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY rootKey) {
    // The current key and its path belong to the old root, so they are dropped before the root
    // changes.
    CloseKey();
    m_rootKey = rootKey;
}

// Resolves a key to a path below the root. With "Software\App" current, "Fonts" becomes
// "Software\App\Fonts", "\Fonts" becomes "Fonts", and an empty key means the current key itself.
std::wstring TRegistry::FullPath(const std::wstring& key) const {
    if (!key.empty() && key[0] == L'\\') return key.substr(1);
    if (m_currentKey && !m_currentPath.empty()) return key.empty() ? m_currentPath : m_currentPath + L"\\" + key;
    return key;
}

bool TRegistry::OpenKey(const std::wstring& key, bool canCreate) {
    std::wstring path = FullPath(key);
    HKEY opened = nullptr;
    LONG result = canCreate ? RegCreateKeyExW(m_rootKey, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                              Access, nullptr, &opened, nullptr)
                            : RegOpenKeyExW(m_rootKey, path.c_str(), 0, Access, &opened);
    if (result != ERROR_SUCCESS) return false;
    // The old key is closed only once the new one is open, so a failed call leaves the current key
    // usable. The path was computed earlier because CloseKey clears the one it builds on.
    CloseKey();
    m_currentKey = opened;
    m_currentPath = path;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::wstring& key) {
    REGSAM saved = Access;
    // OpenKey takes its rights from Access, so the field is switched for this one call and then
    // restored.
    Access = KEY_READ;
    bool opened = OpenKey(key, false);
    Access = saved;
    return opened;
}

void TRegistry::CloseKey() {
    if (!m_currentKey) return;
    // Without LazyWrite the changes are forced to disk before the handle goes; with it, the system
    // writes them in its own time.
    if (!LazyWrite) RegFlushKey(m_currentKey);
    RegCloseKey(m_currentKey);
    m_currentKey = nullptr;
    m_currentPath.clear();
}

bool TRegistry::KeyExists(const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(m_rootKey, FullPath(key).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

bool TRegistry::DeleteKey(const std::wstring& key) {
    // RegDeleteKeyW refuses a key that still has subkeys, which gives false here.
    return RegDeleteKeyW(m_rootKey, FullPath(key).c_str()) == ERROR_SUCCESS;
}

bool TRegistry::GetDataInfo(const std::wstring& name, DataInfo& info) {
    if (!m_currentKey) return false;
    // With no data buffer the call reports just the type and the size in bytes.
    return RegQueryValueExW(m_currentKey, name.c_str(), nullptr, &info.type, nullptr, &info.size) == ERROR_SUCCESS;
}

bool TRegistry::ValueExists(const std::wstring& name) {
    DataInfo info;
    return GetDataInfo(name, info);
}

bool TRegistry::DeleteValue(const std::wstring& name) {
    return m_currentKey && RegDeleteValueW(m_currentKey, name.c_str()) == ERROR_SUCCESS;
}

int TRegistry::GetDataSize(const std::wstring& name) {
    DataInfo info;
    // -1 means that there is no such value or no open key; 0 is an existing value without data.
    return GetDataInfo(name, info) ? static_cast<int>(info.size) : -1;
}

namespace {

TRegDataType DataTypeOf(DWORD type) {
    switch (type) {
        case REG_SZ: return rdString;
        case REG_EXPAND_SZ: return rdExpandString;
        case REG_DWORD: return rdInteger;
        case REG_BINARY: return rdBinary;
        // Types such as REG_MULTI_SZ and REG_QWORD end here; ReadBinaryData still accepts them as
        // raw bytes.
        default: return rdUnknown;
    }
}

}  // namespace

TRegDataType TRegistry::GetDataType(const std::wstring& name) {
    DataInfo info;
    return GetDataInfo(name, info) ? DataTypeOf(info.type) : rdUnknown;
}

void TRegistry::ReadFailed(const std::wstring& name) {
    throw ERegistryException(L"Could not read registry value \"" + name + L"\"!");
}

void TRegistry::WrongType(const std::wstring& name) {
    throw ERegistryException(L"Registry value \"" + name + L"\" has the wrong type!");
}

std::wstring TRegistry::ReadString(const std::wstring& name) {
    DataInfo info;
    // A missing value and one without data both read as an empty text; no exception is raised.
    if (!GetDataInfo(name, info) || info.size == 0) return {};
    TRegDataType type = DataTypeOf(info.type);
    if (type != rdString && type != rdExpandString) WrongType(name);
    // Room for a terminating zero the stored text may lack; the value may grow between the two calls.
    for (;;) {
        // 10 stored bytes give room for 5 + 1 characters, and the last one stays zero because size
        // below admits just the 10 bytes.
        std::vector<wchar_t> text(info.size / sizeof(wchar_t) + 1, L'\0');
        DWORD size = info.size;
        LONG result = RegQueryValueExW(m_currentKey, name.c_str(), nullptr, &info.type,
                                       reinterpret_cast<BYTE*>(text.data()), &size);
        if (result == ERROR_MORE_DATA) {
            // The call has put the size now needed into size; the next round allocates that much.
            info.size = size;
            continue;
        }
        if (result != ERROR_SUCCESS) ReadFailed(name);
        // The value may also have been replaced by one of another type since the first query.
        if (DataTypeOf(info.type) != rdString && DataTypeOf(info.type) != rdExpandString) WrongType(name);
        // Built from the pointer, so the text ends at the first zero and stored terminators are
        // left out.
        return std::wstring(text.data());
    }
}

int TRegistry::ReadInteger(const std::wstring& name) {
    DataInfo info;
    // Unlike ReadString, a missing value raises here, since no integer could stand for absence.
    if (!GetDataInfo(name, info)) ReadFailed(name);
    if (info.type != REG_DWORD || info.size != sizeof(DWORD)) WrongType(name);
    DWORD value = 0, size = sizeof(value), type = 0;
    if (RegQueryValueExW(m_currentKey, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(DWORD)) {
        ReadFailed(name);
    }
    return static_cast<int>(value);
}

int TRegistry::ReadBinaryData(const std::wstring& name, void* buffer, int size) {
    DataInfo info;
    if (!GetDataInfo(name, info)) return 0;
    TRegDataType type = DataTypeOf(info.type);
    // An 8-byte buffer accepts a 4-byte value and returns 4; a 12-byte value is refused before
    // anything is copied.
    if ((type != rdBinary && type != rdUnknown) || size < 0 || info.size > static_cast<DWORD>(size)) WrongType(name);
    // Read into a buffer of the value's own size so that the caller's bytes past it stay untouched.
    std::vector<BYTE> data(info.size);
    DWORD read = info.size;
    if (RegQueryValueExW(m_currentKey, name.c_str(), nullptr, &info.type, data.data(), &read) != ERROR_SUCCESS ||
        read > static_cast<DWORD>(size)) {
        ReadFailed(name);
    }
    if (read) std::memcpy(buffer, data.data(), read);
    return static_cast<int>(read);
}

double TRegistry::ReadFloat(const std::wstring& name) {
    double value = 0;
    // The value is the raw 8 bytes of a double. A missing value reads as 0 bytes and so also
    // raises the wrong-type error.
    if (ReadBinaryData(name, &value, sizeof(value)) != sizeof(value)) WrongType(name);
    return value;
}

void TRegistry::PutData(const std::wstring& name, DWORD type, const void* data, DWORD size) {
    // Writing needs an open key; without one this raises the same exception as a refused write.
    if (!m_currentKey ||
        RegSetValueExW(m_currentKey, name.c_str(), 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS) {
        throw ERegistryException(L"Could not write registry value \"" + name + L"\"!");
    }
}

void TRegistry::WriteString(const std::wstring& name, const std::wstring& value) {
    // The size counts bytes and includes the terminating zero: "abc" is stored as (3 + 1) * 2 = 8
    // bytes.
    PutData(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void TRegistry::WriteExpandString(const std::wstring& name, const std::wstring& value) {
    PutData(name, REG_EXPAND_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void TRegistry::WriteInteger(const std::wstring& name, int value) {
    // Negative numbers keep their bit pattern: -1 is stored as 0xFFFFFFFF, and ReadInteger casts
    // it back to -1.
    DWORD data = static_cast<DWORD>(value);
    PutData(name, REG_DWORD, &data, sizeof(data));
}

void TRegistry::WriteBinaryData(const std::wstring& name, const void* buffer, int size) {
    // A negative size writes an empty value; cast directly, it would become a huge length.
    PutData(name, REG_BINARY, buffer, static_cast<DWORD>(size < 0 ? 0 : size));
}

void TRegistry::WriteFloat(const std::wstring& name, double value) {
    WriteBinaryData(name, &value, sizeof(value));
}

// The registry class against a scratch key of this process under HKEY_CURRENT_USER.
#include "app/winkit/exception.h"
#include "app/winkit/registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Runs the registry class against real keys and checks it from both sides. SetUp creates a scratch
// key and keeps a raw handle to it; the Put helpers write through that handle, so a test can store
// types and sizes of its own choosing before TRegistry reads them. Each test then opens the same
// key through its own TRegistry. TearDown removes the whole tree, including subkeys a test has
// left.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's keys.
        m_path = L"Software\\TwinloomTests\\winkit-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                                  nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // The handle is closed first, as a key with open handles is not fully removed until the
        // last one closes.
        RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    }
    void Put(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetValueExW(m_key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    }
    // Without withZero the stored size leaves out the terminator: "abc" takes 6 bytes instead of
    // 8.
    void PutText(const wchar_t* name, DWORD type, const std::wstring& text, bool withZero = true) {
        Put(name, type, text.c_str(), static_cast<DWORD>((text.size() + (withZero ? 1 : 0)) * sizeof(wchar_t)));
    }
    // The leading backslash makes the path absolute, and false means that a missing key is not
    // created.
    bool Open(TRegistry& registry) { return registry.OpenKey(L"\\" + m_path, false); }

    std::wstring m_path;
    HKEY m_key = nullptr;
};

TEST_F(RegistryTest, LeadingBackslashOpensFromTheRootAndOtherPathsFromTheOpenKey) {
    TRegistry registry;
    ASSERT_TRUE(Open(registry));
    EXPECT_EQ(registry.CurrentPath(), m_path);
    ASSERT_TRUE(registry.OpenKey(L"child", true));
    EXPECT_EQ(registry.CurrentPath(), m_path + L"\\child");
    registry.WriteInteger(L"Depth", 2);
    // The child is open at this point; without the leading backslash this path would be looked up
    // beneath it.
    ASSERT_TRUE(registry.OpenKey(L"\\" + m_path + L"\\child", false));
    EXPECT_EQ(registry.ReadInteger(L"Depth"), 2);
    EXPECT_FALSE(registry.OpenKey(L"missing", false));
    // A failed open leaves the open key as it was.
    EXPECT_EQ(registry.CurrentPath(), m_path + L"\\child");
    registry.CloseKey();
    EXPECT_TRUE(registry.CurrentPath().empty());
    EXPECT_TRUE(registry.KeyExists(L"\\" + m_path + L"\\child"));
    EXPECT_TRUE(registry.DeleteKey(L"\\" + m_path + L"\\child"));
    EXPECT_FALSE(registry.KeyExists(L"\\" + m_path + L"\\child"));
}

TEST_F(RegistryTest, ReadOnlyOpenNeverCreates) {
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKeyReadOnly(L"\\" + m_path + L"\\absent"));
    EXPECT_FALSE(registry.KeyExists(L"\\" + m_path + L"\\absent"));
    ASSERT_TRUE(registry.OpenKeyReadOnly(L"\\" + m_path));
    // The key exists and is open, so the error comes from the read-only access.
    EXPECT_THROW(registry.WriteInteger(L"x", 1), ERegistryException);
}

TEST_F(RegistryTest, ReadStringTakesTextTypesUpToTheirFirstZero) {
    PutText(L"plain", REG_SZ, L"left camera");
    PutText(L"expand", REG_EXPAND_SZ, L"%TEMP%\\x");
    // Six characters: a, b, the inner zero, c, d and the literal's own terminator. Reading stops
    // at the inner zero and gives "ab".
    Put(L"embedded", REG_SZ, L"ab\0cd", 6 * sizeof(wchar_t));
    PutText(L"unterminated", REG_SZ, L"abc", false);
    Put(L"empty", REG_SZ, nullptr, 0);
    DWORD number = 7;
    Put(L"number", REG_DWORD, &number, 4);
    Put(L"binary", REG_BINARY, "ab", 2);
    TRegistry registry;
    ASSERT_TRUE(Open(registry));
    EXPECT_EQ(registry.ReadString(L"plain"), L"left camera");
    // The variable comes back as written; ReadString does not expand it.
    EXPECT_EQ(registry.ReadString(L"expand"), L"%TEMP%\\x");
    EXPECT_EQ(registry.ReadString(L"embedded"), L"ab");
    EXPECT_EQ(registry.ReadString(L"unterminated"), L"abc");
    EXPECT_EQ(registry.ReadString(L"empty"), L"");
    // A missing value reads as empty text, just like an empty one; only a value of the wrong type
    // raises.
    EXPECT_EQ(registry.ReadString(L"missing"), L"");
    EXPECT_THROW(registry.ReadString(L"number"), ERegistryException);
    EXPECT_THROW(registry.ReadString(L"binary"), ERegistryException);
}

TEST_F(RegistryTest, ReadIntegerWantsADwordOfFourBytes) {
    DWORD number = 0xFFFFFFFF;
    Put(L"number", REG_DWORD, &number, 4);
    uint64_t wide = 5;
    Put(L"qword", REG_QWORD, &wide, 8);
    // Has the right type but eight bytes, so the size check alone must refuse it.
    Put(L"long", REG_DWORD, &wide, 8);
    PutText(L"text", REG_SZ, L"5");
    TRegistry registry;
    ASSERT_TRUE(Open(registry));
    // The stored bits are read as a signed number: 0xFFFFFFFF is -1.
    EXPECT_EQ(registry.ReadInteger(L"number"), -1);
    // Unlike ReadString, a missing value raises here, since no integer could stand for "not
    // there".
    for (const wchar_t* name : {L"missing", L"qword", L"long", L"text"}) {
        EXPECT_THROW(registry.ReadInteger(name), ERegistryException) << "value " << NarrowText(name);
    }
    try {
        registry.ReadInteger(L"text");
    } catch (const ERegistryException& e) {
        EXPECT_NE(e.Message().find(L"\"text\""), std::wstring::npos) << "the error names the value";
    }
}

TEST_F(RegistryTest, ReadBinaryDataTakesBinaryAndUnknownTypesThatFit) {
    uint64_t wide = 0x1122334455667788ull;
    Put(L"qword", REG_QWORD, &wide, 8);
    Put(L"binary4", REG_BINARY, "\x01\x02\x03\x04", 4);
    Put(L"binary9", REG_BINARY, "123456789", 9);
    DWORD number = 1;
    Put(L"number", REG_DWORD, &number, 4);
    PutText(L"text", REG_SZ, L"x");
    TRegistry registry;
    ASSERT_TRUE(Open(registry));
    uint64_t field = 0;
    EXPECT_EQ(registry.ReadBinaryData(L"qword", &field, 8), 8);
    EXPECT_EQ(field, wide);
    // Four bytes replace the low half only.
    field = 0xAAAAAAAABBBBBBBBull;
    EXPECT_EQ(registry.ReadBinaryData(L"binary4", &field, 8), 4);
    // The bytes 01 02 03 04 are stored lowest first, giving 0x04030201; the upper half keeps its
    // 0xAAAAAAAA.
    EXPECT_EQ(field, 0xAAAAAAAA04030201ull);
    // A missing value reports zero bytes and leaves the buffer alone, so a caller's preset default
    // survives.
    EXPECT_EQ(registry.ReadBinaryData(L"missing", &field, 8), 0);
    EXPECT_EQ(field, 0xAAAAAAAA04030201ull);
    for (const wchar_t* name : {L"binary9", L"number", L"text"}) {
        EXPECT_THROW(registry.ReadBinaryData(name, &field, 8), ERegistryException) << "value " << NarrowText(name);
    }
    // None of the three refused reads wrote to the buffer, not even the nine-byte value, whose
    // first eight bytes would have fitted.
    EXPECT_EQ(field, 0xAAAAAAAA04030201ull);
}

TEST_F(RegistryTest, WritesReadBackWithTheirTypes) {
    TRegistry registry;
    ASSERT_TRUE(Open(registry));
    registry.WriteString(L"s", L"Virtual Camera A");
    registry.WriteInteger(L"i", -5);
    registry.WriteBool(L"b", true);
    registry.WriteFloat(L"f", 0.75);
    registry.WriteBinaryData(L"r", "\x09\x08", 2);
    EXPECT_EQ(registry.GetDataType(L"s"), rdString);
    // The size is in bytes and counts the terminator: 16 characters and a zero, two bytes each,
    // make 34.
    EXPECT_EQ(registry.GetDataSize(L"s"), 17 * 2);
    EXPECT_EQ(registry.GetDataType(L"i"), rdInteger);
    // The registry has no floating-point type, so the double is stored as its raw bytes.
    EXPECT_EQ(registry.GetDataType(L"f"), rdBinary);
    // -1 sets a missing value apart from an empty one, whose size is 0.
    EXPECT_EQ(registry.GetDataSize(L"missing"), -1);
    EXPECT_EQ(registry.ReadString(L"s"), L"Virtual Camera A");
    EXPECT_EQ(registry.ReadInteger(L"i"), -5);
    EXPECT_TRUE(registry.ReadBool(L"b"));
    EXPECT_EQ(registry.ReadFloat(L"f"), 0.75);
    // The value is binary, as a float is, but its two bytes are too few for a double.
    EXPECT_THROW(registry.ReadFloat(L"r"), ERegistryException);
    EXPECT_TRUE(registry.ValueExists(L"s"));
    EXPECT_TRUE(registry.DeleteValue(L"s"));
    EXPECT_FALSE(registry.ValueExists(L"s"));
    // Deleting a value that is already gone is reported by the result, not by an exception.
    EXPECT_FALSE(registry.DeleteValue(L"s"));
}

TEST_F(RegistryTest, WithoutAnOpenKeyReadsFindNothingAndWritesRaise) {
    TRegistry registry;
    EXPECT_FALSE(registry.ValueExists(L"x"));
    EXPECT_EQ(registry.ReadString(L"x"), L"");
    // ReadInteger raises here just as it does for a value missing from an open key.
    EXPECT_THROW(registry.ReadInteger(L"x"), ERegistryException);
    EXPECT_THROW(registry.WriteString(L"x", L"y"), ERegistryException);
}

}  // namespace

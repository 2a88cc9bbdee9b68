// Pointer and string lists, class identifiers as text, the exception classes' messages.
#include "app/winkit/com_cast.h"
#include "app/winkit/exception.h"
#include "app/winkit/guid_text.h"
#include "app/winkit/lists.h"

#include <gtest/gtest.h>

namespace {

// Checks the two list classes, the conversion between GUIDs and text, and the exception classes,
// with values each test builds for itself. The pointer lists hold addresses of local variables, so
// lookups compare addresses and the variables must outlive the list's use. A search that finds
// nothing answers -1, while an index outside the list raises EListError. Failed conversions and
// COM calls likewise surface as typed exceptions.
TEST(PointerList, KeepsOrderAndRefusesIndexesOutside) {
    int a = 1, b = 2, c = 3;
    TList<int> list;
    EXPECT_EQ(list.Add(&b), 0);
    list.Insert(0, &a);
    list.Add(&c);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], &a);
    EXPECT_EQ(list.Last(), &c);
    EXPECT_EQ(list.IndexOf(&c), 2);
    EXPECT_EQ(list.Remove(&b), 1);
    EXPECT_EQ(list.Remove(&b), -1);
    EXPECT_EQ(list.IndexOf(&b), -1);
    for (int index : {-1, 2}) EXPECT_THROW(list.Items(index), EListError) << index;
    EXPECT_THROW(list.Insert(3, &a), EListError);
    EXPECT_THROW(list.Delete(2), EListError);
    list.Clear();
    EXPECT_THROW(list.First(), EListError);
}

TEST(PointerList, SortsByTheCompareFunction) {
    int values[] = {5, -1, 3, 3, 0};
    TList<int> list;
    // Taken by reference, so the list gets the addresses of the array's elements and not of a loop
    // copy.
    for (int& v : values) list.Add(&v);
    // A negative result puts x first: -1 - 5 = -6 places -1 before 5. Subtracting works for values
    // this small; far-apart ints could overflow.
    list.Sort([](int* x, int* y) { return *x - *y; });
    std::vector<int> sorted;
    for (int* p : list) sorted.push_back(*p);
    EXPECT_EQ(sorted, (std::vector<int>{-1, 0, 3, 3, 5}));
}

TEST(StringList, AddInsertDeleteAndText) {
    TStringList list;
    list.Add(L".avi");
    list.Insert(0, L".mpg");
    list.Add(L".AVI");
    // The search is case-sensitive: .avi and .AVI are separate entries at 1 and 2.
    EXPECT_EQ(list.IndexOf(L".avi"), 1);
    EXPECT_EQ(list.IndexOf(L".AVI"), 2);
    EXPECT_EQ(list.IndexOf(L".mov"), -1);
    list.Delete(2);
    // Every line ends with a line break, the last one included.
    EXPECT_EQ(list.Text(), L".mpg\r\n.avi\r\n");
    EXPECT_THROW(list.Strings(2), EListError);
    try {
        list.Delete(7);
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), L"List index out of bounds (7)");
    }
}

TEST(GuidText, RoundTripsInUpperCaseAndRefusesOtherForms) {
    const GUID guid = {0x308E734A, 0x963F, 0x41F1, {0x80, 0xBB, 0x7E, 0x8D, 0xA8, 0x57, 0x4C, 0xDC}};
    EXPECT_EQ(GUIDToString(guid), L"{308E734A-963F-41F1-80BB-7E8DA8574CDC}");
    EXPECT_TRUE(IsEqualGUID(StringToGUID(L"{308e734a-963f-41f1-80bb-7e8da8574cdc}"), guid));
    // In turn: empty, no braces, a G that is no hex digit, a plus for a dash, a character after
    // the closing brace, and a valid GUID inside longer text.
    for (const wchar_t* bad : {L"", L"308E734A-963F-41F1-80BB-7E8DA8574CDC", L"{308E734A-963F-41F1-80BB-7E8DA8574CDG}",
                               L"{308E734A+963F-41F1-80BB-7E8DA8574CDC}", L"{308E734A-963F-41F1-80BB-7E8DA8574CDC}x",
                               L"@device:sw:{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\x"}) {
        EXPECT_THROW(StringToGUID(bad), EConvertError) << NarrowText(bad);
    }
}

TEST(Exceptions, CarryTheirMessages) {
    EXPECT_EQ(Exception(L"Could not set format!").Message(), L"Could not set format!");
    // what() gives UTF-8, two bytes each for the two non-ASCII letters. The literal is split
    // before the e, which would otherwise be read as another digit of the \x9f escape.
    EXPECT_STREQ(Exception(L"Gr\u00fc\u00dfe").what(), "Gr\xc3\xbc\xc3\x9f" "e");
    EXPECT_EQ(EIntfCastError().Message(), L"Interface not supported");
    EOleSysError error(E_NOINTERFACE);
    EXPECT_EQ(error.ErrorCode(), E_NOINTERFACE);
    EXPECT_FALSE(error.Message().empty());
    // S_FALSE is a success code, so OleCheck returns it unchanged; only failure codes raise.
    EXPECT_EQ(OleCheck(S_FALSE), S_FALSE);
    EXPECT_THROW(OleCheck(E_FAIL), EOleSysError);
    // A null pointer makes the cast raise, whereas Supports just answers false.
    EXPECT_THROW(InterfaceCast<IMoniker>(static_cast<IUnknown*>(nullptr)), EIntfCastError);
    EXPECT_FALSE(Supports<IMoniker>(nullptr));
}

}  // namespace

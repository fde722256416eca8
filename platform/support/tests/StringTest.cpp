// BString: construction, NULL arguments, bounds, find and replace tables,
// case, escaping and the raw buffer.

#include <String.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Checks the string class through direct calls and through two tables, one for edits and one for
// searches and comparisons. Positions and lengths count bytes, and a null C string acts as an
// empty one when building or editing, but is an error in a search. An edit changes the string in
// place and many return it, so calls can be chained. The last test covers the raw buffer, where a
// lock must be paired with an unlock that settles the length again.
TEST(StringTest, ConstructionAndNulls) {
    // A typed pointer, so that calls below resolve to the const char* overloads.
    const char* null = nullptr;
    BString empty(null);
    EXPECT_STREQ(empty.String(), "");
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_STREQ(BString("abcdef", 3).String(), "abc");
    // The length is an upper limit: copying stops at the terminator, so 10 gives "ab". A negative
    // length gives an empty string.
    EXPECT_STREQ(BString("ab", 10).String(), "ab");
    EXPECT_STREQ(BString("abc", -1).String(), "");

    BString text("text");
    text.Append(null).Prepend(null).Insert(null, 2);
    text << null;
    text += null;
    EXPECT_STREQ(text.String(), "text");
    EXPECT_EQ(text.FindFirst(null), B_BAD_VALUE);
    // A null argument compares like an empty string, which sorts before "text".
    EXPECT_EQ(text.Compare(null), 1);
    EXPECT_TRUE(BString() == null);
    // Only the middle call has an effect: a null replacement deletes the match, so the first "t"
    // goes and "text" becomes "ext". A null pattern or set matches nothing.
    text.ReplaceAll(null, "x").ReplaceFirst("t", null).RemoveSet(null);
    EXPECT_STREQ(text.String(), "ext");

    BString moved(std::move(text));
    EXPECT_STREQ(moved.String(), "ext");
    // The moved-from string is relied on to be empty and usable, which this class has to guarantee
    // itself.
    EXPECT_STREQ(text.String(), "");
    BString adopted;
    // Adopt takes the contents over and leaves the source empty, like a move.
    adopted.Adopt(moved);
    EXPECT_STREQ(adopted.String(), "ext");
    EXPECT_EQ(moved.Length(), 0);
}

TEST(StringTest, LengthsAndBytes) {
    BString text("h\xC3\xA9llo"); // "héllo"
    // The accented letter takes two bytes in UTF-8, so there are 6 bytes but 5 characters.
    EXPECT_EQ(text.Length(), 6);
    EXPECT_EQ(text.CountChars(), 5);
    EXPECT_EQ(text.ByteAt(0), 'h');
    EXPECT_EQ(text[5], 'o');
    // Reading at the length gives the terminator, and ByteAt answers zero for a negative index
    // too.
    EXPECT_EQ(text[6], '\0');
    EXPECT_EQ(text.ByteAt(-1), '\0');
}

struct EditCase {
    const char* name;
    const char* start;
    // Edits the string in place; a captureless lambda converts to this pointer.
    void (*edit)(BString& text);
    const char* expected;
};

class StringEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(StringEditTest, Edits) {
    BString text(GetParam().start);
    GetParam().edit(text);
    EXPECT_STREQ(text.String(), GetParam().expected);
    // The stored length is checked apart from the text, since an edit could leave correct bytes
    // with a wrong length.
    EXPECT_EQ(text.Length(), static_cast<int32>(std::strlen(GetParam().expected)));
}

// Replacing goes on after the inserted text, so "a" to "aa" turns "aaa" into six letters and does
// not loop, and "aa" is matched twice in "aaaa", without overlap. Insert("xbcx", 1, 2, 1) takes 2
// bytes from offset 1 and puts them at 1. Positions and counts past the end are cut to fit.
// Replace("x", "y", 2, 0) stops after two matches. Case changes touch ASCII letters only, so the
// two-byte letter in toLower stays. When unescaping, a doubled escape gives one and a lone one at
// the end is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, StringEditTest,
    ::testing::Values(
        EditCase{"appendCount", "ab", [](BString& s) { s.Append("cdef", 2); }, "abcd"},
        EditCase{"appendChars", "ab", [](BString& s) { s.Append('-', 3); }, "ab---"},
        EditCase{"prependCount", "cd", [](BString& s) { s.Prepend("abxx", 2); }, "abcd"},
        EditCase{"insertMiddle", "ad", [](BString& s) { s.Insert("bc", 1); }, "abcd"},
        EditCase{"insertPastEnd", "ab", [](BString& s) { s.Insert("cd", 99); }, "abcd"},
        EditCase{"insertPart", "ad", [](BString& s) { s.Insert("xbcx", 1, 2, 1); }, "abcd"},
        EditCase{"insertSelf", "ab", [](BString& s) { s.Insert(s, 1); }, "aabb"},
        EditCase{"truncate", "abcdef", [](BString& s) { s.Truncate(3); }, "abc"},
        EditCase{"truncateLonger", "abc", [](BString& s) { s.Truncate(10); }, "abc"},
        EditCase{"removeRange", "abcdef", [](BString& s) { s.Remove(1, 2); }, "adef"},
        EditCase{"removePastEnd", "abcdef", [](BString& s) { s.Remove(4, 100); }, "abcd"},
        EditCase{"removeOutside", "abc", [](BString& s) { s.Remove(5, 1); }, "abc"},
        EditCase{"removeFirst", "a-b-c", [](BString& s) { s.RemoveFirst("-"); }, "ab-c"},
        EditCase{"removeLast", "a-b-c", [](BString& s) { s.RemoveLast("-"); }, "a-bc"},
        EditCase{"removeAll", "a-b-c", [](BString& s) { s.RemoveAll("-"); }, "abc"},
        EditCase{"removeSet", "a,b;c", [](BString& s) { s.RemoveSet(",;"); }, "abc"},
        EditCase{"replaceFirstChar", "aXbXc", [](BString& s) { s.ReplaceFirst('X', '_'); },
                 "a_bXc"},
        EditCase{"replaceLastChar", "aXbXc", [](BString& s) { s.ReplaceLast('X', '_'); },
                 "aXb_c"},
        EditCase{"replaceAllCharFrom", "XaXbX", [](BString& s) { s.ReplaceAll('X', '_', 1); },
                 "Xa_b_"},
        EditCase{"replaceFirst", "one two one", [](BString& s) { s.ReplaceFirst("one", "1"); },
                 "1 two one"},
        EditCase{"replaceLast", "one two one", [](BString& s) { s.ReplaceLast("one", "1"); },
                 "one two 1"},
        EditCase{"replaceAllGrowing", "aaa", [](BString& s) { s.ReplaceAll("a", "aa"); },
                 "aaaaaa"},
        EditCase{"replaceAllNoOverlap", "aaaa", [](BString& s) { s.ReplaceAll("aa", "b"); },
                 "bb"},
        EditCase{"replaceAllFrom", "a.a.a", [](BString& s) { s.ReplaceAll("a", "b", 1); },
                 "a.b.b"},
        EditCase{"replaceCounted", "xxxx", [](BString& s) { s.Replace("x", "y", 2, 0); }, "yyxx"},
        EditCase{"replaceEmptyPattern", "abc", [](BString& s) { s.ReplaceAll("", "x"); }, "abc"},
        EditCase{"iReplaceAll", "Ab aB ab", [](BString& s) { s.IReplaceAll("ab", "x"); },
                 "x x x"},
        EditCase{"iReplaceFirst", "xAB ab", [](BString& s) { s.IReplaceFirst("ab", "-"); },
                 "x- ab"},
        EditCase{"iReplaceLastChar", "aAbA", [](BString& s) { s.IReplaceLast('a', '_'); },
                 "aAb_"},
        EditCase{"replaceSetChar", "a/b\\c", [](BString& s) { s.ReplaceSet("/\\", '_'); },
                 "a_b_c"},
        EditCase{"replaceSetString", "a/b", [](BString& s) { s.ReplaceSet("/", "::"); },
                 "a::b"},
        EditCase{"toLower", "MiXeD \xC3\x89", [](BString& s) { s.ToLower(); },
                 "mixed \xC3\x89"},
        EditCase{"toUpper", "MiXeD", [](BString& s) { s.ToUpper(); }, "MIXED"},
        EditCase{"capitalize", "hELLO wORLD", [](BString& s) { s.Capitalize(); },
                 "Hello world"},
        EditCase{"capitalizeEachWord", "hELLO wORLD-again", [](BString& s) {
                     // A hyphen starts a new word just as a space does, so "again" gets a capital
                     // too.
                     s.CapitalizeEachWord();
                 }, "Hello World-Again"},
        EditCase{"escape", "a\"b'c", [](BString& s) { s.CharacterEscape("\"'", '\\'); },
                 "a\\\"b\\'c"},
        EditCase{"deescape", "a\\\"b\\\\c\\", [](BString& s) { s.CharacterDeescape('\\'); },
                 "a\"b\\c"},
        EditCase{"streamNumbers", "n=",
                 [](BString& s) { s << int32(-5) << ' ' << uint32(7) << ' ' << int64(1) << ' '
                                    << 1.5f << ' ' << true; },
                 "n=-5 7 1 1.50 true"},
        EditCase{"setToChars", "old", [](BString& s) { s.SetTo('z', 3); }, "zzz"},
        EditCase{"setToLength", "old", [](BString& s) { s.SetTo("abcdef", 2); }, "ab"},
        EditCase{"format", "", [](BString& s) { s.SetToFormat("%d-%s", 4, "x"); }, "4-x"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

struct FindCase {
    const char* name;
    const char* text;
    // Returns int32 so that offsets, error codes, comparison signs and yes-or-no answers can share
    // one table.
    int32 (*find)(const BString& text);
    int32 expected;
};

class StringFindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(StringFindTest, Finds) {
    EXPECT_EQ(GetParam().find(BString(GetParam().text)), GetParam().expected);
}

// Offsets returned count from the start of the string even when the search begins later: "bc" from
// 2 in "abcabc" is 4. In a backward search the offset is a limit that the match must lie before,
// so FindLast("bc", 4) skips the match at 4 and answers 1, and FindLast('a', 3) answers 0. No
// match, or a start past the end, is B_ERROR, while a negative offset is B_BAD_VALUE. Comparing
// "abc" with "abd" over 2 bytes gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, StringFindTest,
    ::testing::Values(
        FindCase{"first", "abcabc", [](const BString& s) { return s.FindFirst("bc"); }, 1},
        FindCase{"firstFrom", "abcabc", [](const BString& s) { return s.FindFirst("bc", 2); }, 4},
        FindCase{"firstFromPastEnd", "abc", [](const BString& s) { return s.FindFirst("a", 9); },
                 B_ERROR},
        FindCase{"firstMissing", "abc", [](const BString& s) { return s.FindFirst("x"); }, B_ERROR},
        FindCase{"firstChar", "abcabc", [](const BString& s) { return s.FindFirst('c', 3); }, 5},
        FindCase{"last", "abcabc", [](const BString& s) { return s.FindLast("bc"); }, 4},
        FindCase{"lastBefore", "abcabc", [](const BString& s) { return s.FindLast("bc", 4); }, 1},
        FindCase{"lastChar", "abcabc", [](const BString& s) { return s.FindLast('a'); }, 3},
        FindCase{"lastCharBefore", "abcabc", [](const BString& s) { return s.FindLast('a', 3); },
                 0},
        FindCase{"iFirst", "xABc", [](const BString& s) { return s.IFindFirst("ab"); }, 1},
        FindCase{"iLast", "abAB", [](const BString& s) { return s.IFindLast("ab"); }, 2},
        FindCase{"negativeOffset", "abc", [](const BString& s) { return s.FindFirst("a", -1); },
                 B_BAD_VALUE},
        FindCase{"compare", "abc", [](const BString& s) { return int32(s.Compare("abd")); }, -1},
        FindCase{"compareCount", "abc", [](const BString& s) { return int32(s.Compare("abd", 2)); },
                 0},
        FindCase{"iCompare", "ABC", [](const BString& s) { return int32(s.ICompare("abc")); }, 0},
        FindCase{"iCompareOrder", "a", [](const BString& s) { return int32(s.ICompare("B")); }, -1},
        FindCase{"startsWith", "prefix",
                 [](const BString& s) { return int32(s.StartsWith("pre")); }, 1},
        FindCase{"endsWith", "suffix", [](const BString& s) { return int32(s.EndsWith("fix")); },
                 1},
        FindCase{"endsWithLonger", "fix",
                 [](const BString& s) { return int32(s.EndsWith("suffix")); }, 0}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST(StringTest, ComparisonOperatorsAndSorting) {
    const BString a("apple");
    const BString b("banana");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    // C strings work on either side of the operators; on the left this needs free functions.
    EXPECT_TRUE(a <= "apple");
    EXPECT_TRUE("apple" == a);
    EXPECT_TRUE("banana" > a);
    EXPECT_TRUE(a != b);
    EXPECT_LT(Compare(a, b), 0);
    EXPECT_EQ(ICompare(BString("ABC"), BString("abc")), 0);
    // The pointer form takes the addresses of strings and accepts null, which sorts before any
    // string here.
    EXPECT_LT(Compare(&a, &b), 0);
    EXPECT_GT(Compare(&a, nullptr), 0);
}

TEST(StringTest, CopyMoveAndBuffer) {
    BString text("hello world");
    BString part;
    // Only 5 bytes follow offset 6, so the count of 100 is cut to those.
    text.CopyInto(part, 6, 100);
    EXPECT_STREQ(part.String(), "world");
    char raw[8] = "#######";
    text.CopyInto(raw, 0, 5);
    // Copying to a raw array writes exactly the 5 bytes and adds no terminator, so the old "##"
    // and its zero remain. The caller has to terminate the text itself.
    EXPECT_STREQ(raw, "hello##");
    // A null destination is ignored; the cast picks the raw-array overload.
    text.CopyInto(static_cast<char*>(nullptr), 0, 5);

    BString moved;
    // Unlike CopyInto, this also cuts the range out of the source, leaving "world".
    text.MoveInto(moved, 0, 6);
    EXPECT_STREQ(moved.String(), "hello ");
    EXPECT_STREQ(text.String(), "world");

    char* buffer = text.LockBuffer(32);
    ASSERT_NE(buffer, nullptr);
    // LockBuffer(32) gives room for 32 characters plus the terminator, hence the size of 33.
    std::snprintf(buffer, 33, "%s-%d", "filled", 12);
    // Called without a length, UnlockBuffer finds it from the terminator, so the buffer must be
    // terminated by then: "filled-12" gives 9.
    text.UnlockBuffer();
    EXPECT_STREQ(text.String(), "filled-12");
    EXPECT_EQ(text.Length(), 9);
    buffer = text.LockBuffer(4);
    // An explicit length is taken as given and cuts the text to "fil". The earlier contents were
    // still in the buffer, although only 4 characters were asked for.
    text.UnlockBuffer(3);
    EXPECT_STREQ(text.String(), "fil");
    // A negative size is refused with null, and so there is no buffer to unlock.
    EXPECT_EQ(text.LockBuffer(-1), nullptr);
}

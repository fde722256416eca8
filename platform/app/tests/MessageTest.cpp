// Fields, errors and the flat form of BMessage.

#include <Message.h>

#include <DataIO.h>
#include <Looper.h>
#include <Messenger.h>
#include <String.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// One row per value type: how to add, find and replace a value of it, with
// two distinct values.
struct TypeRow {
    // The label doubles as the suffix of the generated test name and as the field name in
    // RoundTripOfEveryType, so it must be unique among the rows and made only of characters
    // googletest accepts in a name.
    const char* label;
    type_code type;
    std::function<status_t(BMessage&, const char*, int)> add; // int selects value 0 or 1
    // False covers both a failed lookup and a value that differs, so a test that needs to know
    // which error came back has to call the message itself.
    std::function<bool(const BMessage&, const char*, int32, int)> findEquals;
    std::function<status_t(BMessage&, const char*, int32, int)> replace;
};

// Builds a row for a type whose values can be passed by value and compared with ==. The member
// pointers spell out full signatures, so naming T at the call picks the matching overload out of
// each set of Add, Find and Replace methods.
template <typename T>
TypeRow scalar_row(const char* label, type_code type, T a, T b,
                   status_t (BMessage::*add)(const char*, T),
                   status_t (BMessage::*find)(const char*, int32, T*) const,
                   status_t (BMessage::*replace)(const char*, int32, T)) {
    // The lambdas capture by copy because they outlive this call: a, b and the member pointers are
    // parameters that are gone once the row is returned.
    return TypeRow{label, type,
                   [=](BMessage& m, const char* n, int v) { return (m.*add)(n, v == 0 ? a : b); },
                   [=](const BMessage& m, const char* n, int32 i, int v) {
                       T found{};
                       return (m.*find)(n, i, &found) == B_OK && found == (v == 0 ? a : b);
                   },
                   [=](BMessage& m, const char* n, int32 i, int v) {
                       return (m.*replace)(n, i, v == 0 ? a : b);
                   }};
}

// Builds the whole table anew on each call. The parameterised suite and RoundTripOfEveryType both
// use it, so a type added here is covered in both places.
std::vector<TypeRow> type_rows() {
    std::vector<TypeRow> rows = {
        scalar_row<bool>("Bool", B_BOOL_TYPE, true, false, &BMessage::AddBool, &BMessage::FindBool,
                         &BMessage::ReplaceBool),
        scalar_row<int8>("Int8", B_INT8_TYPE, -5, 7, &BMessage::AddInt8, &BMessage::FindInt8,
                         &BMessage::ReplaceInt8),
        scalar_row<uint8>("UInt8", B_UINT8_TYPE, 200, 3, &BMessage::AddUInt8, &BMessage::FindUInt8,
                          &BMessage::ReplaceUInt8),
        scalar_row<int16>("Int16", B_INT16_TYPE, -300, 301, &BMessage::AddInt16,
                          &BMessage::FindInt16, &BMessage::ReplaceInt16),
        scalar_row<uint16>("UInt16", B_UINT16_TYPE, 60000, 1, &BMessage::AddUInt16,
                           &BMessage::FindUInt16, &BMessage::ReplaceUInt16),
        scalar_row<int32>("Int32", B_INT32_TYPE, -70000, 70001, &BMessage::AddInt32,
                          &BMessage::FindInt32, &BMessage::ReplaceInt32),
        scalar_row<uint32>("UInt32", B_UINT32_TYPE, 4000000000u, 2, &BMessage::AddUInt32,
                           &BMessage::FindUInt32, &BMessage::ReplaceUInt32),
        scalar_row<int64>("Int64", B_INT64_TYPE, -(int64(1) << 40), 9, &BMessage::AddInt64,
                          &BMessage::FindInt64, &BMessage::ReplaceInt64),
        scalar_row<uint64>("UInt64", B_UINT64_TYPE, uint64(1) << 63, 4, &BMessage::AddUInt64,
                           &BMessage::FindUInt64, &BMessage::ReplaceUInt64),
        scalar_row<float>("Float", B_FLOAT_TYPE, 1.5f, -2.25f, &BMessage::AddFloat,
                          &BMessage::FindFloat, &BMessage::ReplaceFloat),
        scalar_row<double>("Double", B_DOUBLE_TYPE, 1e300, -0.5, &BMessage::AddDouble,
                           &BMessage::FindDouble, &BMessage::ReplaceDouble),
        scalar_row<BPoint>("Point", B_POINT_TYPE, BPoint(1, 2), BPoint(-3, 4), &BMessage::AddPoint,
                           &BMessage::FindPoint, &BMessage::ReplacePoint),
        scalar_row<BRect>("Rect", B_RECT_TYPE, BRect(1, 2, 3, 4), BRect(0, 0, 10, 20),
                          &BMessage::AddRect, &BMessage::FindRect, &BMessage::ReplaceRect),
    };
    // Only the addresses matter; the numbers are not read. Being static keeps the addresses the
    // same from one call of type_rows to the next and lets the lambdas use them without a capture.
    static int first = 1;
    static int second = 2;
    rows.push_back(TypeRow{"Pointer", B_POINTER_TYPE,
                           [](BMessage& m, const char* n, int v) {
                               return m.AddPointer(n, v == 0 ? &first : &second);
                           },
                           [](const BMessage& m, const char* n, int32 i, int v) {
                               void* found = nullptr;
                               return m.FindPointer(n, i, &found) == B_OK &&
                                      found == (v == 0 ? &first : &second);
                           },
                           [](BMessage& m, const char* n, int32 i, int v) {
                               return m.ReplacePointer(n, i, v == 0 ? &first : &second);
                           }});
    rows.push_back(TypeRow{
        "String", B_STRING_TYPE,
        [](BMessage& m, const char* n, int v) { return m.AddString(n, v == 0 ? "alpha" : ""); },
        [](const BMessage& m, const char* n, int32 i, int v) {
            // The value is read through both overloads, the borrowed pointer and the BString copy.
            // Value 1 is the empty string, so the row also proves that an empty string is found as
            // a value and not reported as absent.
            const char* found = nullptr;
            BString copy;
            return m.FindString(n, i, &found) == B_OK &&
                   std::strcmp(found, v == 0 ? "alpha" : "") == 0 &&
                   m.FindString(n, i, &copy) == B_OK && copy == (v == 0 ? "alpha" : "");
        },
        [](BMessage& m, const char* n, int32 i, int v) {
            return m.ReplaceString(n, i, v == 0 ? "alpha" : "");
        }});
    rows.push_back(TypeRow{"Ref", B_REF_TYPE,
                           [](BMessage& m, const char* n, int v) {
                               entry_ref ref(-3, v == 0 ? 10 : 20, v == 0 ? "a" : "b");
                               return m.AddRef(n, &ref);
                           },
                           [](const BMessage& m, const char* n, int32 i, int v) {
                               entry_ref ref;
                               return m.FindRef(n, i, &ref) == B_OK &&
                                      ref == entry_ref(-3, v == 0 ? 10 : 20, v == 0 ? "a" : "b");
                           },
                           [](BMessage& m, const char* n, int32 i, int v) {
                               entry_ref ref(-3, v == 0 ? 10 : 20, v == 0 ? "a" : "b");
                               return m.ReplaceRef(n, i, &ref);
                           }});
    rows.push_back(TypeRow{"Message", B_MESSAGE_TYPE,
                           [](BMessage& m, const char* n, int v) {
                               // The what code and the field "v" both depend on the selector, so
                               // findEquals notices a nested message that lost either its code or
                               // its content.
                               BMessage inner(v == 0 ? 'inr0' : 'inr1');
                               inner.AddInt32("v", v);
                               return m.AddMessage(n, &inner);
                           },
                           [](const BMessage& m, const char* n, int32 i, int v) {
                               BMessage inner;
                               // The default of -1 is neither 0 nor 1, so a nested message without
                               // "v" fails the comparison instead of passing by chance.
                               return m.FindMessage(n, i, &inner) == B_OK &&
                                      inner.what == uint32(v == 0 ? 'inr0' : 'inr1') &&
                                      inner.GetInt32("v", -1) == v;
                           },
                           [](BMessage& m, const char* n, int32 i, int v) {
                               BMessage inner(v == 0 ? 'inr0' : 'inr1');
                               inner.AddInt32("v", v);
                               return m.ReplaceMessage(n, i, &inner);
                           }});
    return rows;
}

// Holds no state of its own; each test receives one TypeRow through GetParam and builds its own
// message.
class TypedFieldTest : public ::testing::TestWithParam<TypeRow> {};

TEST_P(TypedFieldTest, AddFindReplaceRemove) {
    const TypeRow& row = GetParam();
    BMessage message('test');
    // Adding twice under one name makes one field with two values, value 0 at index 0 and value 1
    // at index 1. The indexes below build on this order.
    ASSERT_EQ(row.add(message, "field", 0), B_OK);
    ASSERT_EQ(row.add(message, "field", 1), B_OK);

    type_code type = 0;
    int32 count = 0;
    ASSERT_EQ(message.GetInfo("field", &type, &count), B_OK);
    EXPECT_EQ(type, row.type);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(row.findEquals(message, "field", 0, 0));
    EXPECT_TRUE(row.findEquals(message, "field", 1, 1));
    // Indexes count from zero, so with two values 1 is the last that exists and 2 is the first
    // that does not.
    EXPECT_TRUE(message.HasData("field", row.type, 1));
    EXPECT_FALSE(message.HasData("field", row.type, 2));

    // Replace swaps the values in place.
    ASSERT_EQ(row.replace(message, "field", 0, 1), B_OK);
    // The values go from [0, 1] to [1, 1] with the call above and to [1, 0] here. The rest of the
    // test works with this swapped order.
    ASSERT_EQ(row.replace(message, "field", 1, 0), B_OK);
    EXPECT_TRUE(row.findEquals(message, "field", 0, 1));
    EXPECT_TRUE(row.findEquals(message, "field", 1, 0));
    // An index equal to the count is an error: replacing does not append. An unknown name is told
    // apart from a bad index by its own code.
    EXPECT_EQ(row.replace(message, "field", 2, 0), B_BAD_INDEX);
    EXPECT_EQ(row.replace(message, "missing", 0, 0), B_NAME_NOT_FOUND);

    // A copy has the same values; the copy is independent.
    BMessage copy(message);
    // Index 1 holds value 0 since the swap, so this shows that the copy took the current values.
    EXPECT_TRUE(row.findEquals(copy, "field", 1, 0));
    EXPECT_TRUE(copy.HasSameData(message));

    // Errors: bad index, missing name, another type.
    EXPECT_FALSE(row.findEquals(message, "field", 2, 0));
    EXPECT_FALSE(row.findEquals(message, "missing", 0, 0));
    const void* data = nullptr;
    ssize_t size = 0;
    // One past the end and a negative index give the same error, and both differ from the error
    // for a missing name.
    EXPECT_EQ(message.FindData("field", row.type, 2, &data, &size), B_BAD_INDEX);
    EXPECT_EQ(message.FindData("field", row.type, -1, &data, &size), B_BAD_INDEX);
    EXPECT_EQ(message.FindData("missing", row.type, 0, &data, &size), B_NAME_NOT_FOUND);
    // The type asked for has to differ from the row's own, so the Int32 row asks for Int64 and the
    // others ask for Int32.
    EXPECT_EQ(message.FindData("field", row.type == B_INT32_TYPE ? B_INT64_TYPE : B_INT32_TYPE, 0,
                               &data, &size),
              B_BAD_TYPE);
    // B_ANY_TYPE switches the type check off, so the same lookup succeeds for each row.
    EXPECT_EQ(message.FindData("field", B_ANY_TYPE, 0, &data, &size), B_OK);
    // A field has one type, and adding a value of another is refused. The type is again chosen to
    // differ from the row's own. The refused value must not be stored either, or the removals
    // below would find a third value.
    if (row.type != B_INT32_TYPE)
        EXPECT_EQ(message.AddInt32("field", 1), B_BAD_TYPE);
    else
        EXPECT_EQ(message.AddInt64("field", 1), B_BAD_TYPE);

    // RemoveData shifts later values down; the last removal drops the field.
    ASSERT_EQ(message.RemoveData("field", 0), B_OK);
    // Removing index 0 from [1, 0] leaves value 0, which moves down to index 0. Index 1 is
    // therefore out of range on the next line.
    EXPECT_TRUE(row.findEquals(message, "field", 0, 0));
    EXPECT_EQ(message.RemoveData("field", 1), B_BAD_INDEX);
    ASSERT_EQ(message.RemoveData("field", 0), B_OK);
    EXPECT_EQ(message.GetInfo("field", &type), B_NAME_NOT_FOUND);
    EXPECT_TRUE(message.IsEmpty());
}

// The generator lambda names each instance after its row, so a failure shows the type instead of a
// bare number.
INSTANTIATE_TEST_SUITE_P(Types, TypedFieldTest, ::testing::ValuesIn(type_rows()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(MessageTest, FieldsKeepInsertionOrderAndWalkByType) {
    BMessage message;
    message.AddInt32("b", 1);
    message.AddString("a", "x");
    message.AddInt32("c", 2);
    // The second "b" joins the existing field and does not start a new one, so there are three
    // names and "b" keeps its first place.
    message.AddInt32("b", 3);
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 3);
    EXPECT_EQ(message.CountNames(B_INT32_TYPE), 2);
    const char* names[] = {"b", "a", "c"};
    // The type is B_ANY_TYPE, so the index runs over all fields in the order in which their names
    // were first added.
    for (int32 i = 0; i < 3; ++i) {
        const char* name = nullptr;
        type_code type = 0;
        int32 count = 0;
        ASSERT_EQ(message.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK);
        EXPECT_STREQ(name, names[i]);
    }
    const char* name = nullptr;
    type_code type = 0;
    // With a type given, the index counts only fields of that type: "b" is 0 and "c" is 1, and the
    // string field "a" between them is skipped.
    ASSERT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type), B_OK);
    EXPECT_STREQ(name, "c");
    // Two errors are kept apart: B_BAD_INDEX when fields of the type exist but too few of them,
    // B_BAD_TYPE when no field has the type.
    EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 2, &name, &type), B_BAD_INDEX);
    EXPECT_EQ(message.GetInfo(B_DOUBLE_TYPE, 0, &name, &type), B_BAD_TYPE);

    // A rename never merges into an existing field. The refusal leaves "a" as it was, which the
    // successful rename two lines down depends on.
    EXPECT_EQ(message.Rename("a", "c"), B_NAME_IN_USE);
    EXPECT_EQ(message.Rename("zz", "y"), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.Rename("a", "d"), B_OK);
    EXPECT_TRUE(message.HasString("d"));
    // Removes the field with both of its values, 1 and 3, so a second removal no longer finds the
    // name.
    EXPECT_EQ(message.RemoveName("b"), B_OK);
    EXPECT_EQ(message.RemoveName("b"), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.GetInt32("c", 0), 2);
    // The Get form reports no error; a missing name yields the default passed in, here 42.
    EXPECT_EQ(message.GetInt32("nothing", 42), 42);
    EXPECT_STREQ(message.GetString("d"), "x");
}

TEST(MessageTest, DataFieldsAndStringTermination) {
    BMessage message;
    // Three characters and no terminator, and the size passed below is 3 as well, so the NUL that
    // FindString needs can only come from the message.
    const char raw[] = {'a', 'b', 'c'};
    // A string without its NUL gets one.
    ASSERT_EQ(message.AddData("s", B_STRING_TYPE, raw, 3, false), B_OK);
    const char* found = nullptr;
    ASSERT_EQ(message.FindString("s", &found), B_OK);
    EXPECT_STREQ(found, "abc");

    const uint8 blob[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(message.AddData("raw", B_RAW_TYPE, blob, 5, false), B_OK);
    // With the fixed-size argument false, one field may hold values of different lengths, here 5
    // and 2 bytes, and each keeps its own size.
    ASSERT_EQ(message.AddData("raw", B_RAW_TYPE, blob, 2, false), B_OK);
    const void* data = nullptr;
    ssize_t size = 0;
    ASSERT_EQ(message.FindData("raw", B_RAW_TYPE, 1, &data, &size), B_OK);
    EXPECT_EQ(size, 2);
    // An empty value (an empty attribute) is a value, with or without a pointer.
    ASSERT_EQ(message.AddData("empty", B_RAW_TYPE, nullptr, 0), B_OK);
    ASSERT_EQ(message.AddData("empty", B_RAW_TYPE, blob, 0), B_OK);
    ASSERT_EQ(message.FindData("empty", B_RAW_TYPE, 1, &data, &size), B_OK);
    EXPECT_EQ(size, 0);
    // A null pointer is accepted only together with size 0; one byte claimed behind it is an
    // error.
    EXPECT_EQ(message.AddData("none", B_RAW_TYPE, nullptr, 1), B_BAD_VALUE);
    // A fixed-size field takes only values of its size; known types only their size.
    ASSERT_EQ(message.AddData("fixed", 'FIXD', blob, 4, true), B_OK);
    // The first value set the item size to 4, so 3 bytes are refused.
    EXPECT_EQ(message.AddData("fixed", 'FIXD', blob, 3, true), B_BAD_VALUE);
    EXPECT_EQ(message.AddData("i", B_INT32_TYPE, blob, 3), B_BAD_VALUE);
    EXPECT_EQ(message.AddData(nullptr, B_RAW_TYPE, blob, 1), B_BAD_VALUE);
    // Five arbitrary bytes are not a flattened message, so they are refused when added and not
    // later when the field is read.
    EXPECT_EQ(message.AddData("x", B_MESSAGE_TYPE, blob, 5), B_BAD_VALUE);
    // The cast gives the null a definite type, so the choice among the AddString overloads does
    // not rest on a bare nullptr.
    EXPECT_EQ(message.AddString("n", static_cast<const char*>(nullptr)), B_BAD_VALUE);
}

// Returns the flat bytes in a buffer sized by FlattenedSize. EXPECT is used because the ASSERT
// macros return void and cannot stand in a function that returns a value; after a failure the
// caller still gets a string.
std::string flatten(const BMessage& message) {
    std::string flat(size_t(message.FlattenedSize()), '\0');
    EXPECT_EQ(message.Flatten(flat.data(), static_cast<ssize_t>(flat.size())), B_OK);
    return flat;
}

TEST(MessageFlattenTest, RoundTripOfEveryType) {
    BMessage inner('innr');
    inner.AddString("deep", "value");
    BMessage message('full');
    for (const TypeRow& row : type_rows()) {
        // Flattening drops pointer fields, as PointersDroppedMessengersEmptied checks, so a
        // pointer row could not be found again afterwards.
        if (row.type == B_POINTER_TYPE)
            continue;
        ASSERT_EQ(row.add(message, row.label, 0), B_OK);
        ASSERT_EQ(row.add(message, row.label, 1), B_OK);
    }
    message.AddMessage("nested", &inner);
    const uint8 blob[] = {9, 8, 7};
    message.AddData("blob", 'BLOB', blob, 3, false);

    const std::string flat = flatten(message);
    BMessage back;
    ASSERT_EQ(back.Unflatten(flat.data()), B_OK);
    EXPECT_EQ(back.what, uint32('full'));
    // In the BMessage API the false makes field order count and the true compares nested messages
    // by content, so this is the strict form of the comparison.
    EXPECT_TRUE(back.HasSameData(message, false, true));
    for (const TypeRow& row : type_rows()) {
        if (row.type == B_POINTER_TYPE)
            continue;
        // Checks values one by one besides the comparison of the whole, so that a failure names
        // the type that did not survive.
        EXPECT_TRUE(row.findEquals(back, row.label, 0, 0)) << row.label;
        EXPECT_TRUE(row.findEquals(back, row.label, 1, 1)) << row.label;
    }

    // The stream forms agree with the buffer forms.
    BMallocIO stream;
    ssize_t written = 0;
    ASSERT_EQ(message.Flatten(&stream, &written), B_OK);
    EXPECT_EQ(written, message.FlattenedSize());
    // Writing left the position at the end of the stream; without the rewind Unflatten would find
    // nothing to read.
    stream.Seek(0, SEEK_SET);
    BMessage fromStream;
    ASSERT_EQ(fromStream.Unflatten(&stream), B_OK);
    EXPECT_TRUE(fromStream.HasSameData(message, false, true));
}

TEST(MessageFlattenTest, PointersDroppedMessengersEmptied) {
    // The messenger needs a real looper as its target. It lives on the heap because BLooper::Quit,
    // called at the end, disposes of the object itself.
    BLooper* looper = new BLooper("target");
    BMessage message('ptrs');
    int value = 0;
    message.AddPointer("pointer", &value);
    message.AddMessenger("messenger", BMessenger(looper));
    BMessage inner;
    inner.AddPointer("inner pointer", &value);
    message.AddMessage("inner", &inner);

    // Within the process a nested message keeps its pointer.
    BMessage nested;
    ASSERT_EQ(message.FindMessage("inner", &nested), B_OK);
    EXPECT_TRUE(nested.HasPointer("inner pointer"));

    BMessage back;
    // The temporary string from flatten lives until the end of the full expression, so its data
    // stays valid while Unflatten reads it.
    ASSERT_EQ(back.Unflatten(flatten(message).data()), B_OK);
    EXPECT_FALSE(back.HasPointer("pointer"));
    BMessenger messenger;
    // Unlike the pointer, the messenger field is still there after the round trip; only its target
    // is lost.
    ASSERT_EQ(back.FindMessenger("messenger", &messenger), B_OK);
    EXPECT_FALSE(messenger.IsValid());
    // This nested still holds the pointer from the lookup above, so FindMessage must replace its
    // old content for the check below to hold.
    ASSERT_EQ(back.FindMessage("inner", &nested), B_OK);
    EXPECT_FALSE(nested.HasPointer("inner pointer"));
    looper->Quit();
}

TEST(MessageFlattenTest, RefsAreResolvedAgain) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "refs";
    std::filesystem::create_directories(folder);
    entry_ref real;
    // The folder exists but "file" is never created: a ref needs only its parent folder, not the
    // entry it names.
    ASSERT_EQ(BPrivate::ref_for_parent_path(folder.c_str(), "file", &real), B_OK);
    entry_ref virtualRef(-7, 99, "virtual");
    const std::filesystem::path gone = folder / "gone";
    std::filesystem::create_directories(gone);
    entry_ref stale;
    // Must run while "gone" still exists, since the ref is made from the parent folder.
    ASSERT_EQ(BPrivate::ref_for_parent_path(gone.c_str(), "x", &stale), B_OK);

    BMessage message;
    message.AddRef("refs", &real);
    message.AddRef("refs", &virtualRef);
    message.AddRef("refs", &stale);
    const std::string flat = flatten(message);
    // The order matters: the bytes are made while the folder exists and read back after it is
    // gone, so the third ref can no longer be resolved.
    std::filesystem::remove(gone);

    BMessage back;
    ASSERT_EQ(back.Unflatten(flat.data()), B_OK);
    entry_ref found;
    ASSERT_EQ(back.FindRef("refs", 0, &found), B_OK);
    EXPECT_EQ(found, real);
    // Stops the test before the next line, since building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(found.parent_path(), nullptr);
    EXPECT_EQ(std::string(found.parent_path()), folder.string());
    // The virtual ref has no folder path to look up and comes back with the same values it was
    // built from.
    ASSERT_EQ(back.FindRef("refs", 1, &found), B_OK);
    EXPECT_EQ(found, virtualRef);
    // The folder of the third is gone: an empty ref, not a dangling one.
    ASSERT_EQ(back.FindRef("refs", 2, &found), B_OK);
    EXPECT_EQ(found, entry_ref());
}

TEST(MessageFlattenTest, CorruptInputIsRefused) {
    BMessage sample('smpl');
    sample.AddString("name", "value");
    sample.AddInt32("number", 5);
    BMessage inner('innr');
    inner.AddInt64("x", 1);
    sample.AddMessage("inner", &inner);
    const std::string good = flatten(sample);

    struct Row {
        const char* label;
        // A function and not a string, so that a row can derive its bytes from good by patching,
        // cutting or appending.
        std::function<std::string()> bytes;
        status_t expected;
    };
    // Returns a copy of good with four bytes overwritten at the offset. As the row labels tell,
    // offset 0 holds the magic, 8 the total size and 16 the field count. A layout change has to be
    // followed here, or the rows would damage something else.
    auto patched = [&](size_t offset, uint32 value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + offset, &value, sizeof(value));
        return bytes;
    };
    const std::vector<Row> rows = {
        {"empty", [] { return std::string(); }, B_NOT_A_MESSAGE},
        {"bad magic", [&] { return patched(0, 0x12345678); }, B_NOT_A_MESSAGE},
        {"truncated header", [&] { return good.substr(0, 10); }, B_BAD_DATA},
        {"truncated body", [&] { return good.substr(0, good.size() - 3); }, B_BAD_DATA},
        {"total too large", [&] { return patched(8, 0x7fffffff); }, B_BAD_DATA},
        {"total too small", [&] { return patched(8, 4); }, B_BAD_DATA},
        {"huge field count", [&] { return patched(16, 0xffffffff); }, B_BAD_DATA},
        {"huge name length",
         [&] {
             std::string bytes = good;
             bytes[20 + 5] = '\xff';
             bytes[20 + 6] = '\xff';
             return bytes;
         },
         B_BAD_DATA},
        {"trailing garbage",
         [&] {
             // The stored total is raised to match the longer buffer, so the size check has
             // nothing to object to and the refusal must come from the two bytes that belong to no
             // field.
             std::string bytes = good + "xx";
             uint32 total = static_cast<uint32>(bytes.size());
             std::memcpy(bytes.data() + 8, &total, 4);
             return bytes;
         },
         B_BAD_DATA},
    };
    for (const Row& row : rows) {
        const std::string bytes = row.bytes();
        // Starts with a field on purpose: a failed Unflatten must leave the message empty, not
        // with its old data or half of the new.
        BMessage message('keep');
        message.AddInt32("old", 1);
        EXPECT_EQ(message.Unflatten(bytes.data(), bytes.size()), row.expected) << row.label;
        EXPECT_TRUE(message.IsEmpty()) << row.label;
    }

    // Every single-byte change and every cut either parses or is refused.
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bytes = good;
        // XOR with a nonzero constant changes any byte, so no round tests the unmodified input.
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
        BMessage message;
        // The result is ignored because a change inside a value, say another letter in "value",
        // can still give a well-formed message. What counts is that the call returns.
        message.Unflatten(bytes.data(), bytes.size());
        BMessage cut;
        // i stays below good.size(), so this is a true prefix each time, from zero bytes up to one
        // byte short, and none of them may parse.
        EXPECT_NE(cut.Unflatten(good.data(), i), B_OK);
    }
    // The fixed seed repeats the same sequence on every run, so a failing round can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(size_t(random() % 200), '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        // Every second round begins with the first four bytes of a valid message, so the random
        // rest gets past the magic check. The size test keeps the copy from running over a shorter
        // string, as lengths range from 0 to 199.
        if (bytes.size() >= 4 && round % 2 == 0)
            std::memcpy(bytes.data(), good.data(), 4);
        BMessage message;
        message.Unflatten(bytes.data(), bytes.size());
    }
}

// Bytes put at the very end of readable memory, so that a read past them
// faults instead of going unnoticed.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::string& bytes) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages and adds one as the guard. With 4096-byte pages, 100 bytes need
        // 1 + 1 pages, or 8192 bytes; an empty string gets the guard page alone.
        fSize = ((bytes.size() + page - 1) / page + 1) * page;
        void* memory =
            mmap(nullptr, fSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // Leaves both pointers null, which Data passes on and the destructor checks, so the user
        // has to test Data before reading.
        if (memory == MAP_FAILED)
            return;
        fMemory = static_cast<char*>(memory);
        mprotect(fMemory + fSize - page, page, PROT_NONE);
        // The last byte sits right before the guard page: 100 bytes in the example above start at
        // offset 3996 and end at 4096. The start is therefore not aligned in general.
        fData = fMemory + fSize - page - bytes.size();
        std::memcpy(fData, bytes.data(), bytes.size());
    }
    ~GuardedBytes() {
        if (fMemory != nullptr)
            munmap(fMemory, fSize);
    }
    // The object owns its mapping; a copy would unmap the same memory a second time.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const char* Data() const { return fData; }

private:
    char* fMemory = nullptr;
    char* fData = nullptr;
    // Length of the whole mapping including the guard page, as munmap needs it, not the number of
    // bytes stored.
    size_t fSize = 0;
};

TEST(MessageFlattenTest, UnsizedFormBoundsTheStoredLength) {
    // Without a size only the stored total says where the bytes end: one
    // that claims more than any message may be is refused before any field
    // is read, however many fields the header claims.
    BMessage sample('smpl');
    // One field only, so the field count of 1 in the "as made" row rewrites the header with the
    // value it already has.
    sample.AddString("name", "value");
    const std::string good = flatten(sample);
    struct Row {
        const char* label;
        // Written over the stored total at offset 8, while fields goes over the count at offset
        // 16.
        uint32 total;
        uint32 fields;
        status_t expected;
    };
    const std::vector<Row> rows = {
        {"as made", uint32(good.size()), 1, B_OK},
        {"beyond the bound", 0x7fffffff, 3, B_BAD_DATA},
        {"just beyond the bound", (uint32(1) << 30) + 1, 3, B_BAD_DATA},
        {"all ones", 0xffffffff, 0xffffff, B_BAD_DATA},
        {"shorter than the header", 4, 1, B_BAD_DATA},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::string bytes = good;
        std::memcpy(bytes.data() + 8, &row.total, 4);
        std::memcpy(bytes.data() + 16, &row.fields, 4);
        // Made anew for each row, after patching. A parser that trusted a claimed total or field
        // count would run off the end into the guard page and fault.
        GuardedBytes guarded(bytes);
        ASSERT_NE(guarded.Data(), nullptr);
        BMessage message('keep');
        // The form without a size, so the parser learns nothing about the real length from the
        // caller.
        EXPECT_EQ(message.Unflatten(guarded.Data()), row.expected);
        EXPECT_EQ(message.IsEmpty(), row.expected != B_OK);
    }
}

TEST(MessageFlattenTest, DeepNestingIsRefused) {
    BMessage message('leaf');
    // Each round wraps the message so far in a new one, giving 40 "node" levels around the leaf.
    // The assignment copies, so outer may go out of scope.
    for (int i = 0; i < 40; ++i) {
        BMessage outer('node');
        outer.AddMessage("child", &message);
        message = outer;
    }
    BMessage back;
    // Flattening such a message succeeds, which flatten itself expects; the depth is refused only
    // when the bytes are read.
    EXPECT_EQ(back.Unflatten(flatten(message).data()), B_BAD_DATA);
}

TEST(MessageTest, SpecifiersStackUp) {
    BMessage message(B_GET_PROPERTY);
    EXPECT_FALSE(message.HasSpecifiers());
    // The int32 cast selects the overload that takes an index, while the call with a name alone
    // adds a direct specifier.
    message.AddSpecifier("Window", int32(2));
    message.AddSpecifier("Title");
    EXPECT_TRUE(message.HasSpecifiers());
    int32 index = -1;
    BMessage specifier;
    int32 what = 0;
    const char* property = nullptr;
    ASSERT_EQ(message.GetCurrentSpecifier(&index, &specifier, &what, &property), B_OK);
    // The specifier added last is the current one. Counting from zero, "Window" is 0 and "Title"
    // is 1, so the direct specifier is the one returned.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(what, B_DIRECT_SPECIFIER);
    EXPECT_STREQ(property, "Title");
}

} // namespace

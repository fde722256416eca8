/*
 * Checks BMimeType from its name rules up to the records it stores and the shared-mime-info data
 * it falls back on. The name tests need no fixture; the others empty the database folder first,
 * write through one object's setters and read back through getters, at times from a second object
 * spelled in another case. Checks that rely on the system's own types are skipped where those are
 * not installed. The glob rules are instead tested on SharedMimeInfo directly, with a small
 * database written into the scratch folder.
 */
#include <Entry.h>
#include <Message.h>
#include <MimeType.h>
#include <TypeConstants.h>

#include "MimeDatabase.h"
#include "SharedMimeInfo.h"
#include "StorageScratchFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {

// One file stands for the whole system database. Tests whose expected types come from it ask here
// first, so they skip instead of failing on a machine without it.
bool have_shared_mime_info() {
    return std::filesystem::exists("/usr/share/mime/globs2");
}

// Each test starts with an empty store of our own.
class MimeStore : public StorageScratch {
protected:
    // Records left by an earlier test would change what counts as installed and which type a name
    // is guessed to be.
    void SetUp() override {
        StorageScratch::SetUp();
        std::filesystem::remove_all(BPrivate::MimeDatabase::RootPath());
    }
};

// Walks the indexes until FindString fails, so a field that is missing gives an empty list. The
// values are copied into strings and stay good after the message changes or goes.
std::vector<std::string> strings_of(const BMessage& message, const char* field) {
    std::vector<std::string> out;
    const char* value = nullptr;
    for (int32 i = 0; message.FindString(field, i, &value) == B_OK; i++)
        out.push_back(value);
    return out;
}

// Compares the exact spelling, so a type found this way kept the case it was given, although
// BMimeType itself compares without case.
bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

// Types also serve as record paths below the database folder, which is one reason "text/.." and
// "../etc" must not pass. A supertype alone is valid, but an empty half on either side of the
// slash is not.
TEST(MimeTypeNames, IsValidTable) {
    const struct {
        const char* type;
        bool valid;
    } rows[] = {
        {"text/plain", true},
        {"text", true},
        {"application/x-vnd.Be-directory", true},
        {"application/vnd.oasis.opendocument.text", true},
        {"image/svg+xml", true},
        {"", false},
        {"/plain", false},
        {"text/", false},
        {"text/plain/extra", false},
        {"text/pla in", false},
        {"text/plain;charset=utf-8", false},
        {"text/(plain)", false},
        {"text/pl@in", false},
        {"text/..", false},
        {"../etc", false},
        {"text/\x01", false},
        {"t\xc3\xa9xt/plain", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // The static check and the constructor must agree: a name refused here leaves the object
        // with B_BAD_VALUE.
        EXPECT_EQ(BMimeType::IsValid(row.type), row.valid);
        BMimeType type(row.type);
        EXPECT_EQ(type.InitCheck(), row.valid ? B_OK : B_BAD_VALUE);
    }
    EXPECT_FALSE(BMimeType::IsValid(nullptr));
    // "a/" and LENGTH - 3 letters make LENGTH - 1 characters, the longest name that fits a buffer
    // of B_MIME_TYPE_LENGTH with its NUL. One more letter is refused.
    EXPECT_TRUE(BMimeType::IsValid(("a/" + std::string(B_MIME_TYPE_LENGTH - 3, 'b')).c_str()));
    EXPECT_FALSE(BMimeType::IsValid(("a/" + std::string(B_MIME_TYPE_LENGTH - 2, 'b')).c_str()));
}

// Comparison ignores case, yet Type() answers the spelling the object was given.
TEST(MimeTypeNames, SupertypesContainmentAndEquality) {
    BMimeType plain("text/plain");
    BMimeType text("text");
    BMimeType upper("TEXT/Plain");
    BMimeType image("image/png");
    EXPECT_FALSE(plain.IsSupertypeOnly());
    EXPECT_TRUE(text.IsSupertypeOnly());
    EXPECT_TRUE(plain == upper);
    EXPECT_TRUE(plain == "text/PLAIN");
    EXPECT_STREQ(upper.Type(), "TEXT/Plain");

    BMimeType super;
    ASSERT_EQ(plain.GetSupertype(&super), B_OK);
    EXPECT_STREQ(super.Type(), "text");
    // A supertype alone has nothing above it, so this is an error rather than the type itself.
    EXPECT_EQ(text.GetSupertype(&super), B_BAD_VALUE);

    // A supertype contains itself and its subtypes, never the other way round.
    EXPECT_TRUE(text.Contains(&plain));
    EXPECT_TRUE(text.Contains(&text));
    EXPECT_TRUE(plain.Contains(&upper));
    EXPECT_FALSE(text.Contains(&image));
    EXPECT_FALSE(plain.Contains(&text));
    // "textual" starts with "text", so a bare prefix comparison would wrongly match; the name has
    // to end or go on with a slash there.
    BMimeType textual("textual/x");
    EXPECT_FALSE(text.Contains(&textual));

    // An object without a type answers B_NO_INIT, which keeps it apart from one given a bad name
    // (B_BAD_VALUE).
    BMimeType unset;
    EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
    EXPECT_EQ(unset.Type(), nullptr);
    EXPECT_EQ(unset.Install(), B_NO_INIT);
}

// Follows one record from missing to deleted. Asking for a description does not install the type,
// which is why the Install below still succeeds.
TEST_F(MimeStore, InstallDeleteAndDescriptions) {
    BMimeType type("application/x-vnd.Test-Thing");
    EXPECT_FALSE(type.IsInstalled());
    char text[B_MIME_TYPE_LENGTH];
    EXPECT_EQ(type.GetShortDescription(text), B_ENTRY_NOT_FOUND);

    ASSERT_EQ(type.Install(), B_OK);
    EXPECT_TRUE(type.IsInstalled());
    // Installing twice is reported, not ignored. The next line finds the same record under a
    // lower-case name.
    EXPECT_EQ(type.Install(), B_FILE_EXISTS);
    EXPECT_TRUE(BMimeType("application/x-vnd.test-thing").IsInstalled());

    ASSERT_EQ(type.SetShortDescription("Thing"), B_OK);
    ASSERT_EQ(type.SetLongDescription("A thing of the tests"), B_OK);
    ASSERT_EQ(type.GetShortDescription(text), B_OK);
    EXPECT_STREQ(text, "Thing");
    ASSERT_EQ(type.GetLongDescription(text), B_OK);
    EXPECT_STREQ(text, "A thing of the tests");
    // This many characters would leave no room for the NUL in a buffer like text above, so the
    // setter refuses it.
    EXPECT_EQ(type.SetShortDescription(std::string(B_MIME_TYPE_LENGTH, 'x').c_str()), B_BAD_VALUE);

    // A second object sees the stored record: nothing lives in the object.
    BMimeType again("APPLICATION/X-VND.TEST-THING");
    ASSERT_EQ(again.GetShortDescription(text), B_OK);
    EXPECT_STREQ(text, "Thing");

    // Deleting takes the descriptions along with the record, and a second Delete has nothing left
    // to find.
    ASSERT_EQ(type.Delete(), B_OK);
    EXPECT_FALSE(type.IsInstalled());
    EXPECT_EQ(type.Delete(), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(type.GetLongDescription(text), B_ENTRY_NOT_FOUND);
}

// No Install is called: the first setter makes the record, and the later ones add to it without
// losing what is there.
TEST_F(MimeStore, SettersInstallAndRoundTrip) {
    BMimeType type("application/x-vnd.Be-Ftp");
    ASSERT_FALSE(type.IsInstalled());

    BMessage info;
    const struct {
        const char* name;
        const char* publicName;
    } attrs[] = {{"META:host", "host"}, {"META:user", "username"}, {"META:pass", "password"}};
    // The fields run side by side: index i of each one describes the same attribute. So index 1 is
    // META:user with the public name "username", and index 2 below is META:pass.
    for (const auto& attr : attrs) {
        info.AddString("attr:name", attr.name);
        info.AddString("attr:public_name", attr.publicName);
        info.AddInt32("attr:type", B_STRING_TYPE);
        info.AddBool("attr:viewable", true);
        info.AddBool("attr:editable", true);
        info.AddInt32("attr:width", 50);
        info.AddInt32("attr:alignment", 0);
    }
    ASSERT_EQ(type.SetAttrInfo(&info), B_OK);
    EXPECT_TRUE(type.IsInstalled());

    BMessage read;
    ASSERT_EQ(type.GetAttrInfo(&read), B_OK);
    EXPECT_EQ(strings_of(read, "attr:name"),
              (std::vector<std::string>{"META:host", "META:user", "META:pass"}));
    EXPECT_EQ(strings_of(read, "attr:public_name")[1], "username");
    int32 width = 0;
    EXPECT_EQ(read.FindInt32("attr:width", 2, &width), B_OK);
    EXPECT_EQ(width, 50);

    BMessage extensions;
    extensions.AddString("extensions", "ftp");
    extensions.AddString("extensions", "ftplink");
    ASSERT_EQ(type.SetFileExtensions(&extensions), B_OK);
    BMessage gotExtensions;
    ASSERT_EQ(type.GetFileExtensions(&gotExtensions), B_OK);
    EXPECT_EQ(strings_of(gotExtensions, "extensions"),
              (std::vector<std::string>{"ftp", "ftplink"}));

    char signature[B_MIME_TYPE_LENGTH];
    EXPECT_EQ(type.GetPreferredApp(signature), B_ENTRY_NOT_FOUND);
    ASSERT_EQ(type.SetPreferredApp("application/x-vnd.QZPV-Corvane-beta"), B_OK);
    ASSERT_EQ(type.GetPreferredApp(signature), B_OK);
    EXPECT_STREQ(signature, "application/x-vnd.QZPV-Corvane-beta");
    // The text must be a valid type name. A refused value stores nothing, and NULL on the next
    // line clears the one stored before.
    EXPECT_EQ(type.SetPreferredApp("not a signature"), B_BAD_VALUE);
    ASSERT_EQ(type.SetPreferredApp(nullptr), B_OK);
    EXPECT_EQ(type.GetPreferredApp(signature), B_ENTRY_NOT_FOUND);

    // Raw icons: exact sizes only.
    std::vector<uint8> large(1024, 7);
    std::vector<uint8> mini(256, 9);
    std::vector<uint8> icon;
    EXPECT_EQ(type.GetIconData(B_LARGE_ICON, &icon), B_ENTRY_NOT_FOUND);
    // 256 bytes is the mini size, so it is refused for the large icon, which stays unset until the
    // next call.
    EXPECT_EQ(type.SetIconData(B_LARGE_ICON, mini.data(), mini.size()), B_BAD_VALUE);
    ASSERT_EQ(type.SetIconData(B_LARGE_ICON, large.data(), large.size()), B_OK);
    ASSERT_EQ(type.SetIconData(B_MINI_ICON, mini.data(), mini.size()), B_OK);
    ASSERT_EQ(type.GetIconData(B_LARGE_ICON, &icon), B_OK);
    EXPECT_EQ(icon, large);
    ASSERT_EQ(type.GetIconData(B_MINI_ICON, &icon), B_OK);
    EXPECT_EQ(icon, mini);
    // Removes only the mini icon.
    ASSERT_EQ(type.SetIconData(B_MINI_ICON, nullptr, 0), B_OK);
    EXPECT_EQ(type.GetIconData(B_MINI_ICON, &icon), B_ENTRY_NOT_FOUND);

    // An application's icon for a document type.
    BMimeType app("application/x-vnd.Test-App");
    // Kept in the application's record under the document type. The type is matched without case,
    // and one type's icon does not answer for another.
    ASSERT_EQ(app.SetIconDataForType("text/plain", B_MINI_ICON, mini.data(), mini.size()), B_OK);
    ASSERT_EQ(app.GetIconDataForType("TEXT/PLAIN", B_MINI_ICON, &icon), B_OK);
    EXPECT_EQ(icon, mini);
    EXPECT_EQ(app.GetIconDataForType("text/html", B_MINI_ICON, &icon), B_ENTRY_NOT_FOUND);

    // No temporary files are left next to the records.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(BPrivate::MimeDatabase::RootPath()))
        EXPECT_EQ(entry.path().filename().string().find("@tmp-"), std::string::npos)
            << entry.path();
}

// The application names one full type and one bare supertype, and the supertype stands for every
// type below it.
TEST_F(MimeStore, SupportingAppsAndAppHint) {
    BMimeType app("application/x-vnd.Test-Viewer");
    BMessage types;
    types.AddString("types", "image/png");
    types.AddString("types", "text");
    ASSERT_EQ(app.SetSupportedTypes(&types), B_OK);
    BMessage read;
    ASSERT_EQ(app.GetSupportedTypes(&read), B_OK);
    EXPECT_EQ(strings_of(read, "types"), (std::vector<std::string>{"image/png", "text"}));

    BMessage apps;
    // Looks only for our application, which leaves room for others the system may offer for PNG
    // images.
    ASSERT_EQ(BMimeType("image/png").GetSupportingApps(&apps), B_OK);
    EXPECT_TRUE(
        contains(strings_of(apps, B_SUPPORTING_APPS_FIELD), "application/x-vnd.Test-Viewer"));
    // Found through "text" alone. The message still holds the first answer and comes back with
    // exactly one entry, so the call replaces the contents instead of adding to them.
    ASSERT_EQ(BMimeType("text/x-rare-test-type").GetSupportingApps(&apps), B_OK);
    EXPECT_EQ(strings_of(apps, B_SUPPORTING_APPS_FIELD),
              (std::vector<std::string>{"application/x-vnd.Test-Viewer"}));
    int32 superCount = 0;
    EXPECT_EQ(apps.FindInt32(B_SUPPORTING_SUPERTYPE_COUNT_FIELD, &superCount), B_OK);
    // Counts the applications that matched by supertype: here the single one listed.
    EXPECT_EQ(superCount, 1);

    const std::string program = MakeFile("viewer", "#!/bin/sh\n");
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(program.c_str(), &ref), B_OK);
    // The hint is stored for the application type and must come back as an equal ref.
    ASSERT_EQ(app.SetAppHint(&ref), B_OK);
    entry_ref hint;
    ASSERT_EQ(app.GetAppHint(&hint), B_OK);
    EXPECT_EQ(hint, ref);
}

// The record is installed first and its file then overwritten, so it exists but cannot be read as
// a message.
TEST_F(MimeStore, DamagedRecordIsAnErrorNotACrash) {
    BMimeType type("text/x-damaged");
    ASSERT_EQ(type.Install(), B_OK);
    const std::string path = BPrivate::MimeDatabase::RootPath() + "/text/x-damaged";
    std::ofstream(path, std::ios::trunc) << "not a flattened message";
    char text[B_MIME_TYPE_LENGTH];
    EXPECT_EQ(type.GetLongDescription(text), B_BAD_DATA);
    // A setter must read the record before changing it, so it fails too and does not replace the
    // damaged file with a new one.
    EXPECT_EQ(type.SetShortDescription("x"), B_BAD_DATA);
    BMessage types;
    // One unreadable record must not stop the listing of all the others.
    EXPECT_EQ(BMimeType::GetInstalledTypes(&types), B_OK);
}

// The checks on our own records come first, so they run on every machine; only those on the
// system's types come after the skip.
TEST_F(MimeStore, InstalledTypesJoinBothLayers) {
    ASSERT_EQ(BMimeType("application/x-vnd.Test-Ours").Install(), B_OK);
    ASSERT_EQ(BMimeType("zzcorvane/x-own-super").Install(), B_OK);
    BMessage message;
    ASSERT_EQ(BMimeType::GetInstalledTypes(&message), B_OK);
    const std::vector<std::string> types = strings_of(message, "types");
    EXPECT_TRUE(contains(types, "application/x-vnd.Test-Ours"));
    // The order ignores case, so the lambda lowers both sides. A plain comparison would put
    // capitals before small letters.
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end(), [](const auto& a, const auto& b) {
        return BPrivate::mime_lower(a) < BPrivate::mime_lower(b);
    }));

    BMessage supers;
    ASSERT_EQ(BMimeType::GetInstalledSupertypes(&supers), B_OK);
    EXPECT_TRUE(contains(strings_of(supers, "super_types"), "zzcorvane"));

    BMessage subtypes;
    ASSERT_EQ(BMimeType::GetInstalledTypes("zzcorvane", &subtypes), B_OK);
    // The list for one supertype holds the full types below it, not the bare supertype.
    EXPECT_EQ(strings_of(subtypes, "types"), (std::vector<std::string>{"zzcorvane/x-own-super"}));
    // The filter must be a supertype alone; a full type is refused.
    EXPECT_EQ(BMimeType::GetInstalledTypes("text/plain", &subtypes), B_BAD_VALUE);

    if (!have_shared_mime_info())
        GTEST_SKIP() << "no shared-mime-info";
    // types and supers were read above, before the skip, and are only searched here.
    EXPECT_TRUE(contains(types, "image/jpeg"));
    EXPECT_TRUE(contains(strings_of(supers, "super_types"), "image"));
    // Shared types count as installed but cannot be deleted.
    BMimeType jpeg("image/jpeg");
    EXPECT_TRUE(jpeg.IsInstalled());
    // The type is known only from the shared database, which Delete does not change, so the answer
    // is B_NOT_ALLOWED rather than B_ENTRY_NOT_FOUND.
    EXPECT_EQ(jpeg.Delete(), B_NOT_ALLOWED);
    BMessage extensions;
    ASSERT_EQ(jpeg.GetFileExtensions(&extensions), B_OK);
    EXPECT_TRUE(contains(strings_of(extensions, "extensions"), "jpg"));
}

// Only the leaf counts in a name with folders, and "archive.tar.gz" goes by the longer ".tar.gz"
// where "notes.gz" goes by ".gz". A name nothing matches still succeeds, with the generic file
// type.
TEST_F(MimeStore, GuessFromNameOnly) {
    if (!have_shared_mime_info())
        GTEST_SKIP() << "no shared-mime-info";
    const struct {
        const char* name;
        const char* type;
    } rows[] = {
        {"photo.jpg", "image/jpeg"},
        {"PHOTO.JPG", "image/jpeg"},
        {"archive.tar.gz", "application/x-compressed-tar"},
        {"notes.gz", "application/gzip"},
        {"README", "text/x-readme"},
        {"launcher.desktop", "application/x-desktop"},
        {"no_extension", B_FILE_MIME_TYPE},
        {"trailing.", B_FILE_MIME_TYPE},
        {"/some/folder/page.html", "text/html"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BMimeType type;
        ASSERT_EQ(BMimeType::GuessMimeType(row.name, &type), B_OK);
        EXPECT_STREQ(type.Type(), row.type);
    }
    // A dot file has no extension; shared-mime-info may still know the name.
    BMimeType bashrc;
    ASSERT_EQ(BMimeType::GuessMimeType(".bashrc", &bashrc), B_OK);
    // Only validity is checked, because the type answered depends on the system's database.
    EXPECT_TRUE(bashrc.IsValid());

    // The file's data is never read: a missing file guesses the same.
    entry_ref ref;
    // A ref can be made for a file that is not there, as long as only the name is needed.
    ASSERT_EQ(get_ref_for_path(At("missing.png").c_str(), &ref), B_OK);
    BMimeType png;
    ASSERT_EQ(BMimeType::GuessMimeType(&ref, &png), B_OK);
    EXPECT_STREQ(png.Type(), "image/png");

    // Our store's extensions win over shared-mime-info's.
    BMimeType own("application/x-vnd.Test-Jpegish");
    BMessage extensions;
    extensions.AddString("extensions", "jpg");
    extensions.AddString("extensions", "corv");
    // The pattern "jpg" now belongs to both layers. "Holiday.JPG" goes to ours, so stored
    // extensions match without case too.
    ASSERT_EQ(own.SetFileExtensions(&extensions), B_OK);
    BMimeType guess;
    ASSERT_EQ(BMimeType::GuessMimeType("Holiday.JPG", &guess), B_OK);
    EXPECT_STREQ(guess.Type(), "application/x-vnd.Test-Jpegish");
    ASSERT_EQ(BMimeType::GuessMimeType("thing.corv", &guess), B_OK);
    EXPECT_STREQ(guess.Type(), "application/x-vnd.Test-Jpegish");
    // With the record gone the shared answer must return, so no earlier guess or extension list
    // may linger.
    ASSERT_EQ(own.Delete(), B_OK);
    ASSERT_EQ(BMimeType::GuessMimeType("Holiday.JPG", &guess), B_OK);
    EXPECT_STREQ(guess.Type(), "image/jpeg");
}

TEST_F(MimeStore, DescriptionFromSharedMimeInfo) {
    if (!have_shared_mime_info())
        GTEST_SKIP() << "no shared-mime-info";
    BMimeType jpeg("image/jpeg");
    char text[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(jpeg.GetShortDescription(text), B_OK);
    EXPECT_STREQ(text, "JPEG image");
    // Ours, once set, comes first.
    ASSERT_EQ(jpeg.SetShortDescription("Photo"), B_OK);
    ASSERT_EQ(jpeg.GetShortDescription(text), B_OK);
    EXPECT_STREQ(text, "Photo");
    // An installed shared type has empty attribute info.
    BMessage info;
    EXPECT_EQ(BMimeType("image/png").GetAttrInfo(&info), B_OK);
    EXPECT_TRUE(info.IsEmpty());
}

// Reading a small database costs about its size: the files are not read
// into buffers of the largest size allowed (which stayed in the heap).
TEST_F(MimeStore, ReadingASmallDatabaseTakesLittleMemory) {
    const std::string folder = MakeFolder("mime");
    MakeFile("mime/types", "text/x-alpha\n");
    MakeFile("mime/aliases", "text/x-old-alpha text/x-alpha\n");
    MakeFile("mime/globs2", "50:text/x-alpha:*.a\n");
    // ru_maxrss is the highest use so far and never goes down, so it shows a large buffer even
    // when that was freed before the second reading.
    auto peak = [] {
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss; // KiB
    };
    // Read just before the database is opened, so the files written above are not counted.
    const long before = peak();
    BPrivate::SharedMimeInfo info({folder});
    // The guess makes sure the data has really been read, even if loading waited until the first
    // question.
    EXPECT_EQ(info.Guess("x.a"), "text/x-alpha");
    // The limit is 4 * 1024 KiB, or 4 MiB.
    EXPECT_LT(peak() - before, 4 * 1024) << "KiB of peak memory for a database of 60 bytes";
}

// The glob rules on a database of our own, independent of the system's.
TEST_F(MimeStore, SharedMimeInfoGlobRules) {
    const std::string folder = MakeFolder("mime");
    MakeFile("mime/types", "text/x-alpha\ntext/x-beta\nText/X-Mixed\nimage/x-weighted\n");
    MakeFile("mime/aliases", "text/x-old-alpha text/x-alpha\n");
    // Each line is weight:type:glob with an optional flag, where cs makes the glob case-sensitive.
    // The last two lines lack fields and must be passed over without spoiling the rest.
    MakeFile("mime/globs2", "# weight:type:glob\n"
                            "80:image/x-weighted:*.w\n"
                            "50:text/x-alpha:*.a\n"
                            "50:text/x-beta:*.B:cs\n"
                            "50:text/x-beta:*.long.a\n"
                            "50:text/x-old-alpha:*.oa\n"
                            "40:text/x-alpha:*.w\n"
                            "50:Text/X-Mixed:makefile\n"
                            "30:text/x-beta:read*me\n"
                            "broken line\n"
                            "50:text/x-alpha\n");
    // The German comment comes first, so taking the first element would give the wrong one. The
    // entity must come out as a plain "&".
    MakeFile("mime/text/x-alpha.xml", "<?xml version=\"1.0\"?>\n<mime-type type=\"text/x-alpha\">\n"
                                      "  <comment xml:lang=\"de\">Alpha-Text</comment>\n"
                                      "  <comment>Alpha &amp; text</comment>\n</mime-type>\n");
    BPrivate::SharedMimeInfo info({folder});
    // "x.w" fits two globs and weight 80 beats 40. "x.long.a" fits "*.a" and "*.long.a", both of
    // weight 50, so the longer one wins. "READ-ME" fits "read*me" without case, the star taking
    // the dash.
    const struct {
        const char* name;
        const char* type;
    } rows[] = {
        {"x.a", "text/x-alpha"},
        {"X.A", "text/x-alpha"},
        {"x.B", "text/x-beta"},
        {"x.b", ""},                 // case-sensitive glob
        {"x.long.a", "text/x-beta"}, // longer pattern at equal weight
        {"x.w", "image/x-weighted"}, // higher weight
        {"x.oa", "text/x-alpha"},    // alias resolved
        {"Makefile", "Text/X-Mixed"},
        {"READ-ME", "text/x-beta"},
        {"other", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(info.Guess(row.name), row.type);
    }
    // An alias counts as a known type, though it is listed only in the aliases file.
    EXPECT_TRUE(info.HasType("text/x-old-alpha"));
    EXPECT_TRUE(info.HasType("TEXT/X-MIXED"));
    EXPECT_TRUE(info.HasSupertype("image"));
    // "w" is listed even though another type wins the guess for "x.w".
    EXPECT_EQ(info.Extensions("text/x-alpha"), (std::vector<std::string>{"a", "w"}));
    std::string comment;
    ASSERT_TRUE(info.Comment("text/x-alpha", &comment));
    EXPECT_EQ(comment, "Alpha & text");
    // There is no XML file for this type, so it has no comment to give.
    EXPECT_FALSE(info.Comment("text/x-beta", &comment));
}

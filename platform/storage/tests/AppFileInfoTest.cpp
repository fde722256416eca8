/*
 * Exercises BAppFileInfo on scratch files: setting and reading the signature, supported types and
 * launch flags, matching a type against the supported list, and reading the same facts from a
 * desktop entry or from the running program. A BFile is opened first and its address handed to the
 * BAppFileInfo, so the file has to outlive the info object. Type lists travel as repeated "types"
 * strings in a BMessage, and a helper turns them into vectors so that their order is compared too.
 * The MIME database folder is emptied before a case, since a synchronised type list lands there
 * and would leak into the next one.
 */
#include <AppFileInfo.h>
#include <Application.h>
#include <File.h>
#include <Message.h>

#include "MimeDatabase.h"
#include "StorageScratchFixture.h"

#include <filesystem>

namespace {

class AppFileInfoTest : public StorageScratch {
protected:
    // The base set-up runs before RootPath() is asked. remove_all accepts a folder that does not
    // exist yet; this overload throws on other errors, which fails the test.
    void SetUp() override {
        StorageScratch::SetUp();
        std::filesystem::remove_all(BPrivate::MimeDatabase::RootPath());
    }
};

// Reads rising indexes until FindString fails, so a message without the field gives an empty
// vector. push_back copies the text, so the result does not depend on the message staying alive.
std::vector<std::string> types_of(const BMessage& message) {
    std::vector<std::string> out;
    const char* value = nullptr;
    for (int32 i = 0; message.FindString("types", i, &value) == B_OK; i++)
        out.push_back(value);
    return out;
}

} // namespace

TEST_F(AppFileInfoTest, SignatureAndTypesFromAttributes) {
    const std::string path = MakeFile("viewer", "#!/bin/sh\n");
    BFile file(path.c_str(), B_READ_WRITE);
    BAppFileInfo info(&file);
    ASSERT_EQ(info.InitCheck(), B_OK);
    char signature[B_MIME_TYPE_LENGTH];
    // A fresh file reports a missing signature as an error, not as B_OK with an empty string.
    EXPECT_EQ(info.GetSignature(signature), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(info.SetSignature("bad signature"), B_BAD_VALUE);
    ASSERT_EQ(info.SetSignature("application/x-vnd.Test-Viewer"), B_OK);
    ASSERT_EQ(info.GetSignature(signature), B_OK);
    EXPECT_STREQ(signature, "application/x-vnd.Test-Viewer");
    EXPECT_FALSE(info.IsDesktopEntry());

    BMessage types;
    types.AddString("types", "image/png");
    types.AddString("types", "text");
    ASSERT_EQ(info.SetSupportedTypes(&types, true), B_OK);
    BMessage read;
    ASSERT_EQ(info.GetSupportedTypes(&read), B_OK);
    EXPECT_EQ(types_of(read), (std::vector<std::string>{"image/png", "text"}));
    // syncAll copied the list to the MIME database.
    BMessage stored;
    ASSERT_EQ(BMimeType("application/x-vnd.Test-Viewer").GetSupportedTypes(&stored), B_OK);
    EXPECT_EQ(types_of(stored), types_of(read));

    // The list holds image/png and the bare supertype text. IMAGE/PNG shows that case is ignored,
    // image/jpeg that sharing a supertype with a listed full type is not enough, and "not valid"
    // that a malformed type gives plain false.
    const struct {
        const char* type;
        bool supported;
    } rows[] = {
        {"image/png", true},
        {"IMAGE/PNG", true},
        {"text/plain", true}, // by the supertype "text"
        {"text", true},
        {"image/jpeg", false},
        {"application/pdf", false},
        {"not valid", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(info.IsSupportedType(row.type), row.supported);
    }

    uint32 flags = 0;
    // Before any flags are set the call has to fail, whatever the code.
    EXPECT_NE(info.GetAppFlags(&flags), B_OK);
    ASSERT_EQ(info.SetAppFlags(B_EXCLUSIVE_LAUNCH), B_OK);
    ASSERT_EQ(info.GetAppFlags(&flags), B_OK);
    EXPECT_EQ(flags, uint32(B_EXCLUSIVE_LAUNCH));
}

TEST_F(AppFileInfoTest, OctetStreamMeansAnyFile) {
    const std::string path = MakeFile("hexer");
    BFile file(path.c_str(), B_READ_WRITE);
    BAppFileInfo info(&file);
    BMessage types;
    types.AddString("types", B_FILE_MIME_TYPE);
    ASSERT_EQ(info.SetSupportedTypes(&types), B_OK);
    EXPECT_TRUE(info.IsSupportedType("image/png"));
    EXPECT_TRUE(info.IsSupportedType("application/x-vnd.Be-directory"));
    BMimeType png("image/png");
    // Supports is stricter than IsSupportedType: the generic type in the list lets image/png
    // through above, but not here, where image/png itself would have to be listed.
    EXPECT_FALSE(info.Supports(&png));
}

TEST_F(AppFileInfoTest, DesktopEntryIsAnApplication) {
    const std::string path =
        MakeFile("org.example.Viewer.desktop", "# a comment\n"
                                               "[Desktop Entry]\n"
                                               "Type=Application\n"
                                               "Name=Viewer\n"
                                               "Name[de]=Betrachter\n"
                                               "Exec=viewer %U\n"
                                               "MimeType=image/png;image/jpeg;\n"
                                               "\n"
                                               "[Desktop Action New]\n"
                                               "MimeType=text/plain;\n");
    BFile file(path.c_str(), B_READ_ONLY);
    BAppFileInfo info(&file);
    ASSERT_EQ(info.InitCheck(), B_OK);
    EXPECT_TRUE(info.IsDesktopEntry());
    char signature[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(info.GetSignature(signature), B_OK);
    // The signature is built from the file's leaf name: org.example.Viewer.desktop loses its
    // ".desktop" and the rest follows "application/x-vnd.desktop-".
    EXPECT_STREQ(signature, "application/x-vnd.desktop-org.example.Viewer");
    BMessage types;
    ASSERT_EQ(info.GetSupportedTypes(&types), B_OK);
    // Two types, not three: the semicolon that ends the MimeType line adds no empty entry.
    EXPECT_EQ(types_of(types), (std::vector<std::string>{"image/png", "image/jpeg"}));
    EXPECT_TRUE(info.IsSupportedType("image/jpeg"));
    // text/plain stands only in the [Desktop Action New] group, so this fails if keys are read
    // past the main group.
    EXPECT_FALSE(info.IsSupportedType("text/plain"));
    uint32 flags = 0;
    ASSERT_EQ(info.GetAppFlags(&flags), B_OK);
    EXPECT_EQ(flags, uint32(B_MULTIPLE_LAUNCH));
    // Desktop entries are read, never written.
    EXPECT_EQ(info.SetSignature("application/x-vnd.Other"), B_NOT_ALLOWED);
    EXPECT_EQ(info.SetSupportedTypes(&types), B_NOT_ALLOWED);

    // A .desktop file that is no application is not one.
    const std::string link =
        MakeFile("site.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org\n");
    BFile linkFile(link.c_str(), B_READ_ONLY);
    BAppFileInfo linkInfo(&linkFile);
    EXPECT_FALSE(linkInfo.IsDesktopEntry());
    EXPECT_EQ(linkInfo.GetSignature(signature), B_ENTRY_NOT_FOUND);
}

TEST_F(AppFileInfoTest, OwnExecutableHasTheApplicationsSignature) {
    BApplication app("application/x-vnd.QZPV-Corvane-beta");
    ASSERT_EQ(app.InitCheck(), B_OK);
    // Linux refuses to open a running executable for writing, hence read-only. No signature is set
    // on the file here; the expected one is the string given to BApplication above.
    BFile self("/proc/self/exe", B_READ_ONLY);
    ASSERT_EQ(self.InitCheck(), B_OK);
    BAppFileInfo info(&self);
    char signature[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(info.GetSignature(signature), B_OK);
    EXPECT_STREQ(signature, "application/x-vnd.QZPV-Corvane-beta");
}

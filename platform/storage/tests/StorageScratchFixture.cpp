// A fresh scratch folder per test.

#include "StorageScratchFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

void StorageScratch::SetUp() {
    std::string base = ::testing::TempDir();
    if (base.empty() || base.back() != '/')
        base += '/';
    std::string pattern = base + "storage-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so pattern holds the real folder afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Links in the temporary path are resolved, so paths built from fRoot equal those the system
    // reports, such as getcwd.
    fRoot = std::filesystem::canonical(pattern).string();
}

void StorageScratch::TearDown() {
    std::error_code ignored;
    // Gives the owner's rights on the scratch folder back, as removal needs them. Errors are
    // ignored so cleaning up cannot fail a test.
    std::filesystem::permissions(fRoot, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(fRoot, ignored);
}

std::string StorageScratch::At(const std::string& name) const {
    return fRoot + "/" + name;
}

std::string StorageScratch::MakeFile(const std::string& name, const std::string& content) {
    const std::string path = At(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // An existing file is emptied first; the stream closes on return, so the caller finds the
    // content written.
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

std::string StorageScratch::MakeFolder(const std::string& name) {
    const std::string path = At(name);
    std::filesystem::create_directories(path);
    return path;
}

// A file that cannot be opened reads as an empty string.
std::string StorageScratch::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool StorageScratch::Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link to nothing still exists.
    return lstat(path.c_str(), &st) == 0;
}

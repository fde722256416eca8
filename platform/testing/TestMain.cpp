// Test entry shared by every test executable of the tree.
//
// Each test process gets a fresh home and fresh XDG folders under a temporary
// folder, so no test reads or writes the settings, caches or trash of the user
// who runs the tests, and tests never see each other's files.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string make_sandbox() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvane-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

void set_folder(const char* variable, const std::string& path) {
    std::filesystem::create_directories(path);
    setenv(variable, path.c_str(), 1);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const std::string sandbox = make_sandbox();
    set_folder("HOME", sandbox + "/home");
    set_folder("XDG_CONFIG_HOME", sandbox + "/home/.config");
    set_folder("XDG_DATA_HOME", sandbox + "/home/.local/share");
    set_folder("XDG_CACHE_HOME", sandbox + "/home/.cache");
    set_folder("XDG_RUNTIME_DIR", sandbox + "/run");
    set_folder("TMPDIR", sandbox + "/tmp");
    setenv("CORVANE_TEST_SANDBOX", sandbox.c_str(), 1);
    setenv("CORVANE_DISPLAY", "headless", 0);
    const int result = RUN_ALL_TESTS();
    if (std::getenv("CORVANE_KEEP_SANDBOX") == nullptr) {
        std::error_code ignored;
        std::filesystem::remove_all(sandbox, ignored);
    }
    return result;
}

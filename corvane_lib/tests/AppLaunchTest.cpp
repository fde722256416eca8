/*
 * Checks the command lines that launch_mailer and launch_web_browser produce without starting a
 * program. The fixture installs a spawn hook that records each argument vector and answers with
 * fAnswer. A test calls a launch function, compares the returned status and then drains the record
 * through Spawned(), so each comparison sees only what was started since the previous drain.
 */
#include "AppLaunch.h"

#include <Errors.h>

#include "Launcher.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using Argv = std::vector<std::string>;

// Records what would be started instead of starting it; answers fAnswer.
class AppLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook captures this, so it must be gone before the fixture is destroyed; TearDown
        // takes it out.
        BPrivate::Launcher::SetSpawnHookForTesting([this](const Argv& argv) {
            std::lock_guard<std::mutex> lock(fLock);
            fSpawned.push_back(argv);
            return fAnswer;
        });
    }

    void TearDown() override { BPrivate::Launcher::SetSpawnHookForTesting(nullptr); }

    // Empties the record as it returns it. The loops depend on this to find exactly one command
    // per row, and a second call without a new start returns an empty list.
    std::vector<Argv> Spawned() {
        std::lock_guard<std::mutex> lock(fLock);
        std::vector<Argv> spawned;
        spawned.swap(fSpawned);
        return spawned;
    }

    std::mutex fLock;
    std::vector<Argv> fSpawned; // guarded by fLock
    status_t fAnswer = B_OK;    // guarded by fLock
};

Argv Mail(const std::string& mailto) {
    return {"xdg-email", "--subject", "CorVane", mailto};
}

TEST_F(AppLaunchTest, MailAddressesBecomeOneEscapedRecipient) {
    const struct {
        const char* address;
        const char* mailto;
    } rows[] = {
        {"someone@example.org", "mailto:someone@example.org"},
        {"first.last+tag@example.org", "mailto:first.last+tag@example.org"},
        {"a b@example.org", "mailto:a%20b@example.org"},
        {"x@y.z?cc=spy@evil.org&body=hi", "mailto:x@y.z%3Fcc%3Dspy@evil.org%26body%3Dhi"},
        {"one@a.b,two@c.d;three@e.f", "mailto:one@a.b%2Ctwo@c.d%3Bthree@e.f"},
        {"100%@x.y", "mailto:100%25@x.y"},
        {"-rf@x.y", "mailto:-rf@x.y"},
        {"\"quoted\"<q@x.y>#f", "mailto:%22quoted%22%3Cq@x.y%3E%23f"},
        {"\xc3\xa9l\xc3\xa8ve@x.y", "mailto:%C3%A9l%C3%A8ve@x.y"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(launch_mailer(row.address, "ignored"), B_OK);
        EXPECT_EQ(Spawned(), std::vector<Argv>{Mail(row.mailto)});
    }
}

TEST_F(AppLaunchTest, AddressesWithControlCharactersStartNothing) {
    for (const char* address :
         {"", "a@b.c\n", "a@b.c\r\nBcc: spy@evil.org", "a\t@b.c", "a@b.c\x7f", "\x1b[2Ja@b.c"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(launch_mailer(address, nullptr), B_BAD_VALUE);
    }
    EXPECT_EQ(launch_mailer(nullptr, nullptr), B_BAD_VALUE);
    // Checked once after the loop: a start by one of the rows above would still be in the record.
    EXPECT_TRUE(Spawned().empty());
}

// The scheme matches in either case, and the URL reaches xdg-open unchanged, capitals and escapes
// included.
TEST_F(AppLaunchTest, OnlyWebUrlsOpenInTheBrowser) {
    for (const char* url : {"https://example.org/page?q=1&r=2#top", "http://example.org",
                            "HTTPS://Example.org/%20x"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(launch_web_browser(url), B_OK);
        EXPECT_EQ(Spawned(), (std::vector<Argv>{{"xdg-open", url}}));
    }
    for (const char* url :
         {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org", "--help", "-x:y",
          "example.org", "/usr/bin/xterm", "http://", "https://a b.org", "https://a.org/\nx",
          "https://a.org/\x7f", " https://a.org", "httpx://a.org"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(launch_web_browser(url), B_BAD_VALUE);
    }
    EXPECT_EQ(launch_web_browser(nullptr), B_BAD_VALUE);
    EXPECT_TRUE(Spawned().empty());
}

TEST_F(AppLaunchTest, FailedStartsAreAnswered) {
    {
        // The lock must be released before the launches below: the hook takes fLock too, and a
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(fLock);
        fAnswer = B_LAUNCH_FAILED_APP_NOT_FOUND;
    }
    EXPECT_EQ(launch_mailer("someone@example.org", nullptr), B_LAUNCH_FAILED_APP_NOT_FOUND);
    EXPECT_EQ(launch_web_browser("https://example.org"), B_LAUNCH_FAILED_APP_NOT_FOUND);
    // The hook records before it answers, so refused starts are counted as well.
    EXPECT_EQ(Spawned().size(), 2u);
}

} // namespace

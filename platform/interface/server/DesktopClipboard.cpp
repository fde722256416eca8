/*
 * Carries text between the "system" clipboard and the desktop's, through two functions installed
 * as clipboard hooks. A commit sends its text out by way of the display server; a refresh fetches
 * the desktop's text and replaces the content only when it differs from the last text exchanged.
 * Both directions share that last text under a mutex, which is released before either calls the
 * server.
 */
#include "DesktopClipboard.h"

#include "DisplayServer.h"

#include <TypeConstants.h>
#include <private/app/ClipboardPrivate.h>

#include <cstring>
#include <mutex>
#include <string>

namespace BPrivate {

namespace {

constexpr const char* kSystemClipboard = "system";
constexpr const char* kTextField = "text/plain";

// The last text that went to or came from the desktop.
struct LastText {
    std::mutex mutex;
    std::string text;
    bool known = false;
};

LastText& last_text() {
    // Never freed, so a hook that runs during static destruction still finds it.
    static LastText* last = new LastText;
    return *last;
}

// The desktop's clipboard carries one C string: every "text/plain" value
// (a list's cut or copy has one path each) goes on a line of its own, each cut
// at an embedded NUL.
bool text_of(const BMessage& content, std::string* text) {
    text->clear();
    bool found = false;
    const void* data = nullptr;
    ssize_t size = 0;
    for (int32 i = 0; content.FindData(kTextField, B_MIME_TYPE, i, &data, &size) == B_OK; ++i) {
        if (size < 0)
            continue;
        std::string value(static_cast<const char*>(data), static_cast<size_t>(size));
        const size_t nul = value.find('\0');
        if (nul != std::string::npos)
            value.resize(nul);
        // Values "/a" and "/b" become "/a", a newline, "/b". Testing found rather than text keeps
        // the line of an empty first value.
        if (found)
            text->push_back('\n');
        text->append(value);
        found = true;
    }
    return found;
}

void committed(const char* name, const BMessage& content) {
    if (name == nullptr || std::strcmp(name, kSystemClipboard) != 0)
        return;
    std::string text;
    if (!text_of(content, &text))
        return;
    {
        LastText& last = last_text();
        std::lock_guard<std::mutex> lock(last.mutex);
        // Noted before it goes out, so a refresh that reads our own text back returns false and
        // the clip keeps its other fields, which MakeEmpty would drop.
        last.text = text;
        last.known = true;
    }
    DisplayServer::Default().SetClipboardText(text);
}

bool refresh(const char* name, BMessage* content) {
    if (name == nullptr || std::strcmp(name, kSystemClipboard) != 0 || content == nullptr)
        return false;
    std::string text;
    if (DisplayServer::Default().GetClipboardText(&text) != B_OK)
        return false;
    {
        LastText& last = last_text();
        std::lock_guard<std::mutex> lock(last.mutex);
        if (last.known && last.text == text)
            return false;
        last.text = text;
        last.known = true;
    }
    content->MakeEmpty();
    content->AddData(kTextField, B_MIME_TYPE, text.data(), static_cast<ssize_t>(text.size()));
    return true;
}

} // namespace

void install_desktop_clipboard() {
    ClipboardHooks hooks;
    hooks.committed = committed;
    hooks.refresh = refresh;
    ClipboardAccess::SetHooks(std::move(hooks));
}

} // namespace BPrivate

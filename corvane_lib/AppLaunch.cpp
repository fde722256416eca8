#include "AppLaunch.h"

#include <Errors.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>

#include <cstring>
#include <string>
#include <strings.h>

namespace {

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

bool has_control(const char* text) {
    for (const char* p = text; *p != '\0'; p++) {
        if (is_control(static_cast<unsigned char>(*p)))
            return true;
    }
    return false;
}

// Characters a mailto: address may hold as they are; the rest (',' and ';'
// that separate addresses, '?' and '&' that start header fields, '%',
// spaces, bytes beyond ASCII) are escaped, so the address stays one
// recipient and adds no fields.
bool keeps_in_mailto(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && std::strchr("-._~!$'()*+:@", c) != nullptr;
}

std::string percent_encoded(const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char* p = text; *p != '\0'; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (keeps_in_mailto(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

// "http://" or "https://" (any case) and something after it, with no
// spaces or control characters anywhere.
bool is_web_url(const char* url) {
    size_t prefix = 0;
    if (strncasecmp(url, "http://", 7) == 0)
        prefix = 7;
    else if (strncasecmp(url, "https://", 8) == 0)
        prefix = 8;
    else
        return false;
    if (url[prefix] == '\0')
        return false;
    for (const char* p = url; *p != '\0'; p++) {
        if (*p == ' ' || is_control(static_cast<unsigned char>(*p)))
            return false;
    }
    return true;
}

// A launch that reached a program already running went well too.
status_t launched(status_t status) {
    return status == B_ALREADY_RUNNING ? B_OK : status;
}

} // namespace

status_t launch_mailer(const char* address, const char* /*subject*/) {
    if (address == nullptr || address[0] == '\0' || has_control(address))
        return B_BAD_VALUE;
    const std::string mailto = "mailto:" + percent_encoded(address);
    const char* args[] = {"BeMail", mailto.c_str(), "-subject \"CorVane\""};
    return launched(be_roster->Launch(B_MAIL_APP_SIGNATURE, 3, args));
}

status_t launch_web_browser(const char* url) {
    if (url == nullptr || !is_web_url(url))
        return B_BAD_VALUE;
    if (be_roster->IsRunning(B_WEB_BROWSER_APP_SIGNATURE)) {
        BMessage open(K_BROWSER_OPEN_URL);
        open.AddString("be:url", url);
        return BMessenger(B_WEB_BROWSER_APP_SIGNATURE).SendMessage(&open);
    }
    const char* args[] = {"NetPositive", url};
    return launched(be_roster->Launch(B_WEB_BROWSER_APP_SIGNATURE, 2, args));
}

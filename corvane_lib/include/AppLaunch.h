// Hands work to other applications: the mail program and the web browser.
//
// Both go through the roster's table of well-known signatures, which turns
// them into argument vectors for the desktop's own commands; no shell ever
// sees the text. Callers show a failure on the status line.
#pragma once

#include <SupportDefs.h>

// Sent to a running web browser: string "be:url" is the address to open.
constexpr uint32 K_BROWSER_OPEN_URL = 'NPOP';

// Starts the mail program on a new message to address, with the subject
// "CorVane" (subject is not used). The address is percent-encoded into a
// mailto: URL; B_BAD_VALUE (nothing started) for an empty address or one
// holding control characters; else the roster's status.
status_t launch_mailer(const char* address, const char* subject);

// Opens url in the web browser. Only http and https URLs go: B_BAD_VALUE
// (nothing started) for any other text; else the roster's status.
status_t launch_web_browser(const char* url);

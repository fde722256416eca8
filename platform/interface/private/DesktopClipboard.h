// The link between be_clipboard ("system") and the desktop's text clipboard.
//
// A commit with "text/plain" offers that text to the desktop; reading the
// clipboard takes the desktop's text when it differs from the last text that
// went either way, so content committed here (with more fields than text)
// stays as it was until another program copies something.
#pragma once

namespace BPrivate {

// Installs the clipboard hooks; called once when the display server starts.
void install_desktop_clipboard();

} // namespace BPrivate

/*
 * Serves as the display backend when there is no screen: its frame size comes from the
 * environment, and its Pump adds no events but sleeps until the timeout or a Wake.
 */
#include "HeadlessBackend.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace BPrivate {

HeadlessBackend::HeadlessBackend() : fFrame(0, 0, 1023, 767) {}

status_t HeadlessBackend::Start() {
    fFrame = ParseScreenSize(std::getenv("CORVANE_SCREEN"));
    return B_OK;
}

// The right and bottom edges are inclusive, so "800x600" gives (0, 0, 799, 599). Trailing text, as
// in "800x600x32", gives the fallback.
BRect HeadlessBackend::ParseScreenSize(const char* text) {
    const BRect fallback(0, 0, 1023, 767);
    if (text == nullptr)
        return fallback;
    char* end = nullptr;
    const long width = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X'))
        return fallback;
    const char* heightText = end + 1;
    const long height = std::strtol(heightText, &end, 10);
    if (end == heightText || *end != '\0')
        return fallback;
    // Also catches numbers too large for a long, which strtol clamps to its limits.
    if (width < 1 || width > 16384 || height < 1 || height > 16384)
        return fallback;
    return BRect(0, 0, float(width - 1), float(height - 1));
}

void HeadlessBackend::Pump(std::vector<BackendEvent>&, bigtime_t timeout) {
    std::unique_lock<std::mutex> lock(fMutex);
    // The flag keeps a Wake that came before the wait from being lost.
    fWoken.wait_for(lock, std::chrono::microseconds(timeout), [this] { return fWakePending; });
    fWakePending = false;
}

void HeadlessBackend::Wake() {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fWakePending = true;
    }
    fWoken.notify_one();
}

} // namespace BPrivate

/*
 * Gives the process one display server and forwards its calls to the ServerCore it owns, which
 * does the locking and the queueing. The first Default() builds the server, registers its stop at
 * exit and then connects the cursor and clipboard hooks, so those calls from the application kit
 * arrive here too. Shutdown stops the core without deleting the server, so the reference from
 * Default() remains valid until the process ends.
 */
#include "DisplayServer.h"

#include "DesktopClipboard.h"
#include "ServerCore.h"

#include <Cursor.h>
#include <private/app/ApplicationPrivate.h>

#include <cstdlib>
#include <mutex>

namespace BPrivate {

namespace {

// Made on first use and stopped at exit, before the statics of the kits it
// posts through go away; the object itself stays, so late calls stay safe.
DisplayServer* sServer = nullptr;

void shutdown_server() {
    if (sServer != nullptr)
        sServer->Shutdown();
}

} // namespace

DisplayServer& DisplayServer::Default() {
    static std::once_flag once;
    // Threads that race for the first use wait here until the server and its hooks are in place.
    // Nothing called directly in this lambda may call Default(), because re-entering call_once on
    // the same flag would deadlock; the cursor lambdas only run later.
    std::call_once(once, [] {
        sServer = new DisplayServer();
        // Exit handlers and static destructors run in reverse order, so this one runs before the
        // destructors of statics that were complete by now.
        std::atexit(shutdown_server);
        // BApplication's cursor calls reach the server from here on.
        BPrivate::ApplicationAccess::SetCursorHooks(
            {[](const void* record) { set_cursor(record); },
             [](const BCursor* cursor) { BCursor::SetCurrent(cursor); }});
        // be_clipboard's text reaches the desktop's clipboard and back.
        install_desktop_clipboard();
    });
    return *sServer;
}

DisplayServer::DisplayServer() : fCore(std::make_unique<ServerCore>()) {}

// Defaulted here because the unique_ptr needs the complete ServerCore type to delete it.
DisplayServer::~DisplayServer() = default;

// May be called more than once, since the core's Stop is idempotent. After it began, the core
// takes no more commands for its thread.
void DisplayServer::Shutdown() {
    fCore->Stop();
}

bool DisplayServer::IsHeadless() const {
    return fCore->IsHeadless();
}

BRect DisplayServer::ScreenFrame() const {
    return fCore->ScreenFrame();
}

int32 DisplayServer::CreateWindow(const ServerWindowSettings& settings, const BMessenger& target) {
    return fCore->CreateWindow(settings, target);
}

void DisplayServer::DestroyWindow(int32 id) {
    fCore->DestroyWindow(id);
}

void DisplayServer::SetFrame(int32 id, BRect frame) {
    fCore->SetFrame(id, frame);
}

void DisplayServer::SetTitle(int32 id, const char* title) {
    fCore->SetTitle(id, title);
}

void DisplayServer::SetSettings(int32 id, const ServerWindowSettings& settings) {
    fCore->SetSettings(id, settings);
}

void DisplayServer::SetSizeLimits(int32 id, float minWidth, float maxWidth, float minHeight,
                                  float maxHeight) {
    fCore->SetSizeLimits(id, minWidth, maxWidth, minHeight, maxHeight);
}

void DisplayServer::Show(int32 id) {
    fCore->Show(id);
}

void DisplayServer::Hide(int32 id) {
    fCore->Hide(id);
}

void DisplayServer::Minimize(int32 id, bool minimize) {
    fCore->Minimize(id, minimize);
}

void DisplayServer::Activate(int32 id, bool active) {
    fCore->Activate(id, active);
}

void DisplayServer::SetPointerGrab(int32 id, bool grab) {
    fCore->SetPointerGrab(id, grab);
}

// The server keeps its own copy of the presented pixels, and ReadWindow and ReadScreen are
// answered from that copy.
void DisplayServer::Present(int32 id, const uint8* bits, int32 bytesPerRow, int32 width,
                            int32 height, BRect dirty) {
    fCore->Present(id, bits, bytesPerRow, width, height, dirty);
}

void DisplayServer::GetMouse(BPoint* screenWhere, uint32* buttons) const {
    fCore->GetMouse(screenWhere, buttons);
}

uint32 DisplayServer::Modifiers() const {
    return fCore->Modifiers();
}

status_t DisplayServer::StartDrag(int32 window, const BMessage& message, const BBitmap* image,
                                  BRect dragRect, BPoint offset, const BMessenger& replyTo) {
    return fCore->StartDrag(window, message, image, dragRect, offset, replyTo);
}

bool DisplayServer::IsDragging() const {
    return fCore->IsDragging();
}

void DisplayServer::SetCursor(const void* cursorData) {
    fCore->SetCursor(cursorData);
}

// Reading starts at the top left of the screen frame, and the size of into decides how much is
// read: a 100 by 50 bitmap gets the 100 by 50 pixels in that corner.
status_t DisplayServer::ReadScreen(BBitmap* into) const {
    return fCore->ComposeScreen(fCore->ScreenFrame().LeftTop(), into);
}

status_t DisplayServer::ReadWindow(int32 id, BBitmap* into) const {
    return fCore->ReadWindow(id, into);
}

int32 DisplayServer::WindowFor(const BLooper* looper) const {
    return fCore->WindowFor(looper);
}

// Feeds the count of acknowledged messages, by which WaitForIdle knows that a window has caught up
// with what was posted to it.
void DisplayServer::NoteHandled(const BMessage* message) {
    fCore->NoteHandled(message);
}

status_t DisplayServer::SetClipboardText(const std::string& text) {
    return fCore->SetClipboardText(text);
}

// Blocks the caller until the server's thread has the backend's answer.
status_t DisplayServer::GetClipboardText(std::string* text) {
    return fCore->GetClipboardText(text);
}

} // namespace BPrivate

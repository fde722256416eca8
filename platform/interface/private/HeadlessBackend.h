// HeadlessBackend: a screen that exists only in memory.
//
// Window contents live in the server's records already, so this backend
// keeps nothing of its own; its input comes from the scripting API of tests
// (ServerCore::Inject). The screen is 1024x768 unless CORVANE_SCREEN=WxH.
#pragma once

#include <DisplayBackend.h>

#include <condition_variable>
#include <mutex>

namespace BPrivate {

class HeadlessBackend : public DisplayBackend {
public:
    HeadlessBackend();

    status_t Start() override;
    void Stop() override {}
    bool IsHeadless() const override { return true; }
    BRect ScreenFrame() const override { return fFrame; }

    void WindowCreated(ServerWindow&) override {}
    void WindowDestroyed(ServerWindow&) override {}
    void WindowChanged(ServerWindow&) override {}
    void WindowRaised(ServerWindow&) override {}
    void WindowPresented(ServerWindow&, BRect) override {}
    void SetCursor(const CursorRecord*) override {}
    void ShowDrag(const DragImage*, ServerWindow*, BPoint) override {}

    // A text of its own stands for the desktop clipboard.
    status_t SetClipboardText(const std::string& text) override {
        fClipboardText = text;
        fHasClipboardText = true;
        return B_OK;
    }
    status_t GetClipboardText(std::string* text) override {
        if (!fHasClipboardText)
            return B_NAME_NOT_FOUND;
        *text = fClipboardText;
        return B_OK;
    }

    void Pump(std::vector<BackendEvent>& events, bigtime_t timeout) override;
    void Wake() override;

    // "WxH" with both in 1..16384, else the default size.
    static BRect ParseScreenSize(const char* text);

private:
    BRect fFrame;
    std::mutex fMutex;
    std::condition_variable fWoken;
    bool fWakePending = false;
    std::string fClipboardText; // server thread only
    bool fHasClipboardText = false;
};

} // namespace BPrivate

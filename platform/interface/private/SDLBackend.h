// SDLBackend: a real desktop window per server window, through SDL2.
//
// SDL is only ever called on the server's thread. The presented pixels are
// finished, so they are copied into the window's own SDL surface (the B_RGB32
// byte order is SDL's ARGB8888 on little-endian machines) and only the dirty
// part is sent to the display: no renderer, so no GPU or software OpenGL
// stack is loaded unless the user's SDL_FRAMEBUFFER_ACCELERATION asks SDL
// for one. The drag image is drawn over the window under the pointer. Key presses are paired
// with the text event that follows them, so "bytes" carry what the desktop's
// layout typed. On X11, files dragged out of our windows are offered to
// the program under the pointer (XdndSource).
#pragma once

#include <DisplayBackend.h>
#include <DragSession.h>

#include <map>
#include <memory>
#include <string>

struct SDL_Cursor;
struct SDL_Surface;
union SDL_Event;

namespace BPrivate {

class XdndSource;

class SDLBackend : public DisplayBackend {
public:
    SDLBackend();
    ~SDLBackend() override;

    status_t Start() override;
    void Stop() override;
    bool IsHeadless() const override { return false; }
    BRect ScreenFrame() const override { return fFrame; }

    void WindowCreated(ServerWindow& window) override;
    void WindowDestroyed(ServerWindow& window) override;
    void WindowChanged(ServerWindow& window) override;
    void WindowRaised(ServerWindow& window) override;
    void WindowPresented(ServerWindow& window, BRect dirty) override;
    void SetCursor(const CursorRecord* cursor) override;
    void ShowDrag(const DragImage* image, ServerWindow* under, BPoint screenWhere) override;
    void OfferDrag(const std::vector<std::string>& paths, BPoint screenWhere) override;
    void EndOffer(bool dropped) override;
    status_t ReadBack(ServerWindow& window, std::vector<uint32>* pixels, int32* width,
                      int32* height) override;

    status_t SetClipboardText(const std::string& text) override;
    status_t GetClipboardText(std::string* text) override;

    void Pump(std::vector<BackendEvent>& events, bigtime_t timeout) override;
    void Wake() override {}

    // Turns a batch of SDL events into the server's; a key press takes the
    // text event right after it as its bytes. Public for tests.
    void Translate(const std::vector<SDL_Event>& raw, std::vector<BackendEvent>& events);

private:
    struct Native;

    Native* NativeOf(ServerWindow& window) const;
    // Shows the whole window, or the dirty part of it, from its pixels.
    void Render(ServerWindow& window);
    void Blit(ServerWindow& window, BRect dirty);
    void BlitDrag(ServerWindow& window, SDL_Surface* surface);
    int32 ServerIdOf(uint32 sdlWindowId) const;
    // What the drag offered to other programs brought: the pointer, the
    // buttons going up, Escape.
    void PumpOffer(std::vector<BackendEvent>& events);

    bool fStarted = false;
    BRect fFrame;
    std::map<uint32, int32> fServerIds;
    std::map<int32, ServerWindow*> fWindows;
    SDL_Cursor* fCursor = nullptr;

    // The drag under way: a copy of its image, and where it is drawn.
    bool fDragging = false;
    DragImage fDragImage;
    int32 fDragWindow = 0;
    BPoint fDragWhere;
    std::vector<std::string> fDroppedPaths;
    // Made for the first drag that leaves our windows on X11.
    std::unique_ptr<XdndSource> fXdnd;
};

std::unique_ptr<DisplayBackend> make_sdl_backend();

} // namespace BPrivate

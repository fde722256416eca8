/*
 * Puts the server's windows on the screen with SDL and turns SDL's events into backend events.
 * Each window record leads to its native state through backendData, while two maps lead from SDL's
 * window ids to server ids and from those to the records. Drawing copies a record's pixels to the
 * window's surface in Blit, which also lays the drag image on top. Pump collects a batch of events
 * for Translate, then PumpOffer adds what a drag outside our windows reports. Start has to succeed
 * before windows, events or the clipboard can work.
 */
#include "SDLBackend.h"

#include "CursorRecord.h"
#include "KeyboardMap.h"
#include "XdndSource.h"

#include <InterfaceDefs.h>
#include <Window.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace BPrivate {

namespace {

// The longest the server waits in SDL for input before it looks at its
// command queue again (SDL must not be woken from another thread).
constexpr Uint32 kMaxWaitMs = 5;

// Buttons without a mask bit here, such as the side buttons, give 0; Translate then reports the
// pointer's position but no press or release.
uint32 buttons_of(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return B_PRIMARY_MOUSE_BUTTON;
    case SDL_BUTTON_RIGHT:
        return B_SECONDARY_MOUSE_BUTTON;
    case SDL_BUTTON_MIDDLE:
        return B_TERTIARY_MOUSE_BUTTON;
    default:
        return 0;
    }
}

// For these keys SDL's keycode is the ASCII character itself, so it can serve as rawChar. 0x7f,
// the Delete key, is already outside.
bool is_printable(SDL_Keycode sym) {
    return sym >= 0x20 && sym < 0x7f;
}

} // namespace

// What ServerWindow::backendData points to. WindowCreated allocates it and WindowDestroyed deletes
// it along with the SDL objects it holds.
struct SDLBackend::Native {
    SDL_Window* window = nullptr;
    // The drag image over this window, made when first drawn (owned).
    SDL_Surface* dragSurface = nullptr;
};

std::unique_ptr<DisplayBackend> make_sdl_backend() {
    return std::make_unique<SDLBackend>();
}

SDLBackend::SDLBackend() = default;

SDLBackend::~SDLBackend() {
    Stop();
}

status_t SDLBackend::Start() {
    // The hints come before SDL_Init because SDL reads some of them only while it starts. With
    // SDL's own signal handlers, SIGINT and SIGTERM would turn into SDL_QUIT, an event Translate
    // ignores.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The click that gives a window the focus also arrives as a button press instead of being
    // swallowed.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A file browser must not keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The windows' pixels are finished when they arrive: they are copied to
    // the window's own surface, and SDL is told not to put a GPU texture
    // (and, without a GPU, a whole software OpenGL stack) behind it. The
    // user's SDL_FRAMEBUFFER_ACCELERATION (and SDL_RENDER_DRIVER) in the
    // environment win over this default.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return B_ERROR;
    // Set only after SDL_Init succeeded, so Stop after a failed Start returns at once, and so do
    // the clipboard calls.
    fStarted = true;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
        // A BRect includes its right and bottom edges: a display of 1920 by 1080 at (0, 0) becomes
        // (0, 0, 1919, 1079).
        fFrame = BRect(float(bounds.x), float(bounds.y), float(bounds.x + bounds.w - 1),
                       float(bounds.y + bounds.h - 1));
    } else {
        fFrame = BRect(0, 0, 1023, 767);
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    // SDL sends SDL_TEXTINPUT only while text input is on, and Translate takes the characters of
    // printable keys from those events.
    SDL_StartTextInput();
    return B_OK;
}

void SDLBackend::Stop() {
    if (!fStarted)
        return;
    fXdnd.reset();
    for (auto& [id, window] : fWindows) {
        if (window->backendData != nullptr)
            WindowDestroyed(*window);
    }
    fWindows.clear();
    if (fCursor != nullptr)
        SDL_FreeCursor(fCursor);
    fCursor = nullptr;
    SDL_Quit();
    fStarted = false;
}

// Null when SDL could not make the window or after WindowDestroyed, so callers check it before
// they touch SDL.
SDLBackend::Native* SDLBackend::NativeOf(ServerWindow& window) const {
    return static_cast<Native*>(window.backendData);
}

// 0 means the SDL window is not one of the server's; server ids start at 1.
int32 SDLBackend::ServerIdOf(uint32 sdlWindowId) const {
    auto found = fServerIds.find(sdlWindowId);
    return found == fServerIds.end() ? 0 : found->second;
}

void SDLBackend::WindowCreated(ServerWindow& window) {
    const ServerWindowSettings& settings = window.settings;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    const bool borderless =
        settings.look == B_NO_BORDER_WINDOW_LOOK || settings.look == B_BORDERED_WINDOW_LOOK;
    if (borderless) {
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
        if (settings.flags & B_AVOID_FOCUS)
            flags |= SDL_WINDOW_TOOLTIP;
    }
    if ((settings.flags & B_NOT_RESIZABLE) == 0)
        flags |= SDL_WINDOW_RESIZABLE;
    // A feel other than normal keeps a window on top only if it has a border; borderless windows
    // never get this flag.
    if (settings.feel != B_NORMAL_WINDOW_FEEL && !borderless)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    const BRect frame = settings.frame;
    auto native = std::make_unique<Native>();
    // The frame's edges are inclusive, so a frame from 0 to 199 needs a width of 200 pixels, hence
    // the + 1.
    native->window = SDL_CreateWindow(settings.title.c_str(), int(frame.left), int(frame.top),
                                      frame.IntegerWidth() + 1, frame.IntegerHeight() + 1, flags);
    // Without a native window nothing is registered and backendData stays null, which makes the
    // later calls for this record return early.
    if (native->window == nullptr)
        return;
    fServerIds[SDL_GetWindowID(native->window)] = window.id;
    // A borrowed pointer: the record must stay at this address until WindowDestroyed takes it out
    // of the map.
    fWindows[window.id] = &window;
    window.backendData = native.release();
    // Needs backendData to be set already. The window was created hidden, so this call applies the
    // size limits and shows it if the record says so.
    WindowChanged(window);
}

void SDLBackend::WindowDestroyed(ServerWindow& window) {
    Native* native = NativeOf(window);
    fWindows.erase(window.id);
    if (native == nullptr)
        return;
    window.backendData = nullptr;
    if (native->dragSurface != nullptr)
        SDL_FreeSurface(native->dragSurface);
    // The id can be asked only of a live window, so the map entry goes before SDL_DestroyWindow.
    fServerIds.erase(SDL_GetWindowID(native->window));
    SDL_DestroyWindow(native->window);
    delete native;
}

// Brings the native window in line with the whole record, whichever part changed. Title and size
// limits are set each time; position, size and visibility only where they differ, so a move or
// resize that began on the desktop is not sent back to it.
void SDLBackend::WindowChanged(ServerWindow& window) {
    Native* native = NativeOf(window);
    if (native == nullptr)
        return;
    SDL_SetWindowTitle(native->window, window.settings.title.c_str());
    const BRect frame = window.Frame();
    int x, y, w, h;
    SDL_GetWindowPosition(native->window, &x, &y);
    SDL_GetWindowSize(native->window, &w, &h);
    if (x != int(frame.left) || y != int(frame.top))
        SDL_SetWindowPosition(native->window, int(frame.left), int(frame.top));
    if (w != frame.IntegerWidth() + 1 || h != frame.IntegerHeight() + 1)
        SDL_SetWindowSize(native->window, frame.IntegerWidth() + 1, frame.IntegerHeight() + 1);
    // The limits are widths in the frame's terms, one less than the pixel count: a minimum of 0
    // becomes 1 pixel, and a maximum of 32768 is cut to 16383 and becomes 16384.
    SDL_SetWindowMinimumSize(native->window, int(window.minWidth) + 1, int(window.minHeight) + 1);
    SDL_SetWindowMaximumSize(native->window, int(std::min(window.maxWidth, 16383.0f)) + 1,
                             int(std::min(window.maxHeight, 16383.0f)) + 1);
    // Read once for all the tests below. A record that is both shown and minimized has its window
    // shown first and minimized after.
    const Uint32 state = SDL_GetWindowFlags(native->window);
    const bool visible = window.shown && !window.minimized;
    if (window.shown && (state & SDL_WINDOW_SHOWN) == 0)
        SDL_ShowWindow(native->window);
    if (!window.shown && (state & SDL_WINDOW_SHOWN) != 0)
        SDL_HideWindow(native->window);
    if (window.shown && window.minimized && (state & SDL_WINDOW_MINIMIZED) == 0)
        SDL_MinimizeWindow(native->window);
    if (visible && (state & SDL_WINDOW_MINIMIZED) != 0)
        SDL_RestoreWindow(native->window);
    if (visible)
        Render(window);
}

void SDLBackend::WindowRaised(ServerWindow& window) {
    Native* native = NativeOf(window);
    if (native == nullptr || !window.shown)
        return;
    SDL_RaiseWindow(native->window);
    // Raising asks the window manager for the keyboard; without one, X keeps
    // it where it was, or nowhere once that window is gone (a menu that
    // closed, whose showing took the keyboard). While one of our windows holds
    // it, it is ours to hand on to the window the server activates.
    SDL_Window* focus = SDL_GetKeyboardFocus();
    if (focus != nullptr && fServerIds.count(SDL_GetWindowID(focus)) != 0)
        SDL_SetWindowInputFocus(native->window);
}

// Pixels that arrive while the window is hidden or minimized are not drawn now; WindowChanged
// renders the full copy once the window is visible again.
void SDLBackend::WindowPresented(ServerWindow& window, BRect dirty) {
    if (window.shown && !window.minimized)
        Blit(window, dirty);
}

void SDLBackend::Render(ServerWindow& window) {
    Blit(window, BRect(0, 0, float(window.width - 1), float(window.height - 1)));
}

void SDLBackend::Blit(ServerWindow& window, BRect dirty) {
    Native* native = NativeOf(window);
    if (native == nullptr || window.pixels.empty() || window.width <= 0 || window.height <= 0)
        return;
    // Fetched anew for each blit, because SDL replaces the surface after a resize and a stored
    // pointer would dangle.
    SDL_Surface* surface = SDL_GetWindowSurface(native->window);
    if (surface == nullptr)
        return;
    // Wraps the record's pixels without copying them, so the wrapper has to be gone before the
    // vector is resized; each way out below frees it.
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(window.pixels.data(), window.width, window.height, 32,
                                           window.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (source == nullptr)
        return;
    // Copies the pixels as they are. With blending, their alpha byte would mix them with what the
    // surface showed before.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    const bool dragHere = fDragging && fDragWindow == window.id;
    const bool whole = dragHere || surface->w != window.width || surface->h != window.height;
    SDL_Rect rect{0, 0, window.width, window.height};
    if (whole) {
        // The drag image moves over the window, and a surface of another
        // size (a resize under way) shows black beyond the pixels.
        if (surface->w != window.width || surface->h != window.height)
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    } else {
        // Keeps the copy inside the pixels: in a window 200 wide, a dirty range from -5 to 20
        // becomes 0 to 20. If nothing remains, there is nothing to update.
        dirty = dirty & BRect(0, 0, float(window.width - 1), float(window.height - 1));
        if (!dirty.IsValid()) {
            SDL_FreeSurface(source);
            return;
        }
        rect = SDL_Rect{int(dirty.left), int(dirty.top), dirty.IntegerWidth() + 1,
                        dirty.IntegerHeight() + 1};
    }
    // SDL_BlitSurface writes the clipped area back into its destination rectangle, so it gets a
    // copy and rect stays intact for the update below.
    SDL_Rect target = rect;
    SDL_BlitSurface(source, &rect, surface, &target);
    SDL_FreeSurface(source);
    if (dragHere)
        BlitDrag(window, surface);
    if (whole)
        SDL_UpdateWindowSurface(native->window);
    else
        SDL_UpdateWindowSurfaceRects(native->window, &rect, 1);
}

void SDLBackend::BlitDrag(ServerWindow& window, SDL_Surface* surface) {
    Native* native = NativeOf(window);
    // From screen to window coordinates, less the grip inside the image: pointer at 300, window at
    // 100 and offset 10 put the image's left edge at 190. SDL clips whatever hangs over the
    // surface.
    const int x = int(fDragWhere.x - window.Frame().left - fDragImage.offset.x);
    const int y = int(fDragWhere.y - window.Frame().top - fDragImage.offset.y);
    SDL_Rect rect{x, y, fDragImage.width, fDragImage.height};
    if (!fDragImage.pixels.empty() && native->dragSurface == nullptr) {
        // Made once per window and drag, then reused for each repaint until ShowDrag ends the
        // drag. If it cannot be made, the outline below is drawn instead.
        native->dragSurface = SDL_CreateRGBSurfaceWithFormat(0, fDragImage.width, fDragImage.height,
                                                             32, SDL_PIXELFORMAT_ARGB8888);
        if (native->dragSurface != nullptr) {
            SDL_ConvertPixels(fDragImage.width, fDragImage.height, SDL_PIXELFORMAT_ARGB8888,
                              fDragImage.pixels.data(), fDragImage.width * 4,
                              SDL_PIXELFORMAT_ARGB8888, native->dragSurface->pixels,
                              native->dragSurface->pitch);
            SDL_SetSurfaceBlendMode(native->dragSurface, SDL_BLENDMODE_BLEND);
            // Scales the image's own alpha by 160/255, so an opaque pixel covers about 63 percent
            // and the window shows through.
            SDL_SetSurfaceAlphaMod(native->dragSurface, 160);
        }
    }
    if (native->dragSurface != nullptr) {
        SDL_BlitSurface(native->dragSurface, nullptr, surface, &rect);
    } else if (rect.w > 0 && rect.h > 0) {
        // No picture: the outline of the dragged area.
        const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
        const SDL_Rect edges[] = {{x, y, rect.w, 1},
                                  {x, y + rect.h - 1, rect.w, 1},
                                  {x, y, 1, rect.h},
                                  {x + rect.w - 1, y, 1, rect.h}};
        for (const SDL_Rect& edge : edges)
            SDL_FillRect(surface, &edge, black);
    }
}

void SDLBackend::SetCursor(const CursorRecord* cursor) {
    SDL_Cursor* made = nullptr;
    if (cursor == nullptr || cursor->kind == CursorRecord::kDefault) {
        made = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    } else if (cursor->kind == CursorRecord::kIBeam) {
        made = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    } else {
        // SDL's bits mean what the record's do: image 1 is black, mask 1 opaque.
        made = SDL_CreateCursor(cursor->image, cursor->mask, CursorRecord::kSize,
                                CursorRecord::kSize, cursor->hotX, cursor->hotY);
    }
    // On failure the present cursor stays in use.
    if (made == nullptr)
        return;
    // The new cursor is in place before the old one is freed, so SDL never has to fall back to its
    // default cursor in between.
    SDL_SetCursor(made);
    if (fCursor != nullptr)
        SDL_FreeCursor(fCursor);
    fCursor = made;
}

// Starts, moves or, with a null image, ends the drag picture. The state is updated before anything
// is rendered, because Blit decides from it whether a window carries the image.
void SDLBackend::ShowDrag(const DragImage* image, ServerWindow* under, BPoint screenWhere) {
    const int32 previous = fDragWindow;
    if (image == nullptr) {
        fDragging = false;
        fDragWindow = 0;
        fDragImage = DragImage();
    } else {
        // The image is copied on the first call of a drag only; later calls just change the window
        // and the position.
        if (!fDragging)
            fDragImage = *image;
        fDragging = true;
        fDragWindow = under != nullptr ? under->id : 0;
        fDragWhere = screenWhere;
    }
    // The drag pictures belong to the session that ends or moves on.
    for (auto& [id, window] : fWindows) {
        Native* native = NativeOf(*window);
        if (native != nullptr && native->dragSurface != nullptr && (image == nullptr)) {
            SDL_FreeSurface(native->dragSurface);
            native->dragSurface = nullptr;
        }
    }
    // Wipes the image off the window it left. Going from window 3 to 5, window 3 is rendered
    // without it and window 5 with it; within one window only the second render runs. At the end
    // of a drag this render cleans up.
    if (auto found = fWindows.find(previous); found != fWindows.end() && previous != fDragWindow)
        Render(*found->second);
    if (under != nullptr && fDragging)
        Render(*under);
}

void SDLBackend::OfferDrag(const std::vector<std::string>& paths, BPoint screenWhere) {
    // Only X11 has a drag protocol we can speak from outside the toolkit.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!fStarted || driver == nullptr || std::strcmp(driver, "x11") != 0)
        return;
    std::vector<unsigned long> own;
    Display* display = nullptr;
    for (auto& [id, window] : fWindows) {
        Native* native = NativeOf(*window);
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo fails unless the caller has filled in the version it was built
        // against.
        SDL_VERSION(&info.version);
        if (native == nullptr || !SDL_GetWindowWMInfo(native->window, &info) ||
            info.subsystem != SDL_SYSWM_X11)
            continue;
        display = info.info.x11.display;
        own.push_back(info.info.x11.window);
    }
    if (!fXdnd) {
        if (display == nullptr)
            return;
        // SDL's display only supplies the name; the source opens its own connection to it. It is
        // then kept for later drags.
        fXdnd = std::make_unique<XdndSource>(DisplayString(display));
    }
    if (!fXdnd->IsOpen())
        return;
    // The list is rebuilt on each call, so windows opened or closed during the drag are known
    // before Move looks for a target.
    fXdnd->SetOwnWindows(std::move(own));
    fXdnd->Move(paths, int(std::lround(screenWhere.x)), int(std::lround(screenWhere.y)));
}

void SDLBackend::EndOffer(bool dropped) {
    if (!fXdnd)
        return;
    if (dropped)
        fXdnd->Drop();
    else
        fXdnd->Leave();
}

void SDLBackend::PumpOffer(std::vector<BackendEvent>& events) {
    // Busy stays true after a drop until the target finishes or times out, so its requests are
    // still answered here.
    if (!fXdnd || !fXdnd->Busy())
        return;
    const XdndSource::Input input = fXdnd->Process();
    BackendEvent out;
    out.when = system_time();
    // A release also sends the position, ahead of the buttons, so the server routes it from where
    // the pointer really is.
    if (input.moved || input.buttonsUp) {
        // Off our windows SDL may hear nothing of the pointer.
        out.type = BackendEvent::kPointerMoved;
        out.where = BPoint(float(input.x), float(input.y));
        events.push_back(out);
    }
    if (input.buttonsUp) {
        out.type = BackendEvent::kButtonsUp;
        // The source says only that no button is held any more, not which one went up, so all
        // three are reported as released.
        out.buttons = B_PRIMARY_MOUSE_BUTTON | B_SECONDARY_MOUSE_BUTTON | B_TERTIARY_MOUSE_BUTTON;
        events.push_back(out);
    }
    if (input.escape) {
        // The source takes Escape on its own connection with the keyboard grabbed, so a complete
        // press and release is built here.
        out.key = KeyboardMap::KeyForScancode(SDL_SCANCODE_ESCAPE);
        out.modifiers = KeyboardMap::ModifiersFromSDL(SDL_GetModState());
        out.bytes = std::string(1, char(B_ESCAPE));
        out.rawChar = B_ESCAPE;
        out.type = BackendEvent::kKeyDown;
        events.push_back(out);
        out.type = BackendEvent::kKeyUp;
        events.push_back(out);
    }
}

status_t SDLBackend::SetClipboardText(const std::string& text) {
    if (!fStarted)
        return B_NO_INIT;
    // SDL takes a C string, so text after an embedded NUL does not reach the desktop.
    return SDL_SetClipboardText(text.c_str()) == 0 ? B_OK : B_ERROR;
}

status_t SDLBackend::GetClipboardText(std::string* text) {
    if (!fStarted)
        return B_NO_INIT;
    // Keeps a clipboard without text apart from a failed read, which gives B_ERROR.
    if (!SDL_HasClipboardText())
        return B_NAME_NOT_FOUND;
    char* got = SDL_GetClipboardText();
    if (got == nullptr)
        return B_ERROR;
    *text = got;
    SDL_free(got);
    return B_OK;
}

status_t SDLBackend::ReadBack(ServerWindow& window, std::vector<uint32>* pixels, int32* width,
                              int32* height) {
    Native* native = NativeOf(window);
    if (native == nullptr)
        return B_NO_INIT;
    // Brings the surface up to date first. The drag image is part of the result while it lies over
    // this window.
    Render(window);
    SDL_Surface* surface = SDL_GetWindowSurface(native->window);
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0)
        return B_ERROR;
    const int w = surface->w;
    const int h = surface->h;
    pixels->assign(size_t(w) * size_t(h), 0);
    // Only some surfaces need a lock before their pixels are read; the flag makes sure that only a
    // lock really taken is undone.
    const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    const int converted =
        SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_ARGB8888, pixels->data(), w * 4);
    if (locked)
        SDL_UnlockSurface(surface);
    if (converted != 0)
        return B_ERROR;
    *width = w;
    *height = h;
    return B_OK;
}

void SDLBackend::Pump(std::vector<BackendEvent>& events, bigtime_t timeout) {
    std::vector<SDL_Event> raw;
    SDL_Event event;
    // From microseconds to milliseconds, capped: 20000 gives 5, while 999 gives 0 and only polls.
    const int waitMs = int(std::min<bigtime_t>(timeout / 1000, kMaxWaitMs));
    if (waitMs > 0 ? SDL_WaitEventTimeout(&event, waitMs) : SDL_PollEvent(&event)) {
        raw.push_back(event);
        // Only the first event is waited for; the rest of the queue is drained at once, since
        // Translate looks at the following event to join moves, typed text and dropped files.
        while (SDL_PollEvent(&event))
            raw.push_back(event);
    }
    Translate(raw, events);
    PumpOffer(events);
}

// Turns one batch into backend events in the order SDL gave them. The events share one time stamp,
// and joining works only within a batch.
void SDLBackend::Translate(const std::vector<SDL_Event>& raw, std::vector<BackendEvent>& events) {
    const bigtime_t now = system_time();
    auto screen_point = [this](Uint32 windowId, int x, int y) {
        // SDL reports positions relative to the window: (20, 10) in a window at (100, 50) is (120,
        // 60) on the screen. For an unknown window the point is passed on unchanged.
        int left = 0, top = 0;
        if (SDL_Window* window = SDL_GetWindowFromID(windowId))
            SDL_GetWindowPosition(window, &left, &top);
        (void)this;
        return BPoint(float(left + x), float(top + y));
    };
    std::vector<bool> consumed(raw.size(), false);
    for (size_t i = 0; i < raw.size(); i++) {
        if (consumed[i])
            continue;
        const SDL_Event& e = raw[i];
        BackendEvent out;
        out.when = now;
        switch (e.type) {
        case SDL_MOUSEMOTION:
            // Moves in a row collapse into the last one.
            if (i + 1 < raw.size() && raw[i + 1].type == SDL_MOUSEMOTION)
                break;
            out.type = BackendEvent::kPointerMoved;
            out.where = screen_point(e.motion.windowID, e.motion.x, e.motion.y);
            events.push_back(out);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The position goes ahead of the button, so the press or release is routed at its own
            // point even if no motion came before it.
            out.type = BackendEvent::kPointerMoved;
            out.where = screen_point(e.button.windowID, e.button.x, e.button.y);
            events.push_back(out);
            out.type = e.type == SDL_MOUSEBUTTONDOWN ? BackendEvent::kButtonsDown
                                                     : BackendEvent::kButtonsUp;
            out.buttons = buttons_of(e.button.button);
            if (out.buttons != 0)
                events.push_back(out);
            break;
        }
        case SDL_MOUSEWHEEL: {
            out.type = BackendEvent::kWheel;
            const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            out.dx = sign * float(e.wheel.x);
            // SDL counts a wheel turn away from the user as positive, dy counts it as negative: y
            // of 1 gives -1. A flipped direction reverses both axes once more.
            out.dy = -sign * float(e.wheel.y);
            events.push_back(out);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& keysym = e.key.keysym;
            out.type = e.type == SDL_KEYDOWN ? BackendEvent::kKeyDown : BackendEvent::kKeyUp;
            out.key = KeyboardMap::KeyForScancode(keysym.scancode);
            out.modifiers = KeyboardMap::ModifiersFromSDL(keysym.mod);
            out.repeat = e.key.repeat != 0;
            // Modifier keys are passed on with their key and modifiers but without bytes or
            // rawChar.
            if (KeyboardMap::ModifierForKey(out.key) == 0) {
                // A printable key takes its text from the event right after it, which carries
                // layout and Shift: sym 'a' with text "A" gives bytes "A" and rawChar 'a'. That
                // text event is marked consumed, or it would count as a second key press.
                if (e.type == SDL_KEYDOWN && i + 1 < raw.size() &&
                    raw[i + 1].type == SDL_TEXTINPUT && is_printable(keysym.sym)) {
                    out.bytes = raw[i + 1].text.text;
                    consumed[i + 1] = true;
                } else {
                    out.bytes = KeyboardMap::BytesForKeycode(keysym.sym, out.modifiers);
                }
                out.rawChar = is_printable(keysym.sym) ? int32(keysym.sym)
                              : out.bytes.empty()      ? 0
                                                       : int32(uint8(out.bytes[0]));
            }
            events.push_back(out);
            break;
        }
        case SDL_TEXTINPUT:
            // Text that came without its key (an input method).
            out.type = BackendEvent::kKeyDown;
            out.bytes = e.text.text;
            out.modifiers = KeyboardMap::ModifiersFromSDL(SDL_GetModState());
            events.push_back(out);
            out.type = BackendEvent::kKeyUp;
            events.push_back(out);
            break;
        case SDL_WINDOWEVENT: {
            // The window may already be destroyed while its events are still queued; its id then
            // maps to 0 and they are dropped.
            out.window = ServerIdOf(e.window.windowID);
            if (out.window == 0)
                break;
            SDL_Window* native = SDL_GetWindowFromID(e.window.windowID);
            int x = 0, y = 0, w = 1, h = 1;
            if (native != nullptr) {
                SDL_GetWindowPosition(native, &x, &y);
                SDL_GetWindowSize(native, &w, &h);
            }
            // Inclusive edges again: x of 10 and a width of 200 give a right edge of 209.
            out.frame = BRect(float(x), float(y), float(x + w - 1), float(y + h - 1));
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                out.type = BackendEvent::kCloseRequested;
                events.push_back(out);
                break;
            case SDL_WINDOWEVENT_MOVED:
                out.type = BackendEvent::kWindowMoved;
                events.push_back(out);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                out.type = BackendEvent::kWindowResized;
                events.push_back(out);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                out.type = BackendEvent::kWindowFocus;
                out.active = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                events.push_back(out);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_RESTORED:
                out.type = BackendEvent::kWindowMinimized;
                out.active = e.window.event == SDL_WINDOWEVENT_MINIMIZED;
                events.push_back(out);
                break;
            case SDL_WINDOWEVENT_LEAVE: {
                // No motion comes once the pointer is off our windows: where
                // it went tells the server it left.
                int px = 0, py = 0;
                SDL_GetGlobalMouseState(&px, &py);
                out.type = BackendEvent::kPointerMoved;
                out.where = BPoint(float(px), float(py));
                events.push_back(out);
                break;
            }
            case SDL_WINDOWEVENT_EXPOSED:
                // Repaints straight from the server's copy; the window's own thread is not asked
                // and no event goes to the server.
                if (auto found = fWindows.find(out.window); found != fWindows.end())
                    Render(*found->second);
                break;
            default:
                break;
            }
            break;
        }
        case SDL_DROPBEGIN:
            fDroppedPaths.clear();
            break;
        case SDL_DROPFILE:
        case SDL_DROPCOMPLETE: {
            if (e.type == SDL_DROPFILE && e.drop.file != nullptr) {
                fDroppedPaths.emplace_back(e.drop.file);
                // SDL leaves the file name to the receiver of the event, so it is freed once
                // copied.
                SDL_free(e.drop.file);
            }
            // A file followed by another drop event in the batch waits, so files dropped together
            // arrive as one event. A file that ends the batch is sent at once, and an
            // SDL_DROPCOMPLETE that finds the list empty adds nothing.
            const bool grouped =
                e.type == SDL_DROPFILE && i + 1 < raw.size() &&
                (raw[i + 1].type == SDL_DROPFILE || raw[i + 1].type == SDL_DROPCOMPLETE);
            if (grouped || fDroppedPaths.empty())
                break;
            int x = 0, y = 0;
            SDL_GetGlobalMouseState(&x, &y);
            out.type = BackendEvent::kDropFiles;
            out.window = ServerIdOf(e.drop.windowID);
            out.where = BPoint(float(x), float(y));
            out.paths = std::move(fDroppedPaths);
            // A moved-from vector has no guaranteed content, so it is emptied before the next drop
            // collects into it.
            fDroppedPaths.clear();
            events.push_back(out);
            break;
        }
        case SDL_DISPLAYEVENT: {
            SDL_Rect bounds;
            // Any display event makes the first display's bounds be read again; if that fails, the
            // old frame stays and the server is not told.
            if (SDL_GetDisplayBounds(0, &bounds) == 0) {
                fFrame = BRect(float(bounds.x), float(bounds.y), float(bounds.x + bounds.w - 1),
                               float(bounds.y + bounds.h - 1));
                out.type = BackendEvent::kScreenChanged;
                out.frame = fFrame;
                events.push_back(out);
            }
            break;
        }
        default:
            break;
        }
    }
}

} // namespace BPrivate

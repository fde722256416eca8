// The hook that lets headless tests answer pop-up menus.
//
// While an answerer is installed, every BPopUpMenu::Go asks it first, on the
// thread that called Go, with a copy of what the menu shows. An index of one
// of its items chooses that item without showing the menu (Go answers it, and
// invokes it when asked to deliver its message); kPopUpDismissed closes the
// menu with no choice, as a click beside it would; -1 lets the menu show as
// usual, so a test can still click or type in it.
#pragma once

#include <Point.h>
#include <SupportDefs.h>

#include <functional>
#include <string>
#include <vector>

namespace BPrivate {

constexpr int32 kPopUpDismissed = -2;

struct PopUpItem {
    std::string label; // "" for a separator
    bool separator = false;
    bool enabled = true;
    bool marked = false;
};

struct PopUpQuestion {
    std::string title; // the menu's name
    std::vector<PopUpItem> items;
    BPoint where; // screen coordinates Go was given
};

typedef std::function<int32(const PopUpQuestion& question)> PopUpAnswerer;

// Installs the answerer (an empty function removes it); answers the
// previous one.
PopUpAnswerer set_popup_answerer(PopUpAnswerer answerer);

// Installs an answerer for a scope and puts the previous one back.
class ScopedPopUpAnswerer {
public:
    explicit ScopedPopUpAnswerer(PopUpAnswerer answerer)
        : fPrevious(set_popup_answerer(std::move(answerer))) {}
    ~ScopedPopUpAnswerer() { set_popup_answerer(std::move(fPrevious)); }

    ScopedPopUpAnswerer(const ScopedPopUpAnswerer&) = delete;
    ScopedPopUpAnswerer& operator=(const ScopedPopUpAnswerer&) = delete;

private:
    PopUpAnswerer fPrevious;
};

} // namespace BPrivate

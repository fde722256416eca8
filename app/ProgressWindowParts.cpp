#include "ProgressWindowParts.h"

#include <BitmapButton.h>
#include <Message.h>
#include <PackInfo.h>
#include <SimplePacker.h>
#include <StatusBar.h>
#include <Window.h>

namespace progress_window {

namespace {

constexpr rgb_color kProgressColour = {150, 255, 50, 255};
const BRect kBarFrame(0, 0, 200, 50);
const BRect kButtonFrame(0, 0, 25, 25);

KBitmapButton* AddButton(wSimplePacker* packer, BWindow* window, const char* name, uint32 command,
                         uint32 behaviour, const char* off, const char* on) {
    auto* button =
        new KBitmapButton(kButtonFrame, name, "", nullptr, nullptr, new BMessage(command),
                          behaviour, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    button->SetBitmapFromResource('MICN', off, 0, nullptr);
    if (on != nullptr)
        button->SetBitmapFromResource('MICN', on, 1, nullptr);
    button->SetTarget(window);
    packer->PackChild(button, K_PACK_LEFT, K_PACK_TOP, K_FILL_NONE);
    return button;
}

} // namespace

wSimplePacker* AddMainPacker(BWindow* window) {
    auto* packer =
        new wSimplePacker(window->Bounds(), "main", true, B_FOLLOW_ALL, B_WILL_DRAW, B_NO_BORDER);
    window->AddChild(packer);
    return packer;
}

BStatusBar* AddBar(wSimplePacker* packer, const char* name, const char* label, bool progress) {
    auto* bar = new BStatusBar(kBarFrame, name, label);
    bar->SetMaxValue(0);
    if (progress)
        bar->SetBarColor(kProgressColour);
    packer->PackChild(bar, K_PACK_TOP, K_PACK_TOP | K_PACK_LEFT, K_FILL_HORIZONTAL);
    return bar;
}

KBitmapButton* AddPauseButton(wSimplePacker* packer, BWindow* window) {
    return AddButton(packer, window, "pause/play", K_PAUSE_RESUME, 1, "ICON:M:PAUSE",
                     "ICON:M:PLAY");
}

KBitmapButton* AddStopButton(wSimplePacker* packer, BWindow* window) {
    return AddButton(packer, window, "stop", K_STOP, 0, "ICON:M:STOP", nullptr);
}

const char* TextOrUnknown(const char* text) {
    return text != nullptr && *text != '\0' ? text : "unknown error";
}

} // namespace progress_window

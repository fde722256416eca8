/*
 * Builds an empty floating window in which a packer fills the bounds and holds a plain view inside
 * a scroll view, with B_FOLLOW_ALL keeping them sized to the window.
 */
#include "KActionWindow.h"

#include <PackInfo.h>
#include <ScrollView.h>
#include <SimplePacker.h>
#include <View.h>

KActionWindow::KActionWindow()
    : BWindow(BRect(100, 100, 200, 150), "xxx", B_FLOATING_WINDOW, 0, B_CURRENT_WORKSPACE) {
    auto* background =
        new wSimplePacker(Bounds(), "background", true, B_FOLLOW_ALL, B_WILL_DRAW, B_NO_BORDER);
    auto* main = new BView(Bounds(), "main", B_FOLLOW_ALL, B_WILL_DRAW);
    background->PackChild(new BScrollView("scroll", main, B_FOLLOW_ALL), K_PACK_CENTER, K_PACK_LEFT,
                          K_FILL_BOTH, true);
    AddChild(background);
}

/*
 * Makes menu items act like radio buttons: marking one unmarks the others of its group in the same
 * menu, while other groups stay as they are.
 */
#include "GroupMenuItem.h"

#include <Menu.h>

KGroupMenuItem::KGroupMenuItem(uint32 group, const char* label, BMessage* message, char shortcut,
                               uint32 modifiers)
    : BMenuItem(label, message, shortcut, modifiers), fGroup(group) {}

KGroupMenuItem::~KGroupMenuItem() = default;

void KGroupMenuItem::SetMarked(bool mark) {
    BMenuItem::SetMarked(mark);
    BMenu* menu = Menu();
    if (!mark || menu == NULL)
        return;
    const int32 count = menu->CountItems();
    for (int32 i = 0; i < count; i++) {
        auto* other = dynamic_cast<KGroupMenuItem*>(menu->ItemAt(i));
        // The inner call passes false and returns before its own loop, so the recursion ends
        // there.
        if (other != NULL && other != this && other->fGroup == fGroup && other->IsMarked())
            other->SetMarked(false);
    }
}

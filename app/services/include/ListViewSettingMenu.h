// KListViewSettingMenu: the menu of the view settings saved from the list
// pane, with the command that saves the current one.
//
// The menu is rebuilt from main_prefs each time it is attached to a window,
// so a setting saved in any window shows up the next time the menu opens.
// Items carry `command` with int32 "opcode" 0 (save) or 1 (restore, with a
// copy of the setting as message "setting").
#pragma once

#include <Menu.h>

class KListViewSettingMenu : public BMenu {
public:
    static constexpr int32 kSaveOpcode = 0;
    static constexpr int32 kRestoreOpcode = 1;

    KListViewSettingMenu(const char* title, uint32 command);
    ~KListViewSettingMenu() override;

    void AttachedToWindow() override;

    // Replaces every item by the save item, a separator and one item per
    // saved setting, aimed at the superitem's target. AttachedToWindow calls
    // it; tests call it directly.
    void Rebuild();

    uint32 Command() const { return fCommand; }

private:
    uint32 fCommand;
};

// KInfoStandInView: the small view that holds the info pane's place in the
// browser window until the real info pane exists.
//
// It keeps the entry the window last selected (the place where "New folder"
// creates) and shows its name, and under it the window's last failure, so
// the user sees what went wrong; it has no settings and no options menu.
#pragma once

#include <Entry.h>
#include <View.h>

#include <string>

class KInfoStandInView : public BView {
public:
    explicit KInfoStandInView(BRect frame);
    ~KInfoStandInView() override;

    void Draw(BRect updateRect) override;
    void GetPreferredSize(float* width, float* height) override;

    // B_ERROR when no entry is shown.
    status_t GetSelection(entry_ref* ref) const;
    void SetEntry(const entry_ref& ref);
    // "" clears the status line.
    void SetStatus(const char* text);
    const char* Status() const { return fStatus.c_str(); }

private:
    entry_ref fEntry;
    bool fHasEntry;
    std::string fStatus;
};

// KIconColumn: the list column in which the entry rows draw their icons; its
// header pop-up offers the two icon sizes.
//
// The column is always 34 wide (a row widens it on draw when an icon does
// not fit). Picking a size posts K_ICON_SIZE to the list, which applies it
// to its rows and to this column.
#pragma once

#include <Column.h>
#include <Mime.h>

class KIconColumn : public KColumn {
public:
    KIconColumn(const char* title, icon_size size, int32 flags, int32 actionFlags, alignment align,
                bool visible);
    explicit KIconColumn(BMessage* archive);
    ~KIconColumn() override;

    // Stores size (a size other than 16 and 32 is taken as 16) and sets the
    // width to 34.
    void SetIconSize(icon_size size);
    icon_size IconSize() const { return fIconSize; }

    // The KColumn fields and int32 "icon_column::which".
    status_t Archive(BMessage* archive, bool deep = true) const override;
    static BArchivable* Instantiate(BMessage* archive);

    void BuildPopupMenu(BPopUpMenu* menu) override;
    // Posts a K_ICON_SIZE message to header when it is a handler; false for
    // any other message.
    bool PopupMenuAction(KHeader* header, BMenuItem* item, BMessage* message) override;

private:
    icon_size fIconSize = B_MINI_ICON;
};

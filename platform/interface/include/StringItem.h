// BStringItem: a list row that shows one line of text.
//
// The text is copied; the row's height follows the list's font (Update).
#pragma once

#include <ListItem.h>

#include <string>

class BStringItem : public BListItem {
public:
    explicit BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
    explicit BStringItem(BMessage* archive);
    ~BStringItem() override;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;

    void DrawItem(BView* owner, BRect frame, bool complete = false) override;
    void Update(BView* owner, const BFont* font) override;

    virtual void SetText(const char* text);
    const char* Text() const { return fText.c_str(); }

private:
    std::string fText;
    float fBaselineOffset; // from the row's top, set by Update
};

// KTips: the filter add_tips() puts on a view (and on its children) that asks
// the tips manager for the view's tip when the pointer enters it.
//
// The filter never locks the manager: it posts to it without waiting. Its text
// and the view's address live in a small record the view, its children and the
// manager share, so the manager never follows a pointer to a view that is gone.
#pragma once

#include <MessageFilter.h>
#include <Messenger.h>
#include <String.h>

#include <memory>

class BView;
class KTipsManager;

namespace KTipsPrivate {
struct TipsGroup;
} // namespace KTipsPrivate

class KTips : public BMessageFilter {
public:
    // Made by KTipsManager::AddTips.
    KTips(std::shared_ptr<KTipsPrivate::TipsGroup> group, bool child, BMessenger manager);
    // Tells the manager, so a tip of a view that is gone comes down.
    ~KTips() override;

    filter_result Filter(BMessage* message, BHandler** target) override;

    // The text is shared by the view and its children.
    void SetText(const char* text);
    // A copy of the text ("" when empty).
    BString Text() const;
    // The view the tip belongs to (owned by its window or parent); only safe
    // to follow with that view's window locked.
    BView* Owner() const;
    int32 Id() const;
    bool IsChild() const;

private:
    std::shared_ptr<KTipsPrivate::TipsGroup> fGroup;
    bool fChild;
    BMessenger fManager;
};

// Helpers for the column list tests: a shown window quit at the end of the
// test, round trips through its queue, and pixels read back from what the
// headless display shows.
#pragma once

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>

#include <functional>
#include <string>
#include <vector>

#include "Column.h"
#include "ColumnListItem.h"

class BView;
class BWindow;

namespace column_list_test {

class ShownWindow {
public:
    explicit ShownWindow(BRect frame = BRect(100, 100, 499, 399));
    ~ShownWindow();
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    BWindow* Get() const { return fWindow; }
    // Before Show: the window takes ownership of view.
    void Add(BView* view);
    void Show();
    // Everything posted before, input included, has been handled and drawn.
    void Sync();
    void Locked(const std::function<void()>& work);
    // The colour shown at a point of the window's content.
    rgb_color Pixel(BPoint windowPoint);
    // A point of view in screen coordinates (for scripted input).
    BPoint ToScreen(BView* view, BPoint where);

private:
    BWindow* fWindow; // owned until Quit
    bool fShown = false;
};

// Polls until done answers true; false after timeout.
bool WaitUntil(const std::function<bool()>& done, bigtime_t timeout = 20000000);

bool SameColor(rgb_color a, rgb_color b);

// One cell as a row saw it drawn.
struct DrawnCell {
    std::string row;
    uint32 visibleIndex;
    std::string column;
    BRect cell;
};

// A row with a name and a key per column ID ('KEY1', 'KEY2'); it compares
// by the key of the column (0 for a NULL column or another ID), counts its
// comparisons and logs its cells.
class KeyRow : public KColumnListItem {
public:
    KeyRow(std::string name, std::string key1 = "", std::string key2 = "", uint32 level = 0,
           bool expanded = true);
    void DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                  bool complete) override;
    int32 Compare(KColumn* column, const BListItem* other) const override;
    bool GetSortKey(KColumn* column, std::string_view* key) const override;
    const std::string& Key(const KColumn* column) const;

    std::string name;
    std::string key1;
    std::string key2;
    std::vector<DrawnCell>* log = nullptr; // borrowed
    bool offersKey = false;
    static int comparisons;
};

inline constexpr uint32 kKey1 = 'KEY1';
inline constexpr uint32 kKey2 = 'KEY2';

KColumn* MakeColumn(const char* title, uint32 id, float width, int32 flags = 0,
                    int32 actions = K_COLUMN_SORT_ON_SELECT, bool visible = true,
                    alignment align = B_ALIGN_LEFT);

// The names of the rows, space separated, with a '.' per outline level.
std::string Names(const std::vector<BListItem*>& rows);

} // namespace column_list_test

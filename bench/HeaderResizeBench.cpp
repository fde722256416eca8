// Resizing a column through the header bar of a 6-column KColumnListView of
// 100,000 rows, scrolled to its middle, against the same resize over a list
// of 100 rows (target: within 1.2x, i.e. one screen's redraw, not a pass
// over all rows). Each step widens or narrows the second column by 10
// pixels the way a drag on its border does, and the window then draws what
// is pending. Prints the ratio.

#include "BenchSupport.h"

#include <ColumnListItem.h>
#include <ColumnListView.h>
#include <HeaderView.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 6;
constexpr uint32 kMsgResize = 'brsz';

// A row of six short texts.
class TextRow : public KColumnListItem {
public:
    explicit TextRow(int value) : fText(std::to_string(value)) {}
    void DrawCell(uint32 visibleIndex, KColumn*, BView* owner, BRect cell, bool) override {
        owner->DrawString(fText.c_str(), BPoint(cell.left + 2 + visibleIndex, cell.bottom - 3));
    }

private:
    std::string fText;
};

// Moves its second column's border to and fro on request, as a drag does.
class ResizingHeader : public KHeaderView {
public:
    using KHeaderView::KHeaderView;
    void MessageReceived(BMessage* message) override {
        if (message->what != kMsgResize) {
            KHeaderView::MessageReceived(message);
            return;
        }
        KColumn* column = Header()->ColumnAt(1);
        fWider = !fWider;
        ResizeColumn(column, BPoint(column->RightBorder() + (fWider ? 10 : -10), 5));
        Window()->UpdateIfNeeded();
        message->SendReply(B_REPLY);
    }

private:
    bool fWider = false;
};

void Resize(benchmark::State& state, int rows) {
    auto* window = new BWindow(BRect(0, 0, 599, 599), "bench", B_TITLED_WINDOW, 0);
    auto* list =
        new KColumnListView(BRect(0, 30, 599, 599), "list", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL);
    for (int c = 0; c < kColumns; c++) {
        list->AddColumn(new KColumn(("column " + std::to_string(c)).c_str(), 0, 90,
                                    K_COLUMN_SELECTABLE | K_COLUMN_RESIZABLE, 0, B_ALIGN_LEFT,
                                    true));
    }
    for (int i = 0; i < rows; i++)
        list->AddItem(new TextRow(i % 100));
    auto* header = new ResizingHeader(BRect(0, 0, 599, 29), "header", list, B_FOLLOW_LEFT_RIGHT, 0);
    window->AddChild(header);
    window->AddChild(list);
    window->Show();
    window->Lock();
    if (rows > 100)
        list->ScrollTo(BPoint(0, list->ItemFrame(rows / 2).top));
    window->Unlock();
    const BMessenger messenger(header);
    for (auto _ : state) {
        BMessage resize(kMsgResize);
        BMessage reply;
        if (messenger.SendMessage(&resize, &reply) != B_OK) {
            state.SkipWithError("the window did not answer");
            break;
        }
    }
    window->Lock();
    std::vector<BListItem*> items;
    for (int32 i = 0; i < list->CountItems(); i++)
        items.push_back(list->ItemAt(i));
    list->MakeEmpty();
    window->Quit();
    for (BListItem* item : items)
        delete item;
}

void BM_ResizeOver100Rows(benchmark::State& state) {
    Resize(state, 100);
}

void BM_ResizeOver100000Rows(benchmark::State& state) {
    Resize(state, 100000);
}

} // namespace

BENCHMARK(BM_ResizeOver100Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResizeOver100000Rows)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    setenv("CORVANE_DISPLAY", "headless", 0);
    benchmark::Initialize(&argc, argv);
    run_and_print_ratio("BM_ResizeOver100Rows", "BM_ResizeOver100000Rows",
                        "column resize over 100,000 rows against 100 rows", "<= 1.2x");
    return 0;
}

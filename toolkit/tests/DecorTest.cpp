// The decorative views: the animator thread, the drop zone, the banner and
// its pulse, and the views drawn through an off-screen buffer. Threads are
// stopped by joining, also from a window thread that holds its own lock.

#include "Animator.h"
#include "Banner.h"
#include "BannerPulse.h"
#include "DblBuffView.h"
#include "DropZone.h"
#include "OffscreenButton.h"
#include "OffscreenView.h"
#include "TipsFixture.h"

#include <Bitmap.h>
#include <Box.h>
#include <Message.h>
#include <Window.h>

#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using tips_test::ShownWindow;
using tips_test::WaitUntil;

namespace {

// Both members are atomic because Tick runs on the animator's thread while the test thread reads
// the count and sets the flag.
class CountingAnimator : public Animator {
public:
    CountingAnimator() : Animator(2000) {}
    // Stopping here, and not only in the base class, matters: once this destructor has finished,
    // the override of Tick and the two atomics are gone, and a thread still running would call
    // into them.
    ~CountingAnimator() override { Stop(); }

    std::atomic<int32> ticks{0};
    std::atomic<bool> stopFromTick{false};

protected:
    void Tick() override {
        ticks++;
        // This call comes from the animator's own thread, which cannot join itself, so the join
        // has to be left to a later call from another thread.
        if (stopFromTick)
            Stop();
    }
};

TEST(Animator, StopJoinsSoNoTickFollows) {
    CountingAnimator animator;
    EXPECT_FALSE(animator.IsRunning());
    ASSERT_EQ(animator.Start(), B_OK);
    EXPECT_EQ(animator.Start(), B_OK); // already running: nothing
    ASSERT_TRUE(WaitUntil([&] { return animator.ticks >= 3; }));
    // find_thread returns an id of zero or more when a thread of that name exists and a negative
    // error when none does, hence the two opposite comparisons around Stop.
    EXPECT_GE(find_thread("animator"), 0);
    animator.Stop();
    EXPECT_FALSE(animator.IsRunning());
    EXPECT_LT(find_thread("animator"), 0) << "joined, not left running";
    // The count is read after Stop has returned; read earlier, a last tick still under way could
    // change it and fail the comparison below.
    const int32 after = animator.ticks;
    snooze(20000); // ten delays: a thread left running would tick
    EXPECT_EQ(animator.ticks, after);

    animator.Toggle();
    EXPECT_TRUE(animator.IsRunning());
    animator.Toggle();
    EXPECT_FALSE(animator.IsRunning());
}

TEST(Animator, TickMayStopItsOwnThread) {
    CountingAnimator animator;
    animator.stopFromTick = true;
    ASSERT_EQ(animator.Start(), B_OK);
    ASSERT_TRUE(WaitUntil([&] { return !animator.IsRunning(); }));
    // The flag was set before Start, so the very first tick asks for the stop and a second one
    // must not happen.
    EXPECT_EQ(animator.ticks, 1);
    // The ended thread is joined before a new one starts.
    animator.stopFromTick = false;
    EXPECT_EQ(animator.Start(), B_OK);
    // The count carries on from the earlier run, so reaching 3 takes two more ticks from the new
    // thread.
    ASSERT_TRUE(WaitUntil([&] { return animator.ticks >= 3; }));
}

TEST(Animator, DestroyedWhileRunning) {
    auto animator = std::make_unique<CountingAnimator>();
    ASSERT_EQ(animator->Start(), B_OK);
    ASSERT_TRUE(WaitUntil([&] { return animator->ticks >= 1; }));
    animator.reset(); // joins; ASan and TSan see no tick on a dead object
}

// Copies the whole window into a bitmap and picks one pixel. The point is in window coordinates
// and must lie inside the bounds, since it is turned into an address without a range check. A
// failed read gives black with alpha 0.
rgb_color PixelOf(BWindow* window, BPoint where) {
    BBitmap pixels(window->Bounds(), B_RGB32);
    rgb_color color = {0, 0, 0, 0};
    if (BPrivate::headless::ReadWindowPixels(window, &pixels) != B_OK)
        return color;
    const auto* row = static_cast<const uint8*>(pixels.Bits()) +
                      static_cast<int32>(where.y) * pixels.BytesPerRow();
    // B_RGB32 takes four bytes a pixel in the order blue, green, red, so red is read from p[2].
    const uint8* p = row + static_cast<int32>(where.x) * 4;
    color = {p[2], p[1], p[0], 255};
    return color;
}

bool Same(rgb_color a, rgb_color b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(DropZone, StripesMarchAndStopFromTheWindowThread) {
    ShownWindow window;
    auto* zone =
        new DropZone(BRect(10, 10, 109, 69), "zone", 8, 2, 5000, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0);
    window->AddChild(zone);
    window.Show();
    ASSERT_EQ(BPrivate::headless::WaitForIdle(), B_OK);
    // The border is striped yellow and black; the box inside is black.
    int yellow = 0, black = 0;
    // Samples 16 neighbouring pixels in a row two below the zone's top edge at 10. Both colours
    // only have to occur, so the test does not depend on where a stripe begins.
    for (int x = 10; x < 26; x++) {
        const rgb_color c = PixelOf(window.Get(), BPoint(x, 12));
        yellow += Same(c, make_color(250, 250, 0));
        black += Same(c, make_color(0, 0, 0));
    }
    EXPECT_GT(yellow, 0);
    EXPECT_GT(black, 0);
    EXPECT_STREQ(zone->Box()->Name(), "box_zone");

    window.Locked([&] { zone->StartDropping(); });
    // The lock is taken anew for each poll and released in between; held throughout, it would keep
    // the window thread from handling the posted steps and the offset would stay put.
    EXPECT_TRUE(WaitUntil([&] {
        int32 offset = 0;
        window.Locked([&] { offset = zone->Offset(); });
        return offset >= 2;
    }));
    // Stopped by the window's own thread, with its lock held: the animator
    // only posts, so the join cannot wait on the window.
    int32 stoppedAt = -1;
    window.Locked([&] {
        zone->StopDropping();
        EXPECT_FALSE(zone->IsDropping());
        stoppedAt = zone->Offset();
    });
    // A step posted just before the stop may still be queued. The round trip lets it be handled,
    // and the offset must not move even then.
    window.Sync();
    window.Locked([&] { EXPECT_EQ(zone->Offset(), stoppedAt); });

    // Gone while dropping: the thread is joined first.
    window.Locked([&] {
        zone->StartDropping();
        window->RemoveChild(zone);
        delete zone;
    });
    EXPECT_LT(find_thread("animator"), 0);
}

// Counts how often the text has run out. EndOfText may be called on another thread than the
// test's, so the count is atomic.
class CountingBanner : public KBanner {
public:
    using KBanner::KBanner;
    std::atomic<int32> ends{0};

protected:
    void EndOfText() override { ends++; }
};

TEST(Banner, ScrollsLeftAndStartsAgainAtTheRight) {
    ShownWindow window;
    auto* banner = new CountingBanner(BRect(10, 10, 49, 29), "banner", "Hi", true, 10000);
    window->AddChild(banner);
    // Read before the window runs: once it does, the pulse may move the text
    // before the first look.
    float start = 0, width = 0;
    window.Locked([&] {
        EXPECT_STREQ(banner->Text(), "HI");
        start = banner->Position();
        width = banner->TextWidth();
    });
    window.Show();
    EXPECT_FLOAT_EQ(start, 40);
    EXPECT_GT(width, 0);
    EXPECT_TRUE(WaitUntil([&] {
        float position = start;
        window.Locked([&] { position = banner->Position(); });
        return position < start;
    }));
    EXPECT_TRUE(WaitUntil([&] { return banner->ends >= 1; }));
    EXPECT_GE(find_thread("banner pulse"), 0);

    // Detached and destroyed by the window's thread while the pulse thread
    // may be waiting for that window: it gives up after one interval.
    window.Locked([&] {
        window->RemoveChild(banner);
        delete banner;
    });
    EXPECT_LT(find_thread("banner pulse"), 0);
}

TEST(Banner, ArchiveKeepsCaseAndInterval) {
    KBanner banner(BRect(0, 0, 99, 19), "banner", "text", true, 25000);
    BMessage archive;
    ASSERT_EQ(banner.Archive(&archive), B_OK);
    EXPECT_TRUE(archive.GetBool("banner:uppercase", false));
    // Instantiate hands back a new object that the caller owns; the smart pointer frees it also
    // when an assertion below returns early.
    std::unique_ptr<BArchivable> copy(KBanner::Instantiate(&archive));
    auto* restored = dynamic_cast<KBanner*>(copy.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Interval(), 25000);
    // The text is set after restoring, so the capitals show that the setting itself came through
    // the archive and not just text that was already converted.
    restored->SetText("abc");
    EXPECT_STREQ(restored->Text(), "ABC");

    BMessage other;
    // The archive names another class, which Instantiate has to refuse with a null pointer.
    other.AddString("class", "BView");
    EXPECT_EQ(KBanner::Instantiate(&other), nullptr);
}

TEST(BannerPulse, PausedPulseStopsToo) {
    // The view never gets a window, so this covers just the thread's start, pause and stop,
    // without any drawing.
    BView view(BRect(0, 0, 9, 9), "unattached", B_FOLLOW_LEFT | B_FOLLOW_TOP, 0);
    KBannerPulse pulse(&view, 1000);
    ASSERT_EQ(pulse.Start(), B_OK);
    EXPECT_TRUE(pulse.IsRunning());
    pulse.Pause(true);
    EXPECT_TRUE(pulse.IsPaused());
    // The pulse is still paused here. Stop has to wake or get past the pause, or the test would
    // hang while waiting for the thread.
    pulse.Stop();
    EXPECT_FALSE(pulse.IsRunning());
}

class RecordingOffscreen : public KOffscreenView {
public:
    RecordingOffscreen(BRect frame)
        : KOffscreenView(frame, "offscreen", B_FOLLOW_LEFT | B_FOLLOW_TOP, 0) {}
    std::vector<BRect> drawn; // written and read with the window locked

protected:
    // Notes each rectangle it is asked to redraw and fills just that part with blue, so the test
    // can check both the requests and the pixels that reach the screen.
    void DrawOffscreen(BView* offscreen, BRect rect) override {
        drawn.push_back(rect);
        offscreen->SetHighColor(0, 0, 200);
        offscreen->FillRect(rect);
    }
};

TEST(OffscreenView, RedrawsOnlyWhatIsStale) {
    ShownWindow window;
    auto* view = new RecordingOffscreen(BRect(10, 10, 59, 39));
    window->AddChild(view);
    window.Show();
    ASSERT_EQ(BPrivate::headless::WaitForIdle(), B_OK);
    window.Locked([&] {
        ASSERT_EQ(view->drawn.size(), 1u);
        // The frame is 50 by 30 pixels, so the first drawing covers the whole buffer, from 0 to 49
        // and 0 to 29 in the view's own coordinates.
        EXPECT_EQ(view->drawn[0], BRect(0, 0, 49, 29));
        EXPECT_FALSE(view->NeedUpdate());
        view->Invalidate(); // a copy only
    });
    window.Sync();
    window.Locked([&] {
        EXPECT_EQ(view->drawn.size(), 1u);
        // Unlike Invalidate, this marks part of the buffer itself as stale, so the next update
        // draws that rectangle and no more.
        view->InvalidateBuffer(BRect(5, 5, 9, 9));
        EXPECT_TRUE(view->NeedUpdate());
    });
    window.Sync();
    window.Locked([&] {
        ASSERT_EQ(view->drawn.size(), 2u);
        EXPECT_EQ(view->drawn[1], BRect(5, 5, 9, 9));
    });
    ASSERT_EQ(BPrivate::headless::WaitForIdle(), B_OK);
    // Window point (20, 20) is (10, 10) in the view, outside the second rectangle, which ends at
    // 9. Its blue therefore dates from the first drawing and shows that the buffer kept it.
    EXPECT_TRUE(Same(PixelOf(window.Get(), BPoint(20, 20)), make_color(0, 0, 200)));
}

TEST(DblBuffView, BufferFollowsTheViewSize) {
    ShownWindow window;
    auto* view = new KDblBuffView(BRect(10, 10, 59, 39), "dbl", B_FOLLOW_LEFT | B_FOLLOW_TOP, 0);
    window->AddChild(view);
    window.Show();
    window.Locked([&] {
        ASSERT_NE(view->DblBuffer(), nullptr);
        EXPECT_EQ(view->DblBuffer()->Bounds(), BRect(0, 0, 49, 29));
        ASSERT_NE(view->OffscreenView(), nullptr);
        // ResizeTo takes sizes one less than the pixel count: 79 and 19 mean 80 by 20 pixels and
        // bounds ending at 79 and 19.
        view->ResizeTo(79, 19);
    });
    window.Sync();
    window.Locked([&] { EXPECT_EQ(view->DblBuffer()->Bounds(), BRect(0, 0, 79, 19)); });
    window.Locked([&] {
        // A zero width is refused, and the earlier buffer is dropped too instead of being kept at
        // its old size. The Sync below then runs the view without a buffer.
        EXPECT_FALSE(view->InitBuffer(0, 10));
        EXPECT_EQ(view->DblBuffer(), nullptr);
        view->InvalidateBuffer(view->Bounds()); // no buffer: nothing to do
    });
    window.Sync();
}

struct ButtonCase {
    const char* name;
    int32 workspace;
    rgb_color color;
};

class OffscreenButtonTest : public ::testing::TestWithParam<ButtonCase> {};

// The platform's only workspace is the first: its button is red.
TEST_P(OffscreenButtonTest, ColourTellsTheCurrentWorkspace) {
    ShownWindow window;
    auto* button = new KOffscreenButton(BRect(10, 10, 29, 29), "ws", GetParam().workspace,
                                        B_FOLLOW_LEFT | B_FOLLOW_TOP, 0);
    window->AddChild(button);
    window.Show();
    // Click takes a point on the screen, while PixelOf below takes one in the window.
    BPrivate::headless::Click(BPoint(115, 115));
    ASSERT_EQ(BPrivate::headless::WaitForIdle(), B_OK);
    EXPECT_TRUE(Same(PixelOf(window.Get(), BPoint(15, 15)), GetParam().color));
}

// Workspace numbers count from one here. The row with 0 catches a button that compares with a
// zero-based index, as it would then turn red. The name becomes part of the test's name, so it has
// to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Workspaces, OffscreenButtonTest,
                         ::testing::Values(ButtonCase{"First", 1, make_color(230, 0, 0)},
                                           ButtonCase{"Second", 2, make_color(100, 100, 100)},
                                           ButtonCase{"None", 0, make_color(100, 100, 100)}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

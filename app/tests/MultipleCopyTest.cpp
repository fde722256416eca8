// The "File Copy..." window over the real copy engine: files of the
// scripted volume copied into a local folder, the reader gated so the test
// decides where the copy stands when the user pauses, stops, closes or
// answers an error.

#include "KMultipleCopy.h"
#include "ProgressFixture.h"
#include "ProgressWindowParts.h"

#include <Bitmap.h>
#include <KActionRecursiveCopy.h>
#include <KEncapsuledEntry.h>
#include <KFeedBack.h>
#include <KThread.h>
#include <Message.h>
#include <View.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace copy_test;
using namespace progress_test;

namespace {

constexpr int64 kChunk = 65536;

class MultipleCopy : public ::testing::Test {
protected:
    void TearDown() override { ScriptedVolume::Get()->Clear(); }

    // Files "a" (gated, 256 chunks) and "b" (free) of the scripted volume.
    BMessage TwoFiles() {
        ScriptedVolume* volume = ScriptedVolume::Get();
        const int32 device = volume->Device();
        for (auto [id, name] : {std::pair<int64, const char*>{1, "a"}, {2, "b"}})
            volume->AddEntry(id, new ScriptedEntry(device, id, name, false));
        volume->makeReader = [this](entry_ref* ref) -> KDataAccess* {
            if (ref->directory == 1)
                return new GatedReader(ref, fData, fGate, kChunk);
            return new GatedReader(ref, "bee", std::make_shared<Gate>(), kChunk);
        };
        BMessage refs(B_SIMPLE_DATA);
        entry_ref a = volume->RefFor(1, "a");
        entry_ref b = volume->RefFor(2, "b");
        refs.AddRef("refs", &a);
        refs.AddRef("refs", &b);
        return refs;
    }

    // Opens the window on the two files; the gate lets `allowed` bytes of
    // "a" through.
    BMessenger Start(int64 allowed) {
        BMessage refs = TwoFiles();
        fGate->SetAllowed(allowed);
        entry_ref folderRef = RefFor(scratch.Path());
        KEncapsuledEntry folder(&folderRef);
        window = new KMultipleCopy();
        BMessenger messenger(window);
        EXPECT_EQ(window->Run(refs, folder.Entry()), B_OK);
        return messenger;
    }

    int32 CopyState() { return window->Copy()->State(); }

    ScratchFolder scratch;
    // Long enough that a stop or close lands well before the gate, opened
    // a chunk at a time, has let the whole file through.
    std::string fData = std::string(256 * kChunk, 'a');
    std::shared_ptr<Gate> fGate = std::make_shared<Gate>();
    KMultipleCopy* window = nullptr; // deletes itself when it quits
};

// Pauses a copy inside "a" after its first chunk and sees it hold.
void PauseAfterFirstChunk(MultipleCopy& test, const BMessenger& messenger, Gate& gate,
                          const std::function<int32()>& state) {
    ASSERT_TRUE(gate.WaitForDelivered(kChunk));
    messenger.SendMessage(K_PAUSE_RESUME);
    ASSERT_TRUE(Sync(messenger));
    gate.Allow(kChunk);
    ASSERT_TRUE(WaitUntil([&] { return state() == KThread::K_THREAD_SUSPENDED; }));
    const int64 delivered = gate.Delivered();
    gate.Allow(kEverything);
    ASSERT_TRUE(Sync(messenger));
    EXPECT_EQ(gate.Delivered(), delivered) << "a paused copy went on reading";
    EXPECT_EQ(state(), KThread::K_THREAD_SUSPENDED);
    (void)test;
}

TEST_F(MultipleCopy, PauseHoldsTheCopyAndPlayResumesIt) {
    AlertRecorder alerts([](const auto&) { return "Abort"; });
    const BMessenger messenger = Start(kChunk);
    ASSERT_NO_FATAL_FAILURE(
        PauseAfterFirstChunk(*this, messenger, *fGate, [this] { return CopyState(); }));
    messenger.SendMessage(K_PAUSE_RESUME);
    ASSERT_TRUE(WaitGone(messenger));
    EXPECT_EQ(ReadFile(scratch / "a"), fData);
    EXPECT_EQ(ReadFile(scratch / "b"), "bee");
    EXPECT_TRUE(alerts.Asked().empty());
}

// Stop while paused, stop while running, and closing mid-file all end the
// copy without a trace of the file being copied; nothing after it starts.
struct StopRow {
    const char* name;
    bool pauseFirst;
    uint32 command;
};

class MultipleCopyStop : public MultipleCopy, public ::testing::WithParamInterface<StopRow> {};

TEST_P(MultipleCopyStop, EndsTheCopyAndLeavesNoPartialFile) {
    const StopRow& row = GetParam();
    AlertRecorder alerts([](const auto&) { return "Abort"; });
    const BMessenger messenger = Start(kChunk);
    if (row.pauseFirst) {
        ASSERT_NO_FATAL_FAILURE(
            PauseAfterFirstChunk(*this, messenger, *fGate, [this] { return CopyState(); }));
    } else {
        ASSERT_TRUE(fGate->WaitForDelivered(kChunk));
    }
    messenger.SendMessage(row.command);
    ASSERT_TRUE(DrainUntilGone(messenger, *fGate, kChunk));
    EXPECT_LT(fGate->Delivered(), static_cast<int64>(fData.size()));
    EXPECT_EQ(ListFolder(scratch.Path()), std::vector<std::string>{});
    EXPECT_TRUE(alerts.Asked().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, MultipleCopyStop,
                         ::testing::Values(StopRow{"StopRunning", false, K_STOP},
                                           StopRow{"StopPaused", true, K_STOP},
                                           StopRow{"CloseRunning", false, B_QUIT_REQUESTED},
                                           StopRow{"ClosePaused", true, B_QUIT_REQUESTED}),
                         [](const auto& info) { return std::string(info.param.name); });

// "a" fails after its first chunk; each answer of the error alert.
struct AnswerRow {
    const char* answer;
    bool secondCopied;
};

class MultipleCopyAnswer : public MultipleCopy, public ::testing::WithParamInterface<AnswerRow> {};

TEST_P(MultipleCopyAnswer, DecidesWhatHappensAfterAFailedFile) {
    const AnswerRow& row = GetParam();
    AlertRecorder alerts([&](const auto&) { return row.answer; });
    fGate->failAt = kChunk;
    const BMessenger messenger = Start(kEverything);
    ASSERT_TRUE(WaitGone(messenger));

    const auto asked = alerts.Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Copy Error");
    EXPECT_EQ(asked[0].text, "error reading from source file: I/O error");
    EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Ignore", "Continue", "Abort"}));
    // The failed file leaves nothing; the next one goes on unless aborted.
    EXPECT_EQ(ListFolder(scratch.Path()),
              row.secondCopied ? std::vector<std::string>{"b"} : std::vector<std::string>{});
    if (row.secondCopied) {
        EXPECT_EQ(ReadFile(scratch / "b"), "bee");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MultipleCopyAnswer,
                         ::testing::Values(AnswerRow{"Ignore", true}, AnswerRow{"Continue", true},
                                           AnswerRow{"Abort", false}),
                         [](const auto& info) { return std::string(info.param.answer); });

TEST_F(MultipleCopy, ACopyThatCannotStartSaysSoOnceAndCloses) {
    AlertRecorder alerts([](const auto&) { return "OK"; });
    BMessage refs = TwoFiles();
    window = new KMultipleCopy();
    const BMessenger messenger(window);
    EXPECT_NE(window->Run(refs, nullptr), B_OK);
    ASSERT_TRUE(WaitGone(messenger));
    const auto asked = alerts.Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Copy Error");
    EXPECT_EQ(asked[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(ListFolder(scratch.Path()), std::vector<std::string>{});
}

TEST_F(MultipleCopy, AnErrorWithoutTextSaysUnknownError) {
    AlertRecorder alerts([](const auto&) { return "OK"; });
    window = new KMultipleCopy();
    const BMessenger messenger(window);
    window->Show();
    BMessage error(K_FEEDBACK);
    error.AddInt32("action", K_FEEDBACK_ERROR);
    messenger.SendMessage(&error);
    ASSERT_TRUE(Sync(messenger));
    messenger.SendMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(WaitGone(messenger));
    const auto asked = alerts.Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "unknown error");
}

// Finds a pixel of colour inside the view's frame on the window.
bool ShowsColour(KMultipleCopy* window, const char* viewName, rgb_color colour) {
    if (BPrivate::headless::WaitForIdle(kTimeout) != B_OK || !window->Lock())
        return false;
    BView* view = window->FindView(viewName);
    const BRect frame = view != nullptr
                            ? view->ConvertToScreen(view->Bounds())
                                  .OffsetByCopy(-window->Frame().left, -window->Frame().top)
                            : BRect();
    const BRect bounds = window->Bounds();
    window->Unlock();
    if (view == nullptr)
        return false;
    BBitmap pixels(bounds, B_RGB32);
    if (BPrivate::headless::ReadWindowPixels(window, &pixels) != B_OK)
        return false;
    for (int32 y = static_cast<int32>(frame.top); y <= static_cast<int32>(frame.bottom); ++y)
        for (int32 x = static_cast<int32>(frame.left); x <= static_cast<int32>(frame.right); ++x) {
            if (x < 0 || y < 0 || x >= pixels.PixelWidth() || y >= pixels.PixelHeight())
                continue;
            const uint8* p =
                static_cast<const uint8*>(pixels.Bits()) + y * pixels.BytesPerRow() + 4 * x;
            if (p[2] == colour.red && p[1] == colour.green && p[0] == colour.blue)
                return true;
        }
    return false;
}

TEST_F(MultipleCopy, TheButtonsShowTheirIcons) {
    AlertRecorder alerts([](const auto&) { return "Abort"; });
    const BMessenger messenger = Start(kChunk);
    ASSERT_TRUE(fGate->WaitForDelivered(kChunk));
    // The palette's blue of the pause bars, red of the stop square, green of
    // the play triangle.
    const rgb_color blue = {51, 102, 255, 255};
    const rgb_color red = {255, 51, 51, 255};
    const rgb_color green = {51, 204, 51, 255};
    EXPECT_TRUE(ShowsColour(window, "pause/play", blue));
    EXPECT_FALSE(ShowsColour(window, "pause/play", green));
    EXPECT_TRUE(ShowsColour(window, "stop", red));
    // Pressed, the toggle shows "play".
    window->Lock();
    BView* pause = window->FindView("pause/play");
    const BPoint centre = pause->ConvertToScreen(pause->Bounds()).LeftTop() + BPoint(12, 12);
    window->Unlock();
    BPrivate::headless::Click(centre);
    ASSERT_TRUE(Sync(messenger));
    EXPECT_TRUE(ShowsColour(window, "pause/play", green));
    messenger.SendMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(DrainUntilGone(messenger, *fGate, kChunk));
}

} // namespace

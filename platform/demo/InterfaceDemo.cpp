// A window over the interface kit: shapes, text in the three system fonts, a
// bitmap (the picture given on the command line, or a generated gradient),
// and mouse feedback: a cross follows the pointer, dragging draws a rubber
// band, and the last click count is shown. Closing the window quits.
//
// corvane-interface-demo [picture] [--snapshot out.png]: with --snapshot the
// demo moves the pointer and drags over its window by itself, saves what the
// window shows as a PNG and quits (a check that needs no person).

#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <Font.h>
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <MessageRunner.h>
#include <TranslationUtils.h>
#include <View.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

const char* kSignature = "application/x-vnd.QZPV-Corvane-interface-demo";
constexpr uint32 kMsgSnapshot = 'snap';
// Arm length of the cross in pixels, measured from the pointer: each line runs from -8 to +8.
constexpr float kCross = 8;

// Returns null if the bitmap cannot be set up, in which case DemoView draws no picture. Blue falls
// and red rises from left to right, green rises downwards: pixel (127, 95) gets blue 1, green 190
// and red 254, so no channel overflows a byte.
std::unique_ptr<BBitmap> make_gradient() {
    auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, 127, 95), B_RGB32);
    if (bitmap->InitCheck() != B_OK)
        return nullptr;
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int32 y = 0; y < 96; ++y) {
        for (int32 x = 0; x < 128; ++x) {
            // Rows are stepped by BytesPerRow, as a bitmap may pad its rows. B_RGB32 takes four
            // bytes a pixel, in the order blue, green, red, unused.
            uint8* pixel = bits + y * bitmap->BytesPerRow() + x * 4;
            pixel[0] = static_cast<uint8>(255 - x * 2); // blue
            pixel[1] = static_cast<uint8>(y * 2);       // green
            pixel[2] = static_cast<uint8>(x * 2);       // red
            pixel[3] = 255;
        }
    }
    return bitmap;
}

// The mouse hooks draw nothing themselves: they update the state fields and invalidate the areas
// affected, and Draw later paints everything from those fields. Any new feedback must therefore be
// covered by InvalidateFeedback as well as DrawFeedback.
class DemoView : public BView {
public:
    DemoView(BRect frame, std::unique_ptr<BBitmap> picture)
        : BView(frame, "demo", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS),
          fPicture(std::move(picture)) {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        // Text edges are blended towards the low colour, so it has to match the background.
        SetLowColor(ViewColor());
    }

    // Ignores the update rectangle and redraws everything, leaving the clipping to the system. The
    // feedback comes last so that the cross and band lie over the shapes and picture.
    void Draw(BRect) override {
        DrawShapes();
        DrawText();
        if (fPicture != NULL) {
            // The box is 192 by 144 pixels, so the 128 by 96 gradient is enlarged 1.5 times. A
            // picture of other proportions is stretched to fit.
            const BRect box(20, 250, 20 + 191, 250 + 143);
            DrawBitmap(fPicture.get(), fPicture->Bounds(), box);
            SetHighColor(0, 0, 0);
            // Drawn one pixel outside the box so that the frame covers none of the picture.
            StrokeRect(box.InsetByCopy(-1, -1));
        }
        DrawFeedback();
    }

    void MouseDown(BPoint where) override {
        // Stays 1 if the current message is absent or has no click count.
        int32 clicks = 1;
        if (BMessage* message = Window()->CurrentMessage())
            message->FindInt32("clicks", &clicks);
        fClicks = clicks;
        fDragging = true;
        fAnchor = where;
        fBand = BRect(where, where);
        // Keeps pointer events coming to this view until the button is released, even outside its
        // bounds. Otherwise a drag ending elsewhere would miss its MouseUp and fDragging would
        // stay set.
        SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
        Invalidate(StatusRect());
    }

    void MouseMoved(BPoint where, uint32 transit, const BMessage*) override {
        // Called before and after the state changes: the first call erases the cross and band at
        // their old place, the second has them drawn at the new one.
        InvalidateFeedback();
        fInside = transit != B_EXITED_VIEW && transit != B_OUTSIDE_VIEW;
        fPointer = where;
        if (fDragging) {
            // A BRect is valid only with left <= right and top <= bottom, so the corners are
            // sorted. Dragging from (300, 300) to (250, 340) gives the band (250, 300, 300, 340).
            fBand.Set(std::min(fAnchor.x, where.x), std::min(fAnchor.y, where.y),
                      std::max(fAnchor.x, where.x), std::max(fAnchor.y, where.y));
        }
        InvalidateFeedback();
    }

    void MouseUp(BPoint) override {
        InvalidateFeedback();
        // fBand is kept, so the last band stays visible after the release until the next press
        // replaces it.
        fDragging = false;
    }

    // The status area reaches to the view's right edge and so changes with the width. This hook is
    // called only because of B_FRAME_EVENTS in the constructor.
    void FrameResized(float, float) override { Invalidate(); }

private:
    BRect StatusRect() const { return BRect(240, 250, Bounds().right - 10, 290); }

    void InvalidateFeedback() {
        // One pixel wider than the cross on each side, and two wider than the band below, so that
        // no edge of the old drawing is left behind.
        Invalidate(BRect(fPointer.x - kCross - 1, fPointer.y - kCross - 1, fPointer.x + kCross + 1,
                         fPointer.y + kCross + 1));
        // A default BRect is invalid, which skips this until the first press.
        if (fDragging || fBand.IsValid())
            Invalidate(fBand.InsetByCopy(-2, -2));
        Invalidate(StatusRect());
    }

    void DrawShapes() {
        SetHighColor(200, 40, 40);
        FillRect(BRect(20, 20, 79, 69));
        SetHighColor(40, 40, 200);
        StrokeRect(BRect(90, 20, 149, 69));
        SetHighColor(40, 160, 40);
        FillRoundRect(BRect(160, 20, 229, 69), 10, 10);
        SetHighColor(230, 160, 0);
        FillEllipse(BRect(240, 20, 309, 69));
        SetHighColor(120, 0, 160);
        SetPenSize(3);
        StrokeEllipse(BRect(320, 20, 389, 69));
        SetPenSize(1);
        SetHighColor(0, 120, 160);
        // Angles are in degrees, counterclockwise from three o'clock: a start of 30 and a span of
        // 270 end at 300, leaving a quarter open.
        FillArc(BRect(400, 20, 459, 79), 30, 270);
        SetHighColor(0, 0, 0);
        FillTriangle(BPoint(480, 69), BPoint(510, 20), BPoint(540, 69), B_MIXED_COLORS);
        const BPoint star[5] = {BPoint(570, 69), BPoint(590, 20), BPoint(610, 69), BPoint(560, 38),
                                BPoint(620, 38)};
        SetHighColor(160, 0, 0);
        StrokePolygon(star, 5, true);
        // The count must cover the AddLine calls that follow, and nothing appears until
        // EndLineArray. The last line, i = 15, starts at x = 110 with red 240 and blue 15.
        BeginLineArray(16);
        for (int32 i = 0; i < 16; ++i) {
            const float x = 20 + i * 6;
            AddLine(BPoint(x, 90), BPoint(x + 40, 130),
                    make_color(static_cast<uint8>(i * 16), 0, static_cast<uint8>(255 - i * 16)));
        }
        EndLineArray();
        // Alpha counts only in this mode: 96 of 255 lets the shapes underneath show through at
        // about 38 percent blue. The mode is set back below, or later drawing would be blended
        // too.
        SetDrawingMode(B_OP_ALPHA);
        SetHighColor(0, 0, 255, 96);
        FillRect(BRect(50, 40, 180, 110));
        SetDrawingMode(B_OP_COPY);
    }

    void DrawText() {
        SetHighColor(0, 0, 0);
        SetFont(be_plain_font);
        DrawString("Plain: The quick brown fox jumps over the lazy dog", BPoint(180, 160));
        SetFont(be_bold_font);
        DrawString("Bold: Corvane browses files", BPoint(180, 185));
        SetFont(be_fixed_font);
        DrawString("Fixed: 0123456789 {}[]()", BPoint(180, 210));
        BFont big(be_plain_font);
        big.SetSize(20);
        SetFont(&big);
        SetHighColor(90, 0, 120);
        DrawString("Big text", BPoint(180, 240));
        // Restores the plain font, which DrawFeedback relies on for the status line.
        SetFont(be_plain_font);
    }

    void DrawFeedback() {
        SetHighColor(0, 0, 0);
        char status[128];
        std::snprintf(status, sizeof(status), "pointer %.0f, %.0f   clicks %d%s", fPointer.x,
                      fPointer.y, static_cast<int>(fClicks), fDragging ? "   dragging" : "");
        DrawString(status, BPoint(240, 270));
        // During a drag the band shows even with no width. Afterwards it needs some, so a plain
        // click leaves nothing behind.
        if (fBand.IsValid() && (fDragging || fBand.Width() > 0)) {
            SetHighColor(0, 0, 255);
            StrokeRect(fBand);
        }
        if (fInside) {
            SetHighColor(255, 0, 0);
            StrokeLine(BPoint(fPointer.x - kCross, fPointer.y),
                       BPoint(fPointer.x + kCross, fPointer.y));
            StrokeLine(BPoint(fPointer.x, fPointer.y - kCross),
                       BPoint(fPointer.x, fPointer.y + kCross));
        }
    }

    std::unique_ptr<BBitmap> fPicture;
    BPoint fPointer;
    BPoint fAnchor;
    BRect fBand;
    bool fInside = false;
    bool fDragging = false;
    int32 fClicks = 0;
};

// Arguments arrive first, then ReadyToRun builds the window and, if a snapshot path was given,
// sends this application one delayed message. MessageReceived answers it by playing a drag, saving
// the window and quitting.
class DemoApplication : public BApplication {
public:
    DemoApplication() : BApplication(kSignature) {}

    void ArgvReceived(int32 argc, char** argv) override {
        for (int32 i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--snapshot") == 0 && i + 1 < argc)
                fSnapshotPath = argv[++i];
            else
                fPicturePath = argv[i];
        }
    }

    void MessageReceived(BMessage* message) override {
        if (message->what != kMsgSnapshot) {
            BApplication::MessageReceived(message);
            return;
        }
        namespace headless = BPrivate::headless;
        // The window runs in its own thread, so its frame is read under its lock. The lock is
        // released before the waiting below, as the window needs it to handle the mouse events and
        // draw.
        if (!fWindow->Lock())
            return;
        const BPoint origin = fWindow->Frame().LeftTop();
        fWindow->Unlock();
        // The simulated mouse works in screen coordinates, so the window's corner is added. In the
        // view the drag goes from (300, 300) to (460, 400), giving a band 160 wide and 100 high.
        headless::MoveMouse(origin + BPoint(300, 300));
        headless::PressButtons(B_PRIMARY_MOUSE_BUTTON);
        headless::MoveMouse(origin + BPoint(420, 380));
        headless::MoveMouse(origin + BPoint(460, 400));
        headless::WaitForIdle(5000000);
        const status_t status = headless::SaveWindowPNG(fWindow, fSnapshotPath.c_str());
        // Released only after the save, so the picture shows the drag still in progress, with the
        // status text saying so.
        headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
        if (status != B_OK)
            std::fprintf(stderr, "corvane-interface-demo: cannot save %s\n", fSnapshotPath.c_str());
        else
            std::printf("saved %s\n", fSnapshotPath.c_str());
        PostMessage(B_QUIT_REQUESTED);
    }

    void ReadyToRun() override {
        std::unique_ptr<BBitmap> picture;
        if (!fPicturePath.empty()) {
            picture.reset(BTranslationUtils::GetBitmap(fPicturePath.c_str()));
            if (picture == NULL)
                std::fprintf(stderr, "corvane-interface-demo: cannot read the picture %s\n",
                             fPicturePath.c_str());
        }
        if (picture == NULL)
            picture = make_gradient();
        auto* window = new BWindow(BRect(100, 100, 739, 539), "Interface demo", B_TITLED_WINDOW,
                                   B_QUIT_ON_WINDOW_CLOSE);
        // The view takes over the picture and the window the view, so neither is deleted here.
        window->AddChild(new DemoView(window->Bounds(), std::move(picture)));
        window->SetSizeLimits(320, 2000, 240, 2000);
        window->Show();
        fWindow = window;
        if (!fSnapshotPath.empty()) {
            BMessage snapshot(kMsgSnapshot);
            // Sent once, after 300000 microseconds (0.3 seconds). fWindow is already set by then,
            // which the handler depends on.
            BMessageRunner::StartSending(BMessenger(this), &snapshot, 300000, 1);
        }
    }

private:
    std::string fPicturePath;
    std::string fSnapshotPath;
    BWindow* fWindow = NULL; // the demo window; it quits the application when it goes
};

} // namespace

int main() {
    DemoApplication application;
    if (application.InitCheck() != B_OK) {
        std::fprintf(stderr, "corvane-interface-demo: cannot start the application\n");
        return 1;
    }
    application.Run();
    return 0;
}

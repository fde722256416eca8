// Drawing 50 rows of 6 text cells into a 1000x800 window: a view's Draw draws
// the 300 strings in one update pass of a headless window (erase, draw,
// present), against the same strings drawn directly with one pango layout on
// a cairo image surface of the same size that is cleared first. Prints the
// ratio (target: at most 1.5x).

#include "BenchSupport.h"
#include "DrawTiming.h"

#include <Font.h>
#include <View.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
// Fifty rows of 16 pixels fill the 800 of height exactly, and six columns of 160 take 960 of the
// 1000 across.
constexpr int kRows = 50;
constexpr int kColumns = 6;
constexpr float kColumnWidth = 160;
constexpr float kRowHeight = 16;

struct Cell {
    std::string text;
    float x;
    float y; // baseline
};

// The strings are built on the first call and kept, so both benchmarks draw the same text at the
// same places.
const std::vector<Cell>& Cells() {
    static const std::vector<Cell> cells = [] {
        static const char* kinds[] = {"image/jpeg", "text/plain", "application/zip", "audio/mpeg",
                                      "folder"};
        std::vector<Cell> out;
        for (int row = 0; row < kRows; ++row) {
            // Row 0 has its baseline at 12 and row 49 at 49 * 16 + 12 = 796, still inside the
            // height of 800.
            const float baseline = row * kRowHeight + 12;
            // In the size column the modulo applies before 12 is added: row 49 gives 1813 % 900 =
            // 13, so its text is "25.9 KB". Its minutes reach 59, so more than 50 rows would give
            // impossible times.
            const std::string texts[kColumns] = {
                "holiday_photo_" + std::to_string(row) + ".jpg",
                std::to_string(12 + row * 37 % 900) + "." + std::to_string(row % 10) + " KB",
                kinds[row % 5],
                "2024-05-" + std::to_string(10 + row % 20) + " 12:" + std::to_string(10 + row),
                "/home/user/Pictures/" + std::to_string(row),
                "rw-r--r--"};
            for (int column = 0; column < kColumns; ++column)
                out.push_back({texts[column], column * kColumnWidth + 4, baseline});
        }
        return out;
    }();
    return cells;
}

class TextView : public DrawnOnRequest<BView> {
public:
    // BRect edges are inclusive: a right edge at 999 makes 1000 pixels, the width of the cairo
    // surface.
    TextView()
        : DrawnOnRequest<BView>(BRect(0, 0, kWidth - 1, kHeight - 1), "text", B_FOLLOW_ALL,
                                B_WILL_DRAW) {}

    void Draw(BRect) override {
        SetHighColor(0, 0, 0);
        for (const Cell& cell : Cells())
            DrawString(cell.text.c_str(), BPoint(cell.x, cell.y));
    }
};

void BM_PangoCairo(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    // An absolute size counts device units times PANGO_SCALE, so the font is 12 pixels whatever
    // the resolution.
    pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // Pango places a layout by its top left corner while a cell's y is a baseline, so this
    // distance is subtracted for each cell. One reading is enough because the font stays the same.
    const int baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
    for (auto _ : state) {
        // Clearing belongs inside the timed loop, since the view's pass erases as well.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const Cell& cell : Cells()) {
            pango_layout_set_text(layout, cell.text.c_str(), static_cast<int>(cell.text.size()));
            cairo_move_to(cr, cell.x, cell.y - baseline);
            pango_cairo_show_layout(cr, layout);
        }
        // Pending drawing must be finished before the pixels are reached directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_ViewDrawString(benchmark::State& state) {
    DrawTiming timing(BRect(0, 0, kWidth - 1, kHeight - 1), new TextView());
    timing.Run(state);
}

} // namespace

BENCHMARK(BM_PangoCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewDrawString)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The final 0 keeps a display already set in the environment.
    setenv("CORVANE_DISPLAY", "headless", 0);
    benchmark::Initialize(&argc, argv);
    run_and_print_ratio("BM_PangoCairo", "BM_ViewDrawString", "300 text cells", "<= 1.5x");
    return 0;
}

// BFont families, styles, metrics and truncation against DejaVu.

#include <Font.h>

#include <gtest/gtest.h>

#include "TextEngine.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks how fonts are chosen, measured and used to shorten text. Apart from a few rough bounds,
// widths are compared with other measured widths instead of fixed pixel counts, but family and
// style names are literal, so the DejaVu fonts must be installed. Tests that change a font work on
// their own BFont and leave the shared system fonts as they are. The ellipsis is three bytes long,
// which is why the truncation tests compare three bytes at either end.
constexpr const char kEllipsis[] = "\xe2\x80\xa6";

TEST(FontTest, SystemFonts) {
    font_family family;
    font_style style;
    be_plain_font->GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(family, "DejaVu Sans");
    EXPECT_EQ(be_plain_font->Size(), 12.0f);
    be_bold_font->GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(style, "Bold");
    // Face() is a set of bits, so the bold bit is masked out instead of comparing the whole value.
    EXPECT_NE(be_bold_font->Face() & B_BOLD_FACE, 0);
    be_fixed_font->GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(family, "DejaVu Sans Mono");
    EXPECT_TRUE(be_fixed_font->IsFixed());
    EXPECT_FALSE(be_plain_font->IsFixed());
    // A default-constructed font must equal the plain system font, and later tests rely on that
    // for its size of 12.
    EXPECT_EQ(BFont(), *be_plain_font);
}

TEST(FontTest, FamiliesAndStylesComeFromFontconfig) {
    const int32 families = count_font_families();
    ASSERT_GT(families, 0);
    bool found = false;
    for (int32 i = 0; i < families; i++) {
        font_family name;
        uint32 flags = 0;
        ASSERT_EQ(get_font_family(i, &name, &flags), B_OK);
        // The flag is checked only if the monospaced family turns up in the list; only "DejaVu
        // Sans" is required to be there.
        if (std::strcmp(name, "DejaVu Sans Mono") == 0) {
            EXPECT_NE(flags & B_IS_FIXED, 0u);
        }
        found = found || std::strcmp(name, "DejaVu Sans") == 0;
    }
    EXPECT_TRUE(found);
    font_family name;
    // Valid indices end at families - 1, so the count itself is the first bad one: with 40
    // families, 39 works and 40 must fail.
    EXPECT_EQ(get_font_family(families, &name), B_BAD_VALUE);

    const int32 styles = count_font_styles("DejaVu Sans");
    ASSERT_GE(styles, 2);
    std::vector<std::string> names;
    for (int32 i = 0; i < styles; i++) {
        font_style style;
        uint16 face = 0;
        ASSERT_EQ(get_font_style("DejaVu Sans", i, &style, &face), B_OK);
        names.push_back(style);
        // The face is checked only for the exact name "Bold"; the search after the loop makes sure
        // that this style was really seen.
        if (names.back() == "Bold") {
            EXPECT_EQ(face, B_BOLD_FACE);
        }
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "Bold"), names.end());
    font_style style;
    EXPECT_EQ(get_font_style("No Such Family", 0, &style), B_NAME_NOT_FOUND);
    EXPECT_EQ(count_font_styles("No Such Family"), 0);
}

TEST(FontTest, SettingFamilyStyleAndFace) {
    BFont font;
    EXPECT_EQ(font.SetFamilyAndStyle("DejaVu Sans", "Bold"), B_OK);
    EXPECT_EQ(font.Face(), B_BOLD_FACE);

    // Tries an unknown family first, then an unknown style in a known family. Neither may change
    // the font, so "Bold" must still be set below.
    EXPECT_EQ(font.SetFamilyAndStyle("No Such Family", "Bold"), B_NAME_NOT_FOUND);
    EXPECT_EQ(font.SetFamilyAndStyle("DejaVu Sans", "No Such Style"), B_NAME_NOT_FOUND);
    font_family family;
    font_style style;
    font.GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(style, "Bold"); // unchanged

    // SetFace() replaces the face instead of adding to it: coming from Bold, the style becomes
    // "Oblique" and not "Bold Oblique".
    font.SetFace(B_ITALIC_FACE);
    font.GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(style, "Oblique");
    EXPECT_EQ(font.Face(), B_ITALIC_FACE);

    EXPECT_EQ(font.SetFamilyAndFace("DejaVu Sans Mono", B_BOLD_FACE | B_ITALIC_FACE), B_OK);
    font.GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(family, "DejaVu Sans Mono");
    EXPECT_STREQ(style, "Bold Oblique");

    // With no bold or italic wanted, the style found is "Book", DejaVu's name for its regular one.
    font.SetFace(B_REGULAR_FACE);
    font.GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(style, "Book");

    // A negative size is not taken over; the size reads 12, as it did before the call.
    font.SetSize(-3);
    EXPECT_EQ(font.Size(), 12.0f);
    font.SetSize(20);
    EXPECT_EQ(font.Size(), 20.0f);
    font.SetRotation(30);
    EXPECT_EQ(font.Rotation(), 30.0f);
    // Shear is limited at the top, so 200 comes back as 135.
    font.SetShear(200);
    EXPECT_EQ(font.Shear(), 135.0f);
}

TEST(FontTest, Metrics) {
    font_height height;
    be_plain_font->GetHeight(&height);
    EXPECT_GT(height.ascent, 0);
    EXPECT_GT(height.descent, 0);
    EXPECT_GE(height.leading, 0);
    EXPECT_LT(height.ascent + height.descent, 20);

    BFont big(be_plain_font);
    big.SetSize(24);
    font_height bigHeight;
    big.GetHeight(&bigHeight);
    // Twice the size should give twice the ascent; the margin of 1 leaves room for rounding at
    // either size.
    EXPECT_NEAR(bigHeight.ascent, 2 * height.ascent, 1.0);

    const char* text = "Hello, world";
    const float plain = be_plain_font->StringWidth(text);
    EXPECT_GT(plain, 30);
    EXPECT_GT(be_bold_font->StringWidth(text), plain);
    // The margin is a tenth of the plain width: if that were 70, the width at size 24 could lie
    // between 133 and 147.
    EXPECT_NEAR(big.StringWidth(text), 2 * plain, 0.1 * plain);
    // The second argument limits how much is measured: the first 5 characters of "Hello, world"
    // are "Hello".
    EXPECT_EQ(be_plain_font->StringWidth(text, 5), be_plain_font->StringWidth("Hello"));
    EXPECT_EQ(be_plain_font->StringWidth(""), 0);
    EXPECT_EQ(be_plain_font->StringWidth(nullptr), 0);
    // The cache answers what pango measured the first time.
    EXPECT_EQ(be_plain_font->StringWidth(text), plain);
}

TEST(FontTest, MonospaceWidthsAreEqual) {
    const float narrow = be_fixed_font->StringWidth("iiii");
    EXPECT_FLOAT_EQ(narrow, be_fixed_font->StringWidth("WWWW"));
    // Two characters must take half the width of four, whichever letters they are.
    EXPECT_FLOAT_EQ(2 * be_fixed_font->StringWidth("ab"), narrow);
    EXPECT_LT(be_plain_font->StringWidth("iiii"), be_plain_font->StringWidth("WWWW"));
}

TEST(FontTest, GetStringWidthsMatchesStringWidth) {
    const char* strings[] = {"one", "two words", ""};
    // The lengths decide what is measured, not the end of each string: 3 cuts "two words" to
    // "two".
    const int32 lengths[] = {3, 3, 0};
    float widths[3];
    be_plain_font->GetStringWidths(strings, lengths, 3, widths);
    EXPECT_EQ(widths[0], be_plain_font->StringWidth("one"));
    EXPECT_EQ(widths[1], be_plain_font->StringWidth("two"));
    EXPECT_EQ(widths[2], 0);
}

// A name holding bidirectional controls would be drawn reordered and could
// pose as another name ("gpj.exe" after U+202E shows as "exe.jpg"): each
// control shows as a visible mark, and only what is drawn changes.
TEST(FontTest, BidirectionalControlsShowAsVisibleMarks) {
    const char* const controls[] = {
        "\xd8\x9c",     "\xe2\x80\x8e", "\xe2\x80\x8f", "\xe2\x80\xaa",
        "\xe2\x80\xab", "\xe2\x80\xac", "\xe2\x80\xad", "\xe2\x80\xae",
        "\xe2\x81\xa6", "\xe2\x81\xa7", "\xe2\x81\xa8", "\xe2\x81\xa9",
    };
    const std::string mark = "\xef\xbf\xbd";
    BPrivate::TextEngine& engine = BPrivate::TextEngine::Default();
    for (const char* control : controls) {
        SCOPED_TRACE(testing::PrintToString(control));
        // Each name is also tried with an invalid byte and with a newline at its end, so the marks
        // must appear as well when the text has something else to handle.
        for (const std::string& tail : {std::string(), std::string("\xff"), std::string("\n")}) {
            const std::string name = std::string("photo") + control + "gpj.exe" + tail;
            std::string drawn;
            {
                // The text returned by pango belongs to the layout, so it is copied into drawn
                // while the engine's lock is held. The inner braces release the lock before the
                // next round acquires it again.
                auto lock = engine.Acquire();
                drawn = pango_layout_get_text(engine.LayoutLocked(*be_plain_font, name.c_str(),
                                                                  static_cast<int32>(name.size())));
            }
            // Compares 5 bytes of "photo", the mark and 7 bytes of "gpj.exe". The tail is left out
            // because it may be drawn differently from how it was given.
            EXPECT_EQ(drawn.substr(0, 5 + mark.size() + 7), "photo" + mark + "gpj.exe");
            for (const char* other : controls)
                EXPECT_EQ(drawn.find(other), std::string::npos);
        }
    }
    // Text without them is drawn as it is, right-to-left script included.
    const std::string plain = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d report.txt";
    // Held to the end of the test, which covers the copy made from the layout's text in the
    // comparison below.
    auto lock = engine.Acquire();
    EXPECT_EQ(
        std::string(pango_layout_get_text(engine.LayoutLocked(*be_plain_font, plain.c_str(), -1))),
        plain);
}

TEST(FontTest, InvalidUtf8IsMeasured) {
    // The literal is split because a hex escape takes every hex digit that follows, and c and d
    // are hex digits. The invalid bytes must add width instead of being dropped or ending the
    // text.
    EXPECT_GT(be_plain_font->StringWidth("ab\xff\xfe"
                                         "cd"),
              be_plain_font->StringWidth("abcd"));
}

// One truncation mode, and which ends of the text must survive it; an end that is not kept must
// show the ellipsis instead.
struct TruncateRow {
    const char* name;
    uint32 mode;
    bool keepsStart;
    bool keepsEnd;
};

class TruncateTest : public ::testing::TestWithParam<TruncateRow> {};

TEST_P(TruncateTest, FitsAndKeepsTheRightEnds) {
    const TruncateRow& row = GetParam();
    const std::string text = "A rather long file name for a column.jpeg";
    const float full = be_plain_font->StringWidth(text.c_str());
    // All three widths are smaller than the full text, so every round has to truncate and the
    // ellipsis must be there.
    for (float width : {full * 0.8f, full * 0.5f, full * 0.25f}) {
        BString truncated(text.c_str());
        be_plain_font->TruncateString(&truncated, row.mode, width);
        const std::string result = truncated.String();
        EXPECT_LE(be_plain_font->StringWidth(result.c_str()), width) << result;
        ASSERT_NE(result.find(kEllipsis), std::string::npos) << result;
        // Sizes are in bytes and the ellipsis adds three, so more than three bytes of the text
        // must have gone.
        EXPECT_LT(result.size(), text.size());
        if (row.keepsStart)
            EXPECT_EQ(result.substr(0, 1), "A") << result;
        else
            EXPECT_EQ(result.substr(0, 3), kEllipsis) << result;
        // The text ends in "jpeg", so a kept end shows as a final 'g'.
        if (row.keepsEnd)
            EXPECT_EQ(result.back(), 'g') << result;
        else
            EXPECT_EQ(result.substr(result.size() - 3), kEllipsis) << result;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, TruncateTest,
                         ::testing::Values(TruncateRow{"End", B_TRUNCATE_END, true, false},
                                           TruncateRow{"Beginning", B_TRUNCATE_BEGINNING, false,
                                                       true},
                                           TruncateRow{"Middle", B_TRUNCATE_MIDDLE, true, true},
                                           TruncateRow{"Smart", B_TRUNCATE_SMART, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TruncateEdgeTest, FittingTextIsLeftAlone) {
    BString text("short");
    be_plain_font->TruncateString(&text, B_TRUNCATE_MIDDLE, 1000);
    EXPECT_STREQ(text.String(), "short");
}

TEST(TruncateEdgeTest, NoRoomLeavesNothing) {
    BString text("something");
    // One pixel does not hold even the ellipsis, so the result is empty rather than a lone
    // ellipsis that is too wide.
    be_plain_font->TruncateString(&text, B_TRUNCATE_END, 1);
    EXPECT_STREQ(text.String(), "");
}

TEST(TruncateEdgeTest, MultibyteCharactersStayWhole) {
    // Nine characters of two bytes each, cut to the width of three, so a cut made by bytes could
    // land inside a character.
    BString text("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
    be_plain_font->TruncateString(&text, B_TRUNCATE_END,
                                  be_plain_font->StringWidth("\xc3\xa9\xc3\xa9\xc3\xa9"));
    const std::string result = text.String();
    // Stops here if the result is too short, because size() - 3 would wrap around to a huge value
    // below.
    ASSERT_GE(result.size(), 3u);
    EXPECT_EQ(result.substr(result.size() - 3), kEllipsis);
    // What remains before the ellipsis must be whole two-byte characters: two of them give 4 + 3 =
    // 7 bytes, and 7 - 3 is even.
    EXPECT_EQ((result.size() - 3) % 2, 0u);
}

TEST(TruncateEdgeTest, GetTruncatedStringsBothForms) {
    const char* in[] = {"a fairly long name", "x"};
    BString out[2];
    be_plain_font->GetTruncatedStrings(in, 2, B_TRUNCATE_END, 40, out);
    EXPECT_LE(be_plain_font->StringWidth(out[0].String()), 40);
    EXPECT_STREQ(out[1].String(), "x");
    // The raw form gets no buffer sizes, so each buffer must be large enough beforehand. The first
    // text has 18 bytes; with the ellipsis and the terminator, 22 would do, and 32 are there.
    char buffer0[32], buffer1[8];
    char* raw[] = {buffer0, buffer1};
    be_plain_font->GetTruncatedStrings(in, 2, B_TRUNCATE_END, 40, raw);
    EXPECT_STREQ(buffer0, out[0].String());
    EXPECT_STREQ(buffer1, "x");
}

TEST(FontThreadTest, MeasuringFromManyThreads) {
    const float expected = be_plain_font->StringWidth("thread safe");
    std::vector<std::thread> threads;
    // One counter for each thread: separate elements need no lock, and the checks can wait until
    // the threads are done.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            BFont font(be_plain_font);
            for (int i = 0; i < 200; i++) {
                // Each thread changes its own copy of the font, going through sizes 10 to 14, and
                // measures changing numbers such as 2 * 7 + 3 = 17, so that the shared measuring
                // code sees many different requests at once.
                font.SetSize(10 + (i % 5));
                font.StringWidth(std::to_string(i * 7 + t).c_str());
                font_height height;
                font.GetHeight(&height);
                // The shared plain font must keep giving exactly the width measured before the
                // threads began, whatever the others are measuring.
                if (be_plain_font->StringWidth("thread safe") != expected)
                    mismatches[t]++;
            }
        });
    }
    // All threads are joined before the counters are read; reading earlier would race with their
    // writes.
    for (std::thread& thread : threads)
        thread.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}

} // namespace

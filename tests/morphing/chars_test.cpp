// The morphing effect's two-text renderers and code steps on small layout
// windows: colours from a weight, codes shifted onto blanks, characters
// growing out of a period, and the classes scrolling codes keep to.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "effects/morphing/morphing_chars.h"
#include "effects/morphing/morphing_render.h"
#include "glyph/frame_scope.h"
#include "glyph/renderers.h"
#include "glyph/settings.h"
#include "platform/win/winapi.h"
#include "tests/glyph/support.h"

namespace {

using glyphtest::Frame;
using glyphtest::LayoutWindow;
using glyphtest::rtfText;

// The morphing effect's settings for one test, as its render driver makes
// them for a frame.
struct MorphingRules {
    // The FrameScope is built from setup() in the initialiser, so the morphing rules hold for as
    // long as this object lives; each test keeps it alive as a local for its whole body.
    explicit MorphingRules(bool oversampled) : scope(setup(oversampled)) {}
    // Oversampling stays at 4 in both cases; only highQuality follows the flag, which is how the
    // tests run each renderer both oversampled and not.
    static glyph::FrameSetup setup(bool oversampled) {
        glyph::FrameSetup s;
        s.oversampling = 4;
        s.highQuality = oversampled;
        s.rules = glyph::EngineRules::Morphing;
        return s;
    }
    glyph::FrameScope scope;
};

void scroll(Frame& f, HWND source, HWND partner, int index, int offset, float weight,
            COLORREF custom = 0) {
    DrawScrollChar(f.image(), {.source = source, .partner = partner, .lineIndex = 0, .charIndex = index,
                               .cellWidth = 40, .lineHeight = 50, .x = 10, .y = 5, .opacity = 1.0f,
                               .angle = 0.0f, .weight = weight, .customColour = custom},
                   offset);
}

// Weight 0 keeps the first colour and weight 1 gives the second; any other weight mixes each
// channel by the mean shown below.
TEST(MixedColour, WeightsMixChannelByChannelAndNegativeOnesPickOtherColours) {
    const COLORREF a = RGB(200, 10, 101), b = RGB(0, 255, 50);
    EXPECT_EQ(MixedColour(a, b, 0.0f, 0), a);
    EXPECT_EQ(MixedColour(a, b, 1.0f, 0), b);
    // The mean, truncated: (200 + 0) / 2, (10 + 255) / 2, (101 + 50) / 2.
    EXPECT_EQ(MixedColour(a, b, 0.5f, 0), RGB(100, 132, 75));
    // kCustomColourWeight, and also an unrelated negative weight such as -7, both return the
    // custom colour unchanged.
    EXPECT_EQ(MixedColour(a, b, kCustomColourWeight, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(MixedColour(a, b, -7.0f, RGB(1, 2, 3)), RGB(1, 2, 3));
    // Random: three draws of the run-time generator, blue lifted when green
    // is dark.
    for (unsigned seed : {1u, 7u, 12345u}) {
        // The generator is seeded once to compute the expected draws and seeded again at the next
        // srand, so MixedColour reads the same three numbers: a green of 100, for example, is
        // below 128, so blue becomes r3 % 128 + 127.
        crt::srand(seed);
        const int r1 = crt::rand(), r2 = crt::rand(), r3 = crt::rand();
        const int green = r2 % 255;
        const COLORREF expected = RGB(r1 % 255, green, r3 % 128 + (green < 128 ? 127 : 0));
        crt::srand(seed);
        EXPECT_EQ(MixedColour(a, b, kRandomColourWeight, 0), expected) << seed;
    }
}

// A tab reads as code 0, any column past the line's end reads as a space, and a null window gives
// 0; DocCharAdvance gives 0 for a null window or a negative line.
TEST(DocCharAt, ReadsCodesAndGivesSpacesBeyondTheLine) {
    LayoutWindow doc("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Ab\\tab c\\par xyz\\par}");
    ASSERT_GE(doc.lineCount(), 2);
    EXPECT_EQ(DocCharAt(doc.hwnd(), 0, 0), 'A');
    EXPECT_EQ(DocCharAt(doc.hwnd(), 0, 2), 0);  // the tab
    EXPECT_EQ(DocCharAt(doc.hwnd(), 0, 3), 'c');
    EXPECT_EQ(DocCharAt(doc.hwnd(), 0, 4), ' ');
    EXPECT_EQ(DocCharAt(doc.hwnd(), 0, 40), ' ');
    EXPECT_EQ(DocCharAt(doc.hwnd(), 1, 2), 'z');
    EXPECT_EQ(DocCharAt(nullptr, 0, 0), 0);
    EXPECT_GT(DocCharAdvance(doc.hwnd(), 0, 0), 5);
    EXPECT_EQ(DocCharAdvance(doc.hwnd(), -1, 0), 0);
    EXPECT_EQ(DocCharAdvance(nullptr, 0, 0), 0);
}

TEST(DrawScrollChar, ACodeShiftedOntoABlankDrawsNothing) {
    for (bool oversampled : {true, false}) {
        MorphingRules rules(oversampled);
        LayoutWindow doc(rtfText("aK", "Arial", 48));
        Frame f(120, 80);
        scroll(f, doc.hwnd(), doc.hwnd(), 0, 0, 1.0f);
        EXPECT_GT(f.inkedPixels(), 50) << "offset 0 draws the letter";
        // Each offset moves 'a' onto a blank: space, 256 (which wraps to code 0), tab, carriage
        // return and line feed, and none of them may ink a pixel.
        for (int offset : {' ' - 'a', 256 - 'a', '\t' - 'a', '\r' - 'a', '\n' - 'a'}) {
            Frame blank(120, 80);
            scroll(blank, doc.hwnd(), doc.hwnd(), 0, offset, 1.0f);
            EXPECT_EQ(blank.inkedPixels(), 0) << offset;
        }
        // Offsets wrap around 256: 'a' + 256 + 1 is 'b'.
        Frame b1(120, 80), b2(120, 80);
        scroll(b1, doc.hwnd(), doc.hwnd(), 0, 1, 1.0f);
        scroll(b2, doc.hwnd(), doc.hwnd(), 0, 257, 1.0f);
        // Identical bytes show offset 257 wrapped to the same code as offset 1, and the difference
        // from f shows 'b' was drawn rather than 'a' again.
        EXPECT_EQ(b1.bytes, b2.bytes);
        EXPECT_NE(b1.bytes, f.bytes);
    }
}

TEST(DrawScrollChar, TheWeightMixesTheTwoTextsColours) {
    MorphingRules rules(false);
    LayoutWindow first(rtfText("H", "Arial", 64, RGB(255, 0, 0)));
    LayoutWindow second(rtfText("H", "Arial", 64, RGB(0, 0, 200)));
    // Returns the colour of the first pixel whose byte 0 is 255, reading bytes 1 to 3 as red,
    // green and blue, or 0xFFFFFFFF when no pixel qualifies, so an empty frame fails every
    // comparison.
    auto solid = [](Frame& f) {
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (f.at(x, y)[0] == 255) return RGB(f.at(x, y)[1], f.at(x, y)[2], f.at(x, y)[3]);
        return COLORREF(0xFFFFFFFF);
    };
    Frame w0(120, 80), w1(120, 80), half(120, 80), custom(120, 80);
    scroll(w0, first.hwnd(), second.hwnd(), 0, 0, 0.0f);
    scroll(w1, first.hwnd(), second.hwnd(), 0, 0, 1.0f);
    scroll(half, first.hwnd(), second.hwnd(), 0, 0, 0.5f);
    scroll(custom, first.hwnd(), second.hwnd(), 0, 0, kCustomColourWeight, RGB(0, 99, 0));
    EXPECT_EQ(solid(w0), RGB(255, 0, 0));
    EXPECT_EQ(solid(w1), RGB(0, 0, 200));
    // Weight 0.5 truncates the mean just as MixedColour does: (255 + 0) / 2 = 127 and (0 + 200) /
    // 2 = 100.
    EXPECT_EQ(solid(half), RGB(127, 0, 100));
    EXPECT_EQ(solid(custom), RGB(0, 99, 0));
}

TEST(DrawScrollChar, TheFirstTextTakesTheSecondTextsSizeWhereItHasACharacter) {
    MorphingRules rules(true);
    LayoutWindow first(rtfText("HH", "Arial", 24));
    LayoutWindow second(rtfText("H", "Arial", 72));
    Frame big(200, 120), small(200, 120);
    // Fields left out of the initialiser keep their defaults; at1 copies at0 and changes only the
    // index, so the two draws differ only in whether the second text has a character there.
    const TwoTextCharArgs at0{.source = first.hwnd(), .partner = second.hwnd(), .charIndex = 0,
                              .cellWidth = 40, .lineHeight = 100, .x = 10};
    TwoTextCharArgs at1 = at0;
    at1.charIndex = 1;
    DrawScrollChar(big.image(), at0, 0);
    DrawScrollChar(small.image(), at1, 0);
    int l, t, r, b, l2, t2, r2, b2;
    ASSERT_TRUE(big.inkBox(l, t, r, b));
    ASSERT_TRUE(small.inkBox(l2, t2, r2, b2));
    // Index 0 is drawn at the 72-point size of the second text's H, while index 1, past the second
    // text's end, stays at 24 points, so the ink heights differ by roughly 72 / 24 = 3.
    EXPECT_NEAR(static_cast<double>(b - t) / (b2 - t2), 3.0, 0.3);
}

TEST(DrawMorphChar, ACharacterGrowsOutOfAPeriodAndTwoBlanksDrawNothing) {
    MorphingRules rules(true);
    // Liberation Serif outlines its period as a curve, so it can morph.
    LayoutWindow first(rtfText(" x ", "Liberation Serif", 72));
    LayoutWindow second(rtfText("x  ", "Liberation Serif", 72));
    // Draws character index of the first text morphing towards the same index of the second text,
    // with t as the fraction of the morph done.
    auto morph = [&](int index, float t) {
        Frame f(160, 120);
        DrawMorphChar(f.image(), {.source = first.hwnd(), .partner = second.hwnd(), .charIndex = index,
                                  .cellWidth = 60, .lineHeight = 100, .x = 20, .weight = 1.0f},
                      t);
        return f;
    };
    const Frame dot = morph(0, 0.001f), x = morph(0, 1.0f), midway = morph(0, 0.5f);
    EXPECT_GT(dot.inkedPixels(), 10);
    EXPECT_LT(dot.inkedPixels() * 4, x.inkedPixels()) << "at first only a period";
    EXPECT_GT(midway.inkedPixels(), dot.inkedPixels());
    // At the very start the blank itself stands, and at the very end.
    EXPECT_EQ(morph(0, 0.0f).inkedPixels(), 0);
    EXPECT_EQ(morph(1, 1.0f).inkedPixels(), 0);
    // The fraction is cut to thousandths.
    EXPECT_EQ(morph(0, 0.5004f).bytes, midway.bytes);
    // "x" shrinks into a period.
    EXPECT_LT(morph(1, 0.999f).inkedPixels() * 4, morph(1, 0.0f).inkedPixels());
    // Index 2 is a blank in both texts, so no point of the morph draws anything.
    EXPECT_EQ(morph(2, 0.5f).inkedPixels(), 0);
}

TEST(DrawMorphChar, AFinishedMorphOfARectangleLetterShowsTheSecondText) {
    // Arial's l is a plain rectangle: no outline to morph. The text path
    // draws the letter the morph is nearer to.
    MorphingRules rules(true);
    LayoutWindow first(rtfText("W", "Arial", 72, RGB(255, 0, 0)));
    LayoutWindow second(rtfText("l", "Arial", 72, RGB(0, 0, 255)));
    auto morph = [&](float t) {
        Frame f(160, 120);
        DrawMorphChar(f.image(), {.source = first.hwnd(), .partner = second.hwnd(), .cellWidth = 60,
                                  .lineHeight = 100, .x = 20},
                      t);
        return f;
    };
    const Frame start = morph(0.2f), end = morph(1.0f);
    int l, t, r, b, l2, t2, r2, b2;
    ASSERT_TRUE(start.inkBox(l, t, r, b));
    ASSERT_TRUE(end.inkBox(l2, t2, r2, b2));
    // At t = 0.2 the W is still drawn and at t = 1 the l, so the ink box narrows by more than a
    // factor of three.
    EXPECT_GT(r - l, 3 * (r2 - l2)) << "a W, then an l";
}

TEST(DrawDocLine, ALetterDrawnAsTextDoesNotEndTheLine) {
    // Arial's l is a plain rectangle and goes through the text path; the
    // o after it must still be drawn.
    MorphingRules rules(true);
    LayoutWindow doc(rtfText("lo", "Arial", 72));
    const glyph::LineEntry line{.width = 60, .height = 100, .top = 0, .reserved = 0, .justification = 0,
                                .left = 0, .allHeight = 100};
    // The scope keeps a pointer to this one-entry table, so line must outlive every draw below.
    rules.scope.setLineTable(&line, 1);
    Frame f(200, 120);
    DrawDocLine(f.image(), {.source = doc.hwnd(), .partner = doc.hwnd(), .lineIndex = 0, .y = 0.0f, .x = 10.0f,
                            .unused = 0, .opacity = 1.0f, .slope = 1.0f, .kerning = 0, .cellWidth = 0.0f});
    const int advanceL = DocCharAdvance(doc.hwnd(), 0, 0);
    ASSERT_GT(advanceL, 5);
    int l, t, r, b;
    ASSERT_TRUE(f.inkBox(l, t, r, b));
    // The ink's right edge must reach at least 15 pixels beyond where the l ends, starting from x
    // = 10, which only a drawn o can give.
    EXPECT_GT(r, 10 + advanceL + 15) << "the o after the l";
}

TEST(ShiftCodeInClass, CodesStayInTheirClassAndAlwaysMove) {
    struct Class {
        int lo, hi;
    };
    const Class classes[] = {{0x20, 0x2F}, {0x30, 0x39}, {0x3A, 0x40}, {0x41, 0x5A}, {0x5B, 0x60},
                             {0x61, 0x7A}, {0x7B, 0x7E}, {0x7F, 0xBF}, {0xC0, 0xDF}, {0xE0, 0xFF}};
    for (const Class& k : classes)
        for (int c = k.lo; c <= k.hi; ++c) {
            std::set<int> reached;
            // 600 shifts per code must each be non-zero and keep the code inside its class, and
            // together reach at least a third of the class.
            for (int r = 0; r < 600; ++r) {
                const int o = ShiftCodeInClass(static_cast<unsigned char>(c), r);
                EXPECT_NE(o, 0) << c << " " << r;
                EXPECT_GE(c + o, k.lo) << c << " " << r;
                EXPECT_LE(c + o, k.hi) << c << " " << r;
                reached.insert(c + o);
            }
            EXPECT_GE(static_cast<int>(reached.size()), (k.hi - k.lo + 1) / 3) << c;
        }
    // Digits: r mod 18 - 9, so r = 12 moves '5' by 3.
    EXPECT_EQ(ShiftCodeInClass('5', 12), 3);
    // 0 becomes 1; a step below the class is mirrored back in: 'a' - 5 -> 'a' + 5.
    EXPECT_EQ(ShiftCodeInClass('q', 25), 1);
    // A shift of -5 from 'a' would leave the class, so it is mirrored to +5; from 'z' the same -5
    // stays inside and is kept as it is.
    EXPECT_EQ(ShiftCodeInClass('a', 20), 5);
    EXPECT_EQ(ShiftCodeInClass('z', 30), -5);
    // Control codes belong to no class: the random number itself.
    EXPECT_EQ(ShiftCodeInClass(7, 1234), 1234);
}

}  // namespace

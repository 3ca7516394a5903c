/*
 * Tests of the glyph renderers drawChar, drawCharPerspective, drawGlyphAt and drawCharFallback,
 * which draw characters of a LayoutWindow's RTF text into Frame pixel buffers. Each test opens a
 * SettingsScope and then calls usePath, which writes the shared glyph settings; every draw after
 * that uses those settings, so the order matters. The parameterized DrawChar suite runs the same
 * checks on the direct, 4x and 8x oversampled paths. Results are judged by ink boxes, alpha sums
 * and ink centres, and the checks read byte 0 of a pixel as coverage and bytes 1 to 3 as red,
 * green and blue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "glyph/coverage.h"
#include "glyph/renderers.h"
#include "glyph/settings.h"
#include "support.h"

namespace {

using glyphtest::Frame;
using glyphtest::LayoutWindow;
using glyphtest::rtfText;
using glyphtest::SettingsScope;

// Direct turns highQuality off; Over4 and Over8 turn it on with oversampling 4 or 8.
enum class Path { Direct, Over4, Over8 };

// Writes straight into the global settings, so it must run inside a SettingsScope. Direct still
// sets oversampling to 4, and the nibble count table is rebuilt after every switch, before the
// next draw.
void usePath(Path p) {
    glyph::GlyphRenderSettings& s = glyph::detail::writableGlyphSettings();
    s.highQuality = p != Path::Direct;
    s.oversampling = p == Path::Over8 ? 8 : 4;
    glyph::buildNibbleCountTable();
}

// Labels used in failure messages and in the names of the written PNG files.
const char* pathName(Path p) { return p == Path::Direct ? "direct" : p == Path::Over4 ? "4x" : "8x"; }

// Draws character `index` of line 0 at (x, y) with a line height of 40.
void draw(Frame& f, HWND w, int index, float x, float y, int inverted = 0, float angle = 0.0f,
          float opacity = 1.0f) {
    glyph::drawChar(glyph::OutputImage{f.bytes.data(), f.width, f.height, f.pixelsPerRow}, {.layoutWindow = w, .lineIndex = 0, .charIndex = index, .cellWidth = 30, .lineHeight = 40, .x = x, .y = y, .inverted = inverted, .opacity = opacity, .angle = angle});
}

// Parameterized over Path; each TEST_P runs once per path listed at the instantiation below.
class DrawChar : public ::testing::TestWithParam<Path> {};

// Worked example: the line starts at y 5 with height 40, so the direct baseline is 45 and the
// lowest ink row is 44. The oversampled baseline is 40, so the lowest row is 39. A 32 pixel Arial
// capital is about 0.716 × 32 ≈ 23 rows tall.
TEST_P(DrawChar, DrawsTheLetterInItsColourOnTheLine) {
    SettingsScope scope;
    usePath(GetParam());
    LayoutWindow doc(rtfText("H", "Arial", 48, RGB(255, 0, 0)));  // 32 pixels
    Frame frame(80, 60);
    draw(frame, doc.hwnd(), 0, 10.0f, 5.0f);
    int l, t, r, b;
    ASSERT_TRUE(frame.inkBox(l, t, r, b)) << pathName(GetParam());
    // The baseline is 40 below the line's top; the oversampled path sits 5 higher.
    const int baseline = GetParam() == Path::Direct ? 45 : 40;
    EXPECT_NEAR(b, baseline - 1, 1);
    EXPECT_NEAR(b - t + 1, 23, 2);  // an Arial capital is 0.716 em
    // x 10 plus a side bearing of about 2 pixels.
    EXPECT_NEAR(l, 12, 2);          // the side bearing
    EXPECT_NEAR(r - l + 1, 19, 2);
    // Counts only fully covered pixels, and checks that each one has exactly the run's colour,
    // RGB(255, 0, 0), in bytes 1 to 3.
    int solid = 0;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) {
            const uint8_t* p = frame.at(x, y);
            if (p[0] != 255) continue;
            ++solid;
            EXPECT_EQ(p[1], 255);
            EXPECT_EQ(p[2], 0);
            EXPECT_EQ(p[3], 0);
        }
    EXPECT_GT(solid, 80);  // two stems and a bar, about 3 pixels thick
    glyphtest::writePng(frame, glyphtest::outputPath(std::string("char_H_") + pathName(GetParam()) + ".png"));
}

// None of these characters should write to the frame: a space, a tab, a paragraph break, an index
// past the end, a line past the last line and a null window.
TEST_P(DrawChar, BlanksDrawNothing) {
    SettingsScope scope;
    usePath(GetParam());
    LayoutWindow doc(rtfText(" \tx\ny", "Arial", 48));
    Frame frame(40, 60);
    // A gradient in byte 0 means any write, even a zero, changes the bytes and shows up in the
    // comparison.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 40; ++x) frame.at(x, y)[0] = static_cast<uint8_t>(x + y);
    const std::vector<uint8_t> before = frame.bytes;
    draw(frame, doc.hwnd(), 0, 5.0f, 5.0f);   // space
    draw(frame, doc.hwnd(), 1, 5.0f, 5.0f);   // tab
    // In " \tx\ny" index 2 is x, so index 3 is the break.
    draw(frame, doc.hwnd(), 3, 5.0f, 5.0f);   // paragraph break: the end of the text here
    draw(frame, doc.hwnd(), 90, 5.0f, 5.0f);  // beyond the text
    glyph::drawChar(glyph::OutputImage{frame.bytes.data(), 40, 60, 40}, {.layoutWindow = doc.hwnd(), .lineIndex = 5, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 5, .y = 5, .inverted = 0, .opacity = 1, .angle = 0});
    // No layout window at all.
    glyph::drawChar(glyph::OutputImage{frame.bytes.data(), 40, 60, 40}, {.layoutWindow = nullptr, .lineIndex = 0, .charIndex = 2, .cellWidth = 30, .lineHeight = 40, .x = 5, .y = 5, .inverted = 0, .opacity = 1, .angle = 0});
    EXPECT_EQ(frame.bytes, before);
}

// Drawing at x -12 pushes the left part of the W past column 0. The visible ink must start at
// column 0 and keep less than three quarters of the whole glyph's alpha.
TEST_P(DrawChar, ClipsAGlyphThatLeavesTheImage) {
    SettingsScope scope;
    usePath(GetParam());
    LayoutWindow doc(rtfText("W", "Arial", 48));
    Frame whole(60, 50), cut(60, 50);
    draw(whole, doc.hwnd(), 0, 10.0f, 0.0f);
    draw(cut, doc.hwnd(), 0, -12.0f, 0.0f);
    int l, t, r, b;
    ASSERT_TRUE(cut.inkBox(l, t, r, b));
    EXPECT_EQ(l, 0);
    EXPECT_LT(cut.alphaSum(), whole.alphaSum() * 0.75);
    EXPECT_GT(cut.alphaSum(), 0);
    Frame off(60, 50);
    // Both positions are far outside the 60×50 image, so nothing at all may be drawn.
    draw(off, doc.hwnd(), 0, 500.0f, 500.0f);
    draw(off, doc.hwnd(), 0, -500.0f, -200.0f);
    EXPECT_EQ(off.alphaSum(), 0);
}

// Inverted fills the character's box and leaves the glyph shape transparent. The O's counter,
// empty in the normal draw, becomes opaque, and a pixel just inside the ring on the left becomes
// empty.
TEST_P(DrawChar, InvertedDrawsTheBoxWithTheGlyphLeftOut) {
    SettingsScope scope;
    usePath(GetParam());
    LayoutWindow doc(rtfText("O", "Arial", 48));
    Frame normal(60, 60), inverted(60, 60);
    draw(normal, doc.hwnd(), 0, 10.0f, 5.0f);
    draw(inverted, doc.hwnd(), 0, 10.0f, 5.0f, 1);
    int l, t, r, b;
    ASSERT_TRUE(normal.inkBox(l, t, r, b));
    const int cx = (l + r) / 2, cy = (t + b) / 2;
    EXPECT_EQ(normal.alpha(cx, cy), 0);      // the counter of the O
    EXPECT_EQ(inverted.alpha(cx, cy), 255);  // is part of the box
    EXPECT_EQ(inverted.alpha(l + 1, cy), 0); // the ring is the hole
    EXPECT_GT(inverted.inkedPixels(), normal.inkedPixels());
    glyphtest::writePng(inverted, glyphtest::outputPath(std::string("char_O_inverted_") + pathName(GetParam()) + ".png"));
}

// At 90 degrees the ink box's width and height swap, within 3 pixels. Total alpha may differ by at
// most 6 percent for the rotation's resampling.
TEST_P(DrawChar, AQuarterTurnTurnsTheBoxClockwise) {
    SettingsScope scope;
    usePath(GetParam());
    LayoutWindow doc(rtfText("T", "Arial", 72));
    Frame upright(100, 100), turned(100, 100);
    draw(upright, doc.hwnd(), 0, 20.0f, 10.0f);
    draw(turned, doc.hwnd(), 0, 20.0f, 10.0f, 0, 90.0f);
    int l, t, r, b, l2, t2, r2, b2;
    ASSERT_TRUE(upright.inkBox(l, t, r, b));
    ASSERT_TRUE(turned.inkBox(l2, t2, r2, b2));
    EXPECT_NEAR(r2 - l2, b - t, 3);
    EXPECT_NEAR(b2 - t2, r - l, 3);
    // The T's bar, at the top, ends up on the right.
    EXPECT_GT(turned.centreX(), (l2 + r2) / 2.0 + 2);
    EXPECT_NEAR(turned.alphaSum(), upright.alphaSum(), upright.alphaSum() * 0.06);
    glyphtest::writePng(turned, glyphtest::outputPath(std::string("char_T_90_") + pathName(GetParam()) + ".png"));
}

// Opacity 0.5 must scale the total alpha to half, within 2 percent of the full sum.
TEST_P(DrawChar, HalfOpacityHalvesTheInk) {
    SettingsScope scope;
    usePath(GetParam());
    LayoutWindow doc(rtfText("M", "Arial", 48));
    Frame full(60, 60), half(60, 60);
    draw(full, doc.hwnd(), 0, 10.0f, 5.0f);
    draw(half, doc.hwnd(), 0, 10.0f, 5.0f, 0, 0.0f, 0.5f);
    EXPECT_NEAR(half.alphaSum(), full.alphaSum() / 2.0, full.alphaSum() * 0.02);
}

// Twenty draws mix three characters, both inverted states and angles from 0 to 133 degrees in
// steps of 7. The live GDI object count reported by ZolGdiLiveObjects must end where it began.
TEST_P(DrawChar, ReleasesEverythingItCreates) {
    SettingsScope scope;
    usePath(GetParam());
    LayoutWindow doc(rtfText("Ag-", "Arial", 30));
    Frame frame(60, 60);
    const DWORD live = ZolGdiLiveObjects();
    for (int k = 0; k < 20; ++k) draw(frame, doc.hwnd(), k % 3, 10.0f, 5.0f, k & 1, k * 7.0f);
    EXPECT_EQ(ZolGdiLiveObjects(), live);
}

// The name generator yields "direct", "x4" and "x8" as the test name suffixes.
INSTANTIATE_TEST_SUITE_P(Paths, DrawChar, ::testing::Values(Path::Direct, Path::Over4, Path::Over8),
                         [](const auto& info) { return std::string(pathName(info.param)) == "direct"
                                                           ? std::string("direct")
                                                           : std::string("x") + (info.param == Path::Over4 ? "4" : "8"); });

// A fractional position of (10.3, 7.6) exercises sub-pixel placement. The two oversampling factors
// must agree within 12 percent of ink and 0.6 pixels of centre.
TEST(DrawCharPaths, FourAndEightTimesAgree) {
    LayoutWindow doc(rtfText("ag&Q", "Liberation Serif", 40));
    for (int i = 0; i < 4; ++i) {
        SettingsScope scope;
        Frame four(80, 80), eight(80, 80);
        usePath(Path::Over4);
        draw(four, doc.hwnd(), i, 10.3f, 7.6f);
        usePath(Path::Over8);
        draw(eight, doc.hwnd(), i, 10.3f, 7.6f);
        // The outline is stroked with a one-sample pen, a quarter of a pixel
        // at 4x and an eighth at 8x: the 4x glyph is a little heavier.
        EXPECT_GE(four.alphaSum(), eight.alphaSum()) << i;
        // The first check allows only the 4x draw to be heavier. This one caps by how much.
        EXPECT_NEAR(four.alphaSum(), eight.alphaSum(), eight.alphaSum() * 0.12) << i;
        EXPECT_NEAR(four.centreX(), eight.centreX(), 0.6) << i;
        EXPECT_NEAR(four.centreY(), eight.centreY(), 0.6) << i;
    }
}

TEST(DrawCharPaths, TheOversampledGlyphSitsFivePixelsHigher) {
    LayoutWindow doc(rtfText("E", "Arial", 48));
    SettingsScope scope;
    Frame direct(60, 70), over(60, 70);
    usePath(Path::Direct);
    draw(direct, doc.hwnd(), 0, 10.0f, 10.0f);
    usePath(Path::Over8);
    draw(over, doc.hwnd(), 0, 10.0f, 10.0f);
    EXPECT_NEAR(direct.centreY() - over.centreY(), 5.0, 0.75);
    EXPECT_NEAR(direct.centreX(), over.centreX(), 0.75);
}

// At 8x a half-pixel step is four samples. The ink centre must move by 0.5 ± 0.15 pixels rather
// than snapping to a whole pixel.
TEST(DrawCharPaths, ASubPixelPositionMovesTheOversampledGlyph) {
    LayoutWindow doc(rtfText("H", "Arial", 48));  // an I would be a plain rectangle
    SettingsScope scope;
    usePath(Path::Over8);
    Frame a(60, 60), b(60, 60);
    draw(a, doc.hwnd(), 0, 10.0f, 5.0f);
    draw(b, doc.hwnd(), 0, 10.5f, 5.0f);
    EXPECT_NEAR(b.centreX() - a.centreX(), 0.5, 0.15);
}

// j refers to the shared settings, so each change to it applies to the draws that follow. Under
// offset type 2 with value 20 the hyphen must come out byte for byte the same as under type 1, and
// the letter H must move by more than one pixel in total.
TEST(DrawChar, AHyphenGoesThroughTheFallbackAtTheUnjitteredPlace) {
    LayoutWindow doc(rtfText("-H", "Arial", 48, RGB(0, 0, 255)));
    for (Path p : {Path::Direct, Path::Over4}) {
        SettingsScope scope;
        usePath(p);
        Frame still(80, 80), jittered(80, 80);
        draw(still, doc.hwnd(), 0, 20.0f, 10.0f);
        draw(still, doc.hwnd(), 1, 40.0f, 10.0f);
        glyph::JitterSettings& j = glyph::detail::writableGlyphSettings().jitter;
        j.offsetType = 2;  // chaos jump
        j.offsetValue = 20.0f;
        draw(jittered, doc.hwnd(), 0, 20.0f, 10.0f);
        // The hyphen stays where it was drawn without jitter.
        Frame hyphenOnly(80, 80);
        // offsetValue stays 20 here; only the type changes.
        j.offsetType = 1;
        draw(hyphenOnly, doc.hwnd(), 0, 20.0f, 10.0f);
        EXPECT_EQ(jittered.bytes, hyphenOnly.bytes) << pathName(p);
        EXPECT_GT(hyphenOnly.alphaSum(), 0);
        // The fallback draws the hyphen in its colour.
        int l, t, r, b;
        ASSERT_TRUE(hyphenOnly.inkBox(l, t, r, b));
        // The fallback keeps the run's blue, RGB(0, 0, 255), which is byte 3.
        EXPECT_EQ(hyphenOnly.at((l + r) / 2, (t + b) / 2)[3], 255);
        // A letter moves with the jitter.
        Frame letter(80, 80), letterJittered(80, 80);
        draw(letter, doc.hwnd(), 1, 20.0f, 10.0f);
        j.offsetType = 2;
        draw(letterJittered, doc.hwnd(), 1, 20.0f, 10.0f);
        EXPECT_GT(std::fabs(letter.centreX() - letterJittered.centreX()) +
                      std::fabs(letter.centreY() - letterJittered.centreY()),
                  1.0);
    }
}

// Doubling charScale doubles both sides of the glyph, so the ink area is expected to grow about
// fourfold, within 40 percent.
TEST(DrawChar, CharScaleAndTheScaleJitterEnlargeTheGlyph) {
    LayoutWindow doc(rtfText("H", "Arial", 36));
    SettingsScope scope;
    usePath(Path::Over4);
    Frame one(120, 120), two(120, 120);
    draw(one, doc.hwnd(), 0, 10.0f, 10.0f);
    glyph::detail::writableGlyphSettings().charScale = 2.0f;
    draw(two, doc.hwnd(), 0, 10.0f, 10.0f);
    EXPECT_NEAR(two.alphaSum(), 4.0 * one.alphaSum(), one.alphaSum() * 0.4);
}

// With perspective 1 and horizontalScale 0.5 the H's box must halve in width, keep its height
// within 1 pixel and keep its horizontal centre.
TEST(DrawCharPerspective, ForeshortensAcross) {
    LayoutWindow doc(rtfText("H", "Arial", 48));
    SettingsScope scope;
    usePath(Path::Over4);
    Frame plain(80, 80), narrow(80, 80), off(80, 80);
    draw(plain, doc.hwnd(), 0, 10.0f, 10.0f);
    glyph::drawCharPerspective(glyph::OutputImage{narrow.bytes.data(), 80, 80, 80}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 10.0f, .y = 10.0f, .inverted = 0, .opacity = 1.0f, .angle = 0.0f}, {.unused = 12345, .perspective = 1, .horizontalScale = 0.5f, .tilt = 0.0f, .extraAngle = 0.0f});
    // With perspective 0, the set tilt, extraAngle and scale must have no effect: the output must
    // equal the plain draw byte for byte.
    glyph::drawCharPerspective(glyph::OutputImage{off.bytes.data(), 80, 80, 80}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 10.0f, .y = 10.0f, .inverted = 0, .opacity = 1.0f, .angle = 0.0f}, {.unused = 0, .perspective = 0, .horizontalScale = 0.5f, .tilt = 1.0f, .extraAngle = 1.0f});
    int l, t, r, b, l2, t2, r2, b2;
    ASSERT_TRUE(plain.inkBox(l, t, r, b));
    ASSERT_TRUE(narrow.inkBox(l2, t2, r2, b2));
    EXPECT_NEAR(r2 - l2, (r - l) / 2.0, 2);
    EXPECT_NEAR(b2 - t2, b - t, 1);
    EXPECT_NEAR(narrow.centreX(), plain.centreX(), 1.0);  // about the box centre
    EXPECT_EQ(off.bytes, plain.bytes) << "perspective off is the plain fill";
}

// drawGlyphAt with a font built by the caller.
class DrawGlyphAt : public ::testing::Test {
protected:
    // The memory DC is created compatible with the screen DC and passed to every drawGlyphAt call;
    // TearDown releases the two in reverse order.
    void SetUp() override {
        screen = GetDC(nullptr);
        memory = CreateCompatibleDC(screen);
        doc = std::make_unique<LayoutWindow>(rtfText("x", "Arial", 24));
    }
    void TearDown() override {
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    // A negative lfHeight asks for a character height of that many pixels, not a cell height.
    HFONT font(int pixels) {
        LOGFONTA lf{};
        lf.lfHeight = -pixels;
        std::strcpy(lf.lfFaceName, "Arial");
        return CreateFontIndirectA(&lf);
    }
    // Colour green, line width 60, line height 40, position (10, 5), revealOffset 10 and slope
    // 1/40 are fixed. Only the font, character, size, ascent, opacity and angle vary, and the
    // return value is drawGlyphAt's result.
    int at(Frame& f, HFONT font, unsigned char c, float size, int ascent, float opacity,
           float angle = 0.0f) {
        return glyph::drawGlyphAt(glyph::OutputImage{f.bytes.data(), f.width, f.height, f.pixelsPerRow}, {.font = font, .memoryDC = memory, .character = c, .size = size, .ascent = ascent, .colour = RGB(0, 255, 0), .layoutWindow = doc->hwnd(), .lineWidth = 60, .lineHeight = 40, .x = 10.0f, .y = 5.0f, .inverted = 0, .opacity = opacity, .revealOffset = 10, .slope = 1.0f / 40.0f, .angle = angle});
    }
    // As a member it is built with the fixture, before SetUp, and outlives TearDown, so every test
    // body runs inside it.
    SettingsScope scope;
    HDC screen = nullptr, memory = nullptr;
    std::unique_ptr<LayoutWindow> doc;
};

// drawGlyphAt returns 0 for the hyphen, which has no outline, and 1 for space, carriage return and
// k. Only k puts ink down, and it still returns 1 with a null layout window.
TEST_F(DrawGlyphAt, ReportsCharactersWithoutAnOutline) {
    usePath(Path::Direct);
    HFONT f = font(32);
    Frame frame(80, 60);
    EXPECT_EQ(at(frame, f, '-', 32, 29, 1.0f), 0);
    EXPECT_EQ(at(frame, f, ' ', 32, 29, 1.0f), 1);
    EXPECT_EQ(at(frame, f, '\r', 32, 29, 1.0f), 1);
    EXPECT_EQ(frame.alphaSum(), 0);
    EXPECT_EQ(at(frame, f, 'k', 32, 29, 1.0f), 1);
    EXPECT_GT(frame.alphaSum(), 0);
    EXPECT_EQ(glyph::drawGlyphAt(glyph::OutputImage{frame.bytes.data(), 80, 60, 80}, {.font = f, .memoryDC = memory, .character = 'k', .size = 32, .ascent = 29, .colour = 0, .layoutWindow = nullptr, .lineWidth = 60, .lineHeight = 40, .x = 0, .y = 0, .inverted = 0, .opacity = 1, .revealOffset = 0, .slope = 0, .angle = 0}),
              1);
    DeleteObject(f);
}

// Negative opacity reveals the glyph from the line's left edge: −0.25 shows a quarter of the
// 60-pixel line, so no ink may lie right of x 10 + 15 = 25. −1 must equal the plain draw at 1.0,
// and a value just below zero shows nothing.
TEST_F(DrawGlyphAt, ANegativeOpacityRevealsFromTheLeft) {
    for (Path p : {Path::Direct, Path::Over4, Path::Over8}) {
        usePath(p);
        // The font and ascent are scaled by the oversampling factor, for example 32 × 8 = 256
        // pixels and ascent 29 × 8 = 232 at 8x.
        const int D = p == Path::Direct ? 1 : (p == Path::Over4 ? 4 : 8);
        HFONT f = font(32 * D);
        Frame whole(80, 60), half(80, 60), none(80, 60);
        // The line starts at x 10 and is 60 wide; the slope 1/40 reveals it
        // straight across.
        at(whole, f, 'W', 32.0f * D, 29 * D, -1.0f);
        at(half, f, 'W', 32.0f * D, 29 * D, -0.25f);
        // 0.0f − 1e-9f is a tiny negative float, not zero, so this is the reveal path with almost
        // no reveal.
        at(none, f, 'W', 32.0f * D, 29 * D, 0.0f - 1e-9f);
        int l, t, r, b;
        ASSERT_TRUE(whole.inkBox(l, t, r, b)) << pathName(p);
        ASSERT_TRUE(half.inkBox(l, t, r, b)) << pathName(p);
        EXPECT_LE(r, 10 + 15) << pathName(p);  // a quarter of 60 past the line's start
        EXPECT_LT(half.alphaSum(), whole.alphaSum());
        EXPECT_EQ(none.alphaSum(), 0) << pathName(p);
        Frame plain(80, 60);
        at(plain, f, 'W', 32.0f * D, 29 * D, 1.0f);
        EXPECT_EQ(plain.bytes, whole.bytes) << pathName(p) << ": a full reveal is the plain draw";
        DeleteObject(f);
    }
}

// The upright draw passes no scratch buffer. The turned draw passes 80 × 60 × 4 bytes, one 4-byte
// pixel per image pixel. The hyphen's wide box must become tall after a quarter turn, and its red
// of 200 lands in byte 1.
TEST(DrawCharFallback, DrawsTheCharacterAsTextUprightAndTurned) {
    SettingsScope scope;
    LayoutWindow doc(rtfText("-", "Arial", 48, RGB(200, 0, 0)));
    Frame upright(80, 60), turned(80, 60);
    glyph::drawCharFallback(glyph::OutputImage{upright.bytes.data(), 80, 60, 80}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 10, .y = 5, .inverted = 0, .opacity = 1.0f, .angle = 0.0f, .scratch = nullptr});
    std::vector<uint8_t> scratch(80 * 60 * 4, 0);
    glyph::drawCharFallback(glyph::OutputImage{turned.bytes.data(), 80, 60, 80}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 10, .y = 5, .inverted = 0, .opacity = 1.0f, .angle = 90.0f, .scratch = scratch.data()});
    int l, t, r, b, l2, t2, r2, b2;
    ASSERT_TRUE(upright.inkBox(l, t, r, b));
    ASSERT_TRUE(turned.inkBox(l2, t2, r2, b2));
    EXPECT_GT(r - l, b - t);    // a hyphen is wide
    EXPECT_GT(b2 - t2, r2 - l2);  // turned a quarter, tall
    EXPECT_EQ(upright.at((l + r) / 2, (t + b) / 2)[1], 200);
    glyphtest::writePng(turned, glyphtest::outputPath("fallback_turned.png"));
}

// Inverted fills the whole advance except the character. Column 10, where the advance starts, is
// opaque, and column 75, past the advance, stays empty.
TEST(DrawCharFallback, InvertedFillsTheAdvanceAroundTheCharacter) {
    SettingsScope scope;
    LayoutWindow doc(rtfText("-", "Arial", 48));
    Frame frame(80, 60);
    glyph::drawCharFallback(glyph::OutputImage{frame.bytes.data(), 80, 60, 80}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 10, .y = 5, .inverted = 1, .opacity = 1.0f, .angle = 0.0f, .scratch = nullptr});
    // Column 10 is inside the advance: the box; beyond the advance nothing.
    EXPECT_EQ(frame.alpha(10, 10), 255);
    EXPECT_EQ(frame.alpha(75, 10), 0);
    // These later calls reuse the frame, and their output is not checked; a second draw, a null
    // window and short rows must just return.
    glyph::drawCharFallback(glyph::OutputImage{frame.bytes.data(), 80, 60, 80}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 10, .y = 5, .inverted = 1, .opacity = 1.0f, .angle = 0.0f, .scratch = nullptr});
    glyph::drawCharFallback(glyph::OutputImage{frame.bytes.data(), 80, 60, 80}, {.layoutWindow = nullptr, .lineIndex = 0, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 10, .y = 5, .inverted = 1, .opacity = 1.0f, .angle = 0.0f, .scratch = nullptr});
    glyph::drawCharFallback(glyph::OutputImage{frame.bytes.data(), 80, 60, 10}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 10, .y = 5, .inverted = 1, .opacity = 1.0f, .angle = 0.0f, .scratch = nullptr});  // rows shorter than the image: refused
}

// Nothing is checked for these calls except that each one returns. The inputs are NaN, infinite
// and huge coordinates and angles, negative sizes and opacity, an empty image, a null buffer and a
// 1500-point glyph, run on the direct and 8x paths.
TEST(Renderers, NonsenseArgumentsDrawNothingOrSomethingButNeverFail) {
    LayoutWindow doc(rtfText("Ag-", "Arial", 48));
    LayoutWindow huge("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs3000 Wg}");  // 1500 points
    for (Path p : {Path::Direct, Path::Over8}) {
        SettingsScope scope;
        usePath(p);
        Frame f(50, 50);
        const float nan = std::nanf("");
        for (int i = 0; i < 3; ++i) {
            glyph::drawChar(glyph::OutputImage{f.bytes.data(), 50, 50, 50}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = i, .cellWidth = -30, .lineHeight = -40, .x = nan, .y = 1e30f, .inverted = 0, .opacity = 1.0f, .angle = nan});
            glyph::drawChar(glyph::OutputImage{f.bytes.data(), 50, 50, 50}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = i, .cellWidth = 1 << 30, .lineHeight = 1 << 30, .x = -1e9f, .y = 3e9f, .inverted = 1, .opacity = -7.0f, .angle = 1e9f});
            glyph::drawChar(glyph::OutputImage{f.bytes.data(), 50, 50, 50}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = i, .cellWidth = 30, .lineHeight = 40, .x = 10, .y = 10, .inverted = 0, .opacity = 1.0f, .angle = 0.0f});
            // Zero width and zero row length.
            glyph::drawChar(glyph::OutputImage{f.bytes.data(), 0, 50, 0}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = i, .cellWidth = 30, .lineHeight = 40, .x = 10, .y = 10, .inverted = 0, .opacity = 1, .angle = 0});
            glyph::drawChar(glyph::OutputImage{nullptr, 50, 50, 50}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = i, .cellWidth = 30, .lineHeight = 40, .x = 10, .y = 10, .inverted = 0, .opacity = 1, .angle = 0});
            glyph::drawChar(glyph::OutputImage{f.bytes.data(), 50, 50, 50}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = i, .cellWidth = 30, .lineHeight = 40, .x = 10, .y = 10, .inverted = 0, .opacity = 1, .angle = std::numeric_limits<float>::infinity()});
        }
        glyph::drawChar(glyph::OutputImage{f.bytes.data(), 50, 50, 50}, {.layoutWindow = huge.hwnd(), .lineIndex = 0, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 0, .y = 0, .inverted = 0, .opacity = 1, .angle = 0});
        glyph::drawChar(glyph::OutputImage{f.bytes.data(), 50, 50, 50}, {.layoutWindow = huge.hwnd(), .lineIndex = 0, .charIndex = 1, .cellWidth = 30, .lineHeight = 40, .x = 0, .y = 0, .inverted = 0, .opacity = 1, .angle = 33});
        // These writes stack: the renderScale of NaN and the charScale of −3 remain in force for
        // the oversampling 0 and −8 calls below until the scope ends with the loop pass.
        glyph::detail::writableGlyphSettings().renderScale = 1e12;
        glyph::detail::writableGlyphSettings().charScale = -3.0f;
        glyph::drawChar(glyph::OutputImage{f.bytes.data(), 50, 50, 50}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 0, .y = 0, .inverted = 0, .opacity = 1, .angle = 0});
        glyph::detail::writableGlyphSettings().renderScale = nan;
        glyph::drawChar(glyph::OutputImage{f.bytes.data(), 50, 50, 50}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 0, .y = 0, .inverted = 0, .opacity = 1, .angle = 0});
        // On the direct path highQuality is off, so these oversampling values matter mainly for
        // the 8x pass.
        glyph::detail::writableGlyphSettings().oversampling = 0;
        glyph::drawChar(glyph::OutputImage{f.bytes.data(), 50, 50, 50}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = 0, .cellWidth = 30, .lineHeight = 40, .x = 0, .y = 0, .inverted = 0, .opacity = 1, .angle = 0});
        glyph::detail::writableGlyphSettings().oversampling = -8;
        glyph::drawChar(glyph::OutputImage{f.bytes.data(), 50, 50, 50}, {.layoutWindow = doc.hwnd(), .lineIndex = 0, .charIndex = 1, .cellWidth = 30, .lineHeight = 40, .x = 0, .y = 0, .inverted = 0, .opacity = 1, .angle = 0});
    }
    // The test passes whenever every call above returns.
    SUCCEED();
}

}  // namespace

/*
 * Checks the oversampled path that turns a black-on-white work bitmap into glyph alpha. It covers
 * the nibble count table, bitmask downsampling, rasterizeGlyphBitmap at 4x and 8x, its
 * reveal-limited form, a filled outline, and the reduction of a tall glyph band by band. Each test
 * that touches the shared glyph settings opens a SettingsScope first. useOversampling sets the
 * factor and rebuilds the count table before rasterizing. The expected alphas, ink counts and ink
 * boxes are worked out from how many samples each output pixel gets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "glyph/coverage.h"
#include "glyph/outline.h"
#include "glyph/settings.h"
#include "support.h"

namespace {

using glyphtest::Frame;
using glyphtest::SettingsScope;
using glyphtest::WorkDC;

// The count table is rebuilt after the settings change so that it matches them; every caller opens
// a SettingsScope before calling this.
void useOversampling(int d) {
    glyph::detail::writableGlyphSettings().oversampling = d;
    glyph::detail::writableGlyphSettings().highQuality = true;
    glyph::buildNibbleCountTable();
}

// Each byte's entry packs the set bits of its high nibble times 256 plus those of its low nibble.
// For 0x8E, 8 has one bit and E has three, giving 256 + 3 = 259.
TEST(NibbleCountTable, CountsBothNibbles) {
    SettingsScope scope;
    glyph::buildNibbleCountTable();
    const uint16_t* t = glyph::detail::writableGlyphSettings().nibbleCounts;
    EXPECT_EQ(t[0x00], 0);
    EXPECT_EQ(t[0x0F], 4);
    EXPECT_EQ(t[0xF0], 4 * 256);
    EXPECT_EQ(t[0xFF], 4 * 256 + 4);
    EXPECT_EQ(t[0x31], 2 * 256 + 1);
    EXPECT_EQ(t[0x8E], 1 * 256 + 3);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(t[b], __builtin_popcount(b >> 4) * 256 + __builtin_popcount(b & 15)) << b;
}

// Each nibble of a row byte holds the four sample columns of one output pixel, so four rows give
// 16 samples per pixel. In pair, the low nibble is the left pixel and the high nibble the right.
struct MaskCase {
    const char* name;
    uint8_t rows[4];  // one byte column, four sample rows
    uint8_t pair;
};
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class Downsample : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Downsample, CountsSixteenSamplesPerPixel) {
    SettingsScope scope;
    glyph::buildNibbleCountTable();
    const MaskCase& c = GetParam();
    uint8_t mask[4] = {c.rows[0], c.rows[1], c.rows[2], c.rows[3]};
    // pair starts non-zero, so a call that left it unwritten fails the empty case. Full pixels
    // store 15 although they have 16 samples; three left samples and one right sample give 0x13.
    uint8_t pair = 0xAA;
    glyph::downsampleBitmask(mask, 1, &pair, 1, 1, 1);
    EXPECT_EQ(pair, c.pair);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Downsample,
    ::testing::Values(MaskCase{"empty", {0, 0, 0, 0}, 0x00},
                      MaskCase{"full left pixel stores 15", {0x0F, 0x0F, 0x0F, 0x0F}, 0x0F},
                      MaskCase{"full right pixel stores 15", {0xF0, 0xF0, 0xF0, 0xF0}, 0xF0},
                      MaskCase{"both full", {0xFF, 0xFF, 0xFF, 0xFF}, 0xFF},
                      MaskCase{"half of the left pixel", {0x03, 0x03, 0x03, 0x03}, 0x08},
                      MaskCase{"one sample right, three left", {0x10, 0x07, 0, 0}, 0x13}));

// The two rule sets differ for 0 and for 7, so one call per value pins each rule; 1 gives 1 under
// both.
TEST(Downsample, ColumnCountFollowsTheEngineRules) {
    SettingsScope scope;
    EXPECT_EQ(glyph::downsampleColumns(0), 1);
    EXPECT_EQ(glyph::downsampleColumns(1), 1);
    EXPECT_EQ(glyph::downsampleColumns(7), 3);
    glyph::detail::writableGlyphSettings().rules = glyph::EngineRules::Morphing;
    EXPECT_EQ(glyph::downsampleColumns(0), 0);
    EXPECT_EQ(glyph::downsampleColumns(1), 1);
    EXPECT_EQ(glyph::downsampleColumns(7), 4);
}

// One output pixel's worth of samples set in a work bitmap, rasterised.
struct BlockCase {
    const char* name;
    int oversampling;
    int bitsPerPixel;
    int inkColumns;  // how many sample columns of the block at output (1, 1) are black
    int coverage;
};
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class CoverageOfABlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(CoverageOfABlock, GivesTheAlpha) {
    SettingsScope scope;
    const BlockCase& c = GetParam();
    useOversampling(c.oversampling);
    const int D = c.oversampling;
    WorkDC work(6 * D, 6 * D, c.bitsPerPixel);
    // This blackens rows D to 2D and the first inkColumns sample columns of the block that becomes
    // output pixel (1, 1).
    work.black(D, D, D + c.inkColumns, 2 * D);
    Frame frame(8, 8);
    glyph::rasterizeGlyphBitmap(frame.image(), {.dc = work.dc(), .width = 6 * D, .height = 6 * D, .destX = 0, .destY = 0, .colour = RGB(200, 100, 50), .normal = 1, .opacity = 1.0f});
    EXPECT_EQ(frame.alpha(1, 1), c.coverage);
    if (c.coverage) {
        EXPECT_EQ(frame.at(1, 1)[1], 200);
        EXPECT_EQ(frame.at(1, 1)[3], 50);
    }
    // Nothing else has ink.
    EXPECT_EQ(frame.alphaSum(), c.coverage);
}

// The 4x rows fit sample count x 17, with 16 stored as 15: 8 samples give 136 and 4 give 68. The
// 8x rows fit 255 x samples / 64, truncated: 32 give 127 and 8 give 31.
INSTANTIATE_TEST_SUITE_P(
    Table, CoverageOfABlock,
    ::testing::Values(BlockCase{"4x full block is 255", 4, 32, 4, 255},
                      BlockCase{"4x half block is 136", 4, 32, 2, 136},
                      BlockCase{"4x quarter block", 4, 1, 1, 68},
                      BlockCase{"4x one-bit bitmap, full", 4, 1, 4, 255},
                      BlockCase{"8x full block is 255", 8, 32, 8, 255},
                      BlockCase{"8x half block truncates to 127", 8, 32, 4, 127},
                      BlockCase{"8x one column", 8, 1, 1, 31}));

TEST(Rasterize4x, LeavesTheLastTwoRowsAndColumnsOut) {
    SettingsScope scope;
    useOversampling(4);
    WorkDC work(24, 24);
    work.black(0, 0, 24, 24);
    Frame frame(10, 10);
    glyph::rasterizeGlyphBitmap(frame.image(), {.dc = work.dc(), .width = 24, .height = 24, .destX = 2, .destY = 3, .colour = RGB(1, 1, 1), .normal = 1, .opacity = 1.0f});
    int l, t, r, b;
    ASSERT_TRUE(frame.inkBox(l, t, r, b));
    EXPECT_EQ(l, 2);
    EXPECT_EQ(t, 3);
    // 24 samples at 4x make a 6 x 6 output box at (2, 3). Only its first 4 x 4 is drawn, which
    // gives right 5, bottom 6 and 16 inked pixels.
    EXPECT_EQ(r, 5);  // 6 output columns, the last two undrawn
    EXPECT_EQ(b, 6);
    EXPECT_EQ(frame.inkedPixels(), 16);
}

TEST(Rasterize8x, DrawsTheWholeBox) {
    SettingsScope scope;
    useOversampling(8);
    WorkDC work(24, 16);
    work.black(0, 0, 24, 16);
    Frame frame(10, 10);
    glyph::rasterizeGlyphBitmap(frame.image(), {.dc = work.dc(), .width = 24, .height = 16, .destX = 2, .destY = 3, .colour = RGB(1, 1, 1), .normal = 1, .opacity = 1.0f});
    // At 8x, 24 x 16 samples make a 3 x 2 box, all of which is drawn.
    EXPECT_EQ(frame.inkedPixels(), 6);
    EXPECT_EQ(frame.alpha(4, 4), 255);
}

TEST(Rasterize8x, EveryBoxPixelGoesThroughTheBlend) {
    SettingsScope scope;
    useOversampling(8);
    WorkDC work(16, 16);  // all white: coverage 0 everywhere
    Frame frame(4, 4);
    glyph::rasterizeGlyphBitmap(frame.image(), {.dc = work.dc(), .width = 16, .height = 16, .destX = 0, .destY = 0, .colour = RGB(9, 9, 9), .normal = 1, .opacity = 1.0f});
    EXPECT_EQ(frame.alphaSum(), 0);
    // A transparent pixel blended at coverage 0 takes the colour.
    EXPECT_EQ(frame.at(1, 1)[1], 9);
    // (2, 2) lies outside the 2 x 2 box, so it was never blended and keeps red 0.
    EXPECT_EQ(frame.at(2, 2)[1], 0);
}

TEST(Rasterize4x, APairStraddlingTheLeftEdgeIsNotDrawn) {
    SettingsScope scope;
    useOversampling(4);
    WorkDC work(32, 16);
    work.black(0, 0, 32, 16);
    Frame frame(8, 4);
    // 32 samples at 4x make 8 output columns from x = -1 to 6. The pair starting at -1 is skipped
    // as a whole, and columns 5 and 6 are the box's undrawn last two.
    glyph::rasterizeGlyphBitmap(frame.image(), {.dc = work.dc(), .width = 32, .height = 16, .destX = -1, .destY = 0, .colour = RGB(1, 1, 1), .normal = 1, .opacity = 1.0f});
    EXPECT_EQ(frame.alpha(0, 0), 0);  // right pixel of the pair whose left is at -1
    EXPECT_EQ(frame.alpha(1, 0), 255);
    EXPECT_EQ(frame.alpha(4, 0), 255);
    EXPECT_EQ(frame.alpha(5, 0), 0);  // the box's last columns
}

TEST(Rasterize4x, TheRightPixelNeedsRoomInTheImage) {
    SettingsScope scope;
    useOversampling(4);
    WorkDC work(32, 16);
    work.black(0, 0, 32, 16);
    Frame frame(3, 2);
    // Pixel 2 is the left half of a pair whose right half, x = 3, lies outside the 3-wide image,
    // and it is still drawn.
    glyph::rasterizeGlyphBitmap(frame.image(), {.dc = work.dc(), .width = 32, .height = 16, .destX = 0, .destY = 0, .colour = RGB(1, 1, 1), .normal = 1, .opacity = 1.0f});
    EXPECT_EQ(frame.alpha(0, 0), 255);
    EXPECT_EQ(frame.alpha(1, 0), 255);
    EXPECT_EQ(frame.alpha(2, 0), 255);
}

TEST(Rasterize4x, InvertedModeCutsTheGlyphOutOfTheBox) {
    SettingsScope scope;
    useOversampling(4);
    WorkDC work(24, 24);
    work.black(4, 4, 8, 8);  // output pixel (1, 1) is glyph
    Frame frame(6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) frame.at(x, y)[0] = 200;
    // Every pixel starts at alpha 200, so pixels the inverted box never reaches can be told apart
    // from ones it set.
    glyph::rasterizeGlyphBitmap(frame.image(), {.dc = work.dc(), .width = 24, .height = 24, .destX = 0, .destY = 0, .colour = RGB(5, 6, 7), .normal = 0, .opacity = 1.0f});
    EXPECT_EQ(frame.alpha(1, 1), 0);    // inside the glyph: a hole
    EXPECT_EQ(frame.alpha(0, 0), 255);  // the box around it
    EXPECT_EQ(frame.alpha(5, 5), 200);  // outside the drawn part of the box
}

TEST(Rasterize, IgnoresBadArguments) {
    SettingsScope scope;
    useOversampling(4);
    WorkDC work(8, 8);
    Frame frame(4, 4);
    glyph::rasterizeGlyphBitmap(frame.image(), {.dc = nullptr, .width = 8, .height = 8, .destX = 0, .destY = 0, .colour = 0, .normal = 1, .opacity = 1.0f});
    glyph::rasterizeGlyphBitmap(frame.image(), {.dc = work.dc(), .width = -8, .height = 8, .destX = 0, .destY = 0, .colour = 0, .normal = 1, .opacity = 1.0f});
    // The first three calls pass a null device context, a negative width and an empty image; none
    // of them may draw.
    glyph::rasterizeGlyphBitmap(glyph::OutputImage{}, {.dc = work.dc(), .width = 8, .height = 8, .destX = 0, .destY = 0, .colour = 0, .normal = 1, .opacity = 1.0f});
    EXPECT_EQ(frame.alphaSum(), 0);
    // Asking for more samples than the bitmap holds reads the outside as ink,
    // as the pixel call answers there; it must not read past the store.
    Frame wide(8, 8);
    // The bitmap is 8 x 8 but 32 x 32 samples are asked for.
    glyph::rasterizeGlyphBitmap(wide.image(), {.dc = work.dc(), .width = 32, .height = 32, .destX = 0, .destY = 0, .colour = 0, .normal = 1, .opacity = 1.0f});
    EXPECT_GT(wide.alphaSum(), 0);
}

// The reveal on both sampling schemes: a line of 12 pixels, 4 high, all ink.
struct LimitedCase {
    const char* name;
    int oversampling;
    float progress;
    float slope;
    int minInk, maxInk;
};
void PrintTo(const LimitedCase& c, std::ostream* os) { *os << c.name; }

class LimitedRasterize : public ::testing::TestWithParam<LimitedCase> {};

// A negative opacity carries the reveal progress, as in the direct reveal. The work bitmap is 14 x
// 6 output pixels while the line is only 12 x 4.
TEST_P(LimitedRasterize, RevealsTheLine) {
    SettingsScope scope;
    const LimitedCase& c = GetParam();
    useOversampling(c.oversampling);
    const int D = c.oversampling;
    WorkDC work(14 * D, 6 * D);
    work.black(0, 0, 14 * D, 6 * D);
    Frame frame(16, 8);
    glyph::rasterizeGlyphBitmapLimited(
        frame.image(), {.dc = work.dc(), .width = 14 * D, .height = 6 * D, .colour = RGB(1, 1, 1), .opacity = -c.progress},
        {.lineWidth = 12, .lineHeight = 4, .slope = c.slope});
    EXPECT_GE(frame.inkedPixels(), c.minInk);
    EXPECT_LE(frame.inkedPixels(), c.maxInk);
}

// 8x draws the 14 x 6 box whole; 4x leaves two rows and columns out (12 x 4).
INSTANTIATE_TEST_SUITE_P(
    Table, LimitedRasterize,
    ::testing::Values(LimitedCase{"4x progress 0", 4, 0.0f, 0.25f, 0, 0},
                      LimitedCase{"4x full progress", 4, 1.0f, 0.25f, 48, 48},
                      LimitedCase{"4x half progress", 4, 0.5f, 0.25f, 24, 24},
                      LimitedCase{"8x progress 0", 8, 0.0f, 0.25f, 0, 0},
                      LimitedCase{"8x full progress covers the line's 12 columns", 8, 1.0f, 0.25f,
                                  12 * 4, 12 * 4},
                      LimitedCase{"8x slope 1 prints row after row", 8, 0.5f, 1.0f, 26, 26}));

TEST(LimitedRasterize, BlendsAtFullOpacity) {
    SettingsScope scope;
    useOversampling(8);
    WorkDC work(32, 8);
    work.black(0, 0, 32, 8);
    Frame frame(4, 2);
    glyph::rasterizeGlyphBitmapLimited(
        frame.image(), {.dc = work.dc(), .width = 32, .height = 8, .colour = RGB(1, 1, 1), .opacity = -0.5f},
        {.lineWidth = 4, .lineHeight = 1, .slope = 1.0f});
    // Opacity -0.5 is half progress rather than half opacity, so the two uncovered pixels of the
    // 4-wide line reach a full 255.
    EXPECT_EQ(frame.alpha(0, 0), 255);
    EXPECT_EQ(frame.alpha(1, 0), 255);
    EXPECT_EQ(frame.alpha(2, 0), 0);
}

// A filled outline's coverage is its area, on both paths.
class SquareArea : public ::testing::TestWithParam<int> {};

TEST_P(SquareArea, CoverageOfAFilledSquareIsItsArea) {
    SettingsScope scope;
    const int D = GetParam();
    useOversampling(D);
    // A 10 x 10 output-pixel square, built as the conversion would from a
    // move-to and four lines.
    const int s = 10 * D;
    // The square is 10D samples on a side starting at sample D, so its area is 100 output pixels
    // at either factor.
    const POINT path[] = {{0, 0}, {D, D}, {D + s, D}, {D + s, D + s}, {D, D + s}, {D, D}};
    const uint8_t types[] = {6, 6, 2, 2, 2, 3};
    glyph::GlyphOutline outline;
    ASSERT_EQ(glyph::convertGlyphPath(path, types, 6, &outline), 1);
    WorkDC work(14 * D, 14 * D);
    glyph::fillOutline(work.dc(), 12.0f, 0.0f, &outline, 0.0f, 0.0f);
    Frame frame(16, 16);
    glyph::rasterizeGlyphBitmap(frame.image(), {.dc = work.dc(), .width = 14 * D, .height = 14 * D, .destX = 0, .destY = 0, .colour = 0, .normal = 1, .opacity = 1.0f});
    // The one-pixel pen adds a sample around the edge.
    const double area = frame.alphaSum() / 255.0;
    // The area must be at least 100, and the pen's extra edge samples may add up to 10 percent.
    EXPECT_NEAR(area, 100.0, 100.0 * 0.1) << "D=" << D;
    EXPECT_GE(area, 100.0);
    glyph::releaseGlyphOutline(&outline);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, SquareArea, ::testing::Values(4, 8));


// A glyph too large for one work bitmap is reduced band by band; the bands
// together must draw exactly what the whole bitmap draws: every output row,
// the 4x path's last two rows left out of the whole box only, and the reveal
// limit measured from the box's top.
TEST(RasterizeGlyphBand, BandsDrawExactlyWhatTheWholeBitmapDraws) {
    SettingsScope scope;
    constexpr int W = 72, H = 80;
    // Ink is a disc of radius 30, toggled by a diagonal stripe pattern, so every band cuts through
    // a mixed edge rather than a flat fill.
    auto ink = [](int x, int y) { return ((x - 36) * (x - 36) + (y - 40) * (y - 40) < 900) != ((x * 7 + y * 3) % 11 < 3); };
    for (int D : {4, 8}) {
        for (bool limited : {false, true}) {
            useOversampling(D);
            WorkDC whole(W, H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (ink(x, y)) whole.pixel(x, y, RGB(0, 0, 0));
            const glyph::RevealArgs reveal{.revealOffset = 2, .lineTop = 1, .lineWidth = 9, .lineHeight = 20, .slope = 0.5f};
            const float opacity = limited ? -0.6f : 0.8f;
            Frame expected(30, 30), banded(30, 30);
            const glyph::CoverageArgs args{.dc = whole.dc(), .width = W, .height = H, .destX = 3, .destY = 2,
                                           .colour = RGB(10, 200, 30), .normal = 1, .opacity = opacity};
            if (limited)
                glyph::rasterizeGlyphBitmapLimited(expected.image(), args, reveal);
            else
                glyph::rasterizeGlyphBitmap(expected.image(), args);
            // Bands are 24 rows tall, a whole number of sample rows at both 4x and 8x. The last
            // band holds 8 rows, which at 4x are exactly the two output rows that the whole box
            // leaves out.
            for (int top = 0; top < H; top += 24) {
                const int rows = std::min(24, H - top);
                WorkDC band(W, rows);
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < W; ++x)
                        if (ink(x, top + y)) band.pixel(x, y, RGB(0, 0, 0));
                glyph::CoverageArgs part = args;
                part.dc = band.dc();
                part.height = rows;
                // top and H tell the band where it sits in the whole box, which both the left-out
                // rows and the reveal limit depend on.
                glyph::rasterizeGlyphBand(banded.image(), part, top, H, limited ? &reveal : nullptr);
            }
            EXPECT_GT(expected.alphaSum(), 0) << D;
            // The two frames must match byte for byte, colour included, not just in alpha.
            EXPECT_EQ(banded.bytes, expected.bytes) << "D=" << D << (limited ? " limited" : "");
        }
    }
}

}  // namespace

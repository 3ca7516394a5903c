/*
 * Checks the glyph pixel blends one pixel at a time against tables of expected alpha, red, green
 * and blue values, then the composites that apply them across a work bitmap. Each table row goes
 * through run, so every blend is called through one signature; blends without the normal argument
 * are wrapped to fit it. The composite tests draw a glyphtest work bitmap into a small glyphtest
 * frame. They probe single pixels or count inked ones, covering clipping at the frame's edges,
 * padded rows, and the reveal that uncovers a line by progress and slope.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "glyph/blend.h"
#include "support.h"

namespace {

using Pixel = std::array<int, 4>;  // alpha, red, green, blue

// The byte order in the buffer follows Pixel: index 0 is alpha, then red, green, blue. Each
// channel of before is cast to a byte, so table values must stay within 0 to 255.
Pixel run(void (*blend)(uint8_t*, int, float, COLORREF, int), Pixel before, int coverage,
          float opacity, COLORREF colour, int normal) {
    uint8_t p[4];
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(before[i]);
    blend(p, coverage, opacity, colour, normal);
    return Pixel{p[0], p[1], p[2], p[3]};
}

// One table row: the starting pixel, the blend's inputs and the pixel expected after. The name
// only labels the row when it is printed.
struct BlendCase {
    const char* name;
    Pixel before;
    int coverage;
    float opacity;
    COLORREF colour;
    int normal;
    Pixel after;
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

// In the rows with normal 0, the old colour stays under ink and only the alpha moves: coverage 0
// gives alpha 0 and coverage 255 gives 255. The one exception is an empty pixel, where a full box
// takes the new colour.
class CoverageBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(CoverageBlend, GivesThePixel) {
    const BlendCase& c = GetParam();
    // Read from the table, alpha gains coverage times opacity, capped at 255, and each channel
    // mixes new and old by coverage/255. In "mixed channel", alpha is 10 + 128 = 138 and each
    // channel is 50 x 0.50196 + 100 x 0.49804 = 74.9, truncated to 74.
    EXPECT_EQ(run(glyph::blendCoverage, c.before, c.coverage, c.opacity, c.colour, c.normal),
              c.after);
}

// Weights: 128 x 0.003921569 = 0.50196 for the new colour; 255 x 0.49804 is
// 126.99998, so a full old channel truncates to 126.
INSTANTIATE_TEST_SUITE_P(
    Table, CoverageBlend,
    ::testing::Values(
        BlendCase{"empty pixel takes coverage and colour", {0, 1, 2, 3}, 128, 1.0f,
                  RGB(10, 20, 30), 1, {128, 10, 20, 30}},
        BlendCase{"empty pixel, half opacity", {0, 1, 2, 3}, 128, 0.5f, RGB(10, 20, 30), 1,
                  {64, 10, 20, 30}},
        BlendCase{"empty pixel, coverage 0 still takes the colour", {0, 1, 2, 3}, 0, 1.0f,
                  RGB(10, 20, 30), 1, {0, 10, 20, 30}},
        BlendCase{"over alpha 200 clamps and weights by coverage", {200, 0, 0, 255}, 128, 1.0f,
                  RGB(255, 0, 0), 1, {255, 128, 0, 126}},
        BlendCase{"mixed channel", {10, 100, 100, 100}, 128, 1.0f, RGB(50, 50, 50), 1,
                  {138, 74, 74, 74}},
        BlendCase{"coverage 255 at half opacity over 100", {100, 10, 200, 0}, 255, 0.5f,
                  RGB(200, 10, 0), 1, {227, 105, 104, 0}},
        BlendCase{"full coverage replaces", {90, 1, 2, 3}, 255, 1.0f, RGB(7, 8, 9), 1,
                  {255, 7, 8, 9}},
        BlendCase{"coverage 0 over ink changes nothing", {90, 1, 2, 3}, 0, 1.0f, RGB(7, 8, 9), 1,
                  {90, 1, 2, 3}},
        BlendCase{"inverted: glyph cuts a hole", {90, 1, 2, 3}, 0, 1.0f, RGB(7, 8, 9), 0,
                  {0, 1, 2, 3}},
        BlendCase{"inverted: alpha only falls", {90, 1, 2, 3}, 200, 1.0f, RGB(7, 8, 9), 0,
                  {90, 1, 2, 3}},
        BlendCase{"inverted: partial opacity", {90, 1, 2, 3}, 100, 0.5f, RGB(7, 8, 9), 0,
                  {50, 1, 2, 3}},
        BlendCase{"inverted: full box keeps the colour", {90, 1, 2, 3}, 255, 1.0f, RGB(7, 8, 9),
                  0, {255, 1, 2, 3}},
        BlendCase{"inverted over empty draws the box", {0, 1, 2, 3}, 255, 1.0f, RGB(7, 8, 9), 0,
                  {255, 7, 8, 9}}));

// These adapters drop the normal argument so the two single-mode blends fit run; their tests
// always pass 1 for it.
void alphaWeighted(uint8_t* p, int a, float o, COLORREF c, int) { glyph::blendAlphaWeighted(p, a, o, c); }
void upright(uint8_t* p, int a, float o, COLORREF c, int) { glyph::blendFallbackUpright(p, a, o, c); }

class DirectBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(DirectBlend, GivesThePixel) {
    const BlendCase& c = GetParam();
    // Over alpha 200, the old colour is weighted by w = 0.78431 and the new one by 0.21569. Green
    // is 255 x w = 200, and blue is 100 x w + 50 x 0.21569 = 89.2, truncated to 89.
    EXPECT_EQ(run(alphaWeighted, c.before, c.coverage, c.opacity, c.colour, 1), c.after);
}

// The destination's own alpha weighs the old colour: w = 200 x 0.003921569
// (single precision) = 0.78431.
INSTANTIATE_TEST_SUITE_P(
    Table, DirectBlend,
    ::testing::Values(
        BlendCase{"empty pixel", {0, 1, 2, 3}, 128, 1.0f, RGB(10, 20, 30), 1, {128, 10, 20, 30}},
        BlendCase{"empty pixel, quarter opacity", {0, 1, 2, 3}, 200, 0.25f, RGB(10, 20, 30), 1,
                  {50, 10, 20, 30}},
        BlendCase{"over alpha 200 weights the old colour", {200, 0, 255, 100}, 128, 1.0f,
                  RGB(255, 0, 50), 1, {255, 54, 200, 89}},
        BlendCase{"half opacity adds weighted coverage", {100, 0, 0, 0}, 255, 0.5f,
                  RGB(0, 0, 0), 1, {227, 0, 0, 0}},
        BlendCase{"full coverage replaces the colour", {100, 1, 2, 3}, 255, 1.0f, RGB(7, 8, 9),
                  1, {255, 7, 8, 9}}));

class UprightFallbackBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(UprightFallbackBlend, GivesThePixel) {
    const BlendCase& c = GetParam();
    // The upright fallback adds the new colour to each channel and the coverage times opacity to
    // the alpha, clamping at 255. In "channels add and clamp", red is 200 + 100, clamped to 255,
    // and blue is 10 + 100 = 110.
    EXPECT_EQ(run(upright, c.before, c.coverage, c.opacity, c.colour, 1), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UprightFallbackBlend,
    ::testing::Values(
        BlendCase{"empty pixel", {0, 1, 2, 3}, 77, 1.0f, RGB(0, 0, 255), 1, {77, 0, 0, 255}},
        BlendCase{"blue over red saturates to magenta", {255, 255, 0, 0}, 255, 1.0f,
                  RGB(0, 0, 255), 1, {255, 255, 0, 255}},
        BlendCase{"channels add and clamp", {100, 200, 100, 10}, 100, 1.0f, RGB(100, 100, 100),
                  1, {200, 255, 200, 110}},
        BlendCase{"opacity weighs the added alpha", {100, 0, 0, 0}, 100, 0.5f, RGB(1, 1, 1), 1,
                  {150, 1, 1, 1}}));

// slot stores the alpha this pixel took from earlier hits; 0 marks a first hit.
TEST(RotatedFallbackBlend, AveragesRepeatedHitsOfAPixel) {
    uint8_t p[4] = {40, 10, 200, 0};
    uint8_t slot = 0;
    // On a first hit, the alpha becomes the larger of 40 and 100. Each channel here ends as the
    // larger of old and new: red 10 becomes 50, green keeps 200 and blue 0 becomes 50.
    glyph::blendFallbackRotated(p, &slot, 100, RGB(50, 50, 50));
    EXPECT_EQ((Pixel{p[0], p[1], p[2], p[3]}), (Pixel{100, 50, 200, 50}));
    EXPECT_EQ(slot, 100);
    // A second hit averages the new coverage with the slot instead of adding to it, and writes the
    // average back into the slot.
    glyph::blendFallbackRotated(p, &slot, 201, RGB(0, 0, 0));
    EXPECT_EQ(p[0], 150);  // (201 + 100) / 2
    EXPECT_EQ(slot, 150);
    // A first hit never lowers the alpha already there.
    uint8_t q[4] = {220, 0, 0, 0};
    uint8_t fresh = 0;
    glyph::blendFallbackRotated(q, &fresh, 30, RGB(0, 0, 0));
    EXPECT_EQ(q[0], 220);
    EXPECT_EQ(fresh, 30);
}

// Matches the direct blend's weighting when the pixel already has alpha, and matches the coverage
// blend on an empty pixel or at full coverage.
TEST(MixedCoverageBlend, MixesLikeTheDirectPath) {
    // 200/255 of the old colour, the rest of the new one.
    EXPECT_EQ(run(glyph::blendCoverageMixed, {200, 0, 255, 100}, 128, 1.0f, RGB(255, 0, 50), 1),
              (Pixel{255, 54, 200, 89}));
    // The other cases are the coverage blend's.
    EXPECT_EQ(run(glyph::blendCoverageMixed, {0, 1, 2, 3}, 128, 0.5f, RGB(10, 20, 30), 1),
              (Pixel{64, 10, 20, 30}));
    EXPECT_EQ(run(glyph::blendCoverageMixed, {9, 1, 2, 3}, 255, 1.0f, RGB(10, 20, 30), 1),
              (Pixel{255, 10, 20, 30}));
}

// A 4 x 3 work bitmap: the left column black, the rest white, blended at
// (1, 1) of a 5 x 4 frame.
TEST(CompositeBitmapDirect, NormalModeDrawsTheBlackPixelsOnly) {
    // The black column of the bitmap lands at frame x = 1, rows 1 to 3. Every other frame pixel,
    // including the white part of the bitmap, stays at alpha 0.
    glyphtest::Frame frame(5, 4);
    glyphtest::WorkDC work(4, 3);
    work.black(0, 0, 1, 3);
    glyph::compositeBitmapDirect(frame.image(), {.dc = work.dc(), .bitmapWidth = 4, .bitmapHeight = 3, .destX = 1,
                                                 .destY = 1, .colour = RGB(9, 8, 7), .inverted = 0});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(frame.alpha(x, y), (x == 1 && y >= 1) ? 255 : 0) << x << "," << y;
    // Index 1 is red, so the ink took the colour's red of 9.
    EXPECT_EQ(frame.at(1, 2)[1], 9);
}

// The 4 x 3 box covers 12 frame pixels, minus the 3 glyph pixels, which leaves the 9 inked pixels
// counted below.
TEST(CompositeBitmapDirect, InvertedModeDrawsTheBoxAroundTheGlyph) {
    glyphtest::Frame frame(5, 4);
    glyphtest::WorkDC work(4, 3);
    work.black(0, 0, 1, 3);
    glyph::compositeBitmapDirect(frame.image(), {.dc = work.dc(), .bitmapWidth = 4, .bitmapHeight = 3, .destX = 1,
                                                 .destY = 1, .colour = RGB(9, 8, 7), .inverted = 1});
    EXPECT_EQ(frame.alpha(1, 1), 0);
    EXPECT_EQ(frame.alpha(2, 1), 255);
    EXPECT_EQ(frame.alpha(4, 3), 255);
    EXPECT_EQ(frame.inkedPixels(), 9);
}

TEST(CompositeBitmapDirect, ClipsAtEveryEdge) {
    glyphtest::Frame frame(3, 3);
    // The third argument is the bit depth, as in coverage_test, so this bitmap is one bit deep.
    glyphtest::WorkDC work(6, 6, 1);
    work.black(0, 0, 6, 6);
    glyph::compositeBitmapDirect(frame.image(), {.dc = work.dc(), .bitmapWidth = 6, .bitmapHeight = 6, .destX = -2,
                                                 .destY = -2, .colour = RGB(1, 1, 1)});
    // The 6 x 6 bitmap at (-2, -2) overhangs the 3 x 3 frame on the top and left, and still covers
    // all 9 pixels.
    EXPECT_EQ(frame.inkedPixels(), 9);
    glyphtest::Frame padded(3, 3, 2);  // rows longer than the image
    glyph::compositeBitmapDirect(padded.image(), {.dc = work.dc(), .bitmapWidth = 6, .bitmapHeight = 6, .destX = 1,
                                                  .destY = 1, .colour = RGB(1, 1, 1)});
    // At (1, 1), only a 2 x 2 corner of the bitmap falls inside the 3 x 3 image; nothing is
    // written to the two padding bytes-worth of each row.
    EXPECT_EQ(padded.inkedPixels(), 4);
    EXPECT_EQ(padded.at(3, 1)[0], 0);  // the row's padding is not the image
}

// A line 10 pixels wide and 4 high; the bitmap is all ink.
struct RevealCase {
    const char* name;
    float progress;
    float slope;
    int expectedInk;
};
void PrintTo(const RevealCase& c, std::ostream* os) { *os << c.name; }

class DirectReveal : public ::testing::TestWithParam<RevealCase> {};

TEST_P(DirectReveal, DrawsWhatTheRevealUncovered) {
    const RevealCase& c = GetParam();
    glyphtest::Frame frame(10, 4);
    glyphtest::WorkDC work(10, 4, 1);
    work.black(0, 0, 10, 4);
    // A negative opacity carries the reveal's progress, so -c.progress asks for that much of the
    // line to be uncovered.
    glyph::compositeBitmapDirectLimited(
        frame.image(),
        {.dc = work.dc(), .bitmapWidth = 10, .bitmapHeight = 4, .colour = RGB(1, 2, 3), .opacity = -c.progress},
        {.revealOffset = 0, .lineTop = 0, .lineWidth = 10, .lineHeight = 4, .slope = c.slope});
    EXPECT_EQ(frame.inkedPixels(), c.expectedInk);
}

// The line has 40 pixels. With slope 0.25, half progress uncovers the left 5 columns, 20 pixels.
// With slope 1, progress 0.3 gives 12 pixels: row 0's 10 plus 2 of row 1.
INSTANTIATE_TEST_SUITE_P(
    Table, DirectReveal,
    ::testing::Values(RevealCase{"progress 0 draws nothing", 0.0f, 0.25f, 0},
                      RevealCase{"full progress, slope 1/K draws the line", 1.0f, 0.25f, 40},
                      RevealCase{"half progress, slope 1/K draws the left half", 0.5f, 0.25f, 20},
                      // Slope 1 prints row after row: at half progress the
                      // first two rows are out.
                      RevealCase{"half progress, slope 1 prints by rows", 0.5f, 1.0f, 20},
                      RevealCase{"progress 0.3, slope 1: a row and a fifth", 0.3f, 1.0f, 12}));

TEST(DirectReveal, SlopeOnePrintsRowsInOrder) {
    glyphtest::Frame frame(10, 4);
    glyphtest::WorkDC work(10, 4, 1);
    work.black(0, 0, 10, 4);
    glyph::compositeBitmapDirectLimited(
        frame.image(), {.dc = work.dc(), .bitmapWidth = 10, .bitmapHeight = 4, .colour = RGB(1, 2, 3), .opacity = -0.3f},
        {.lineWidth = 10, .lineHeight = 4, .slope = 1.0f});
    for (int x = 0; x < 10; ++x) EXPECT_EQ(frame.alpha(x, 0), 255);
    // Row 1 is uncovered left to right, so its first two pixels are inked and the third is not,
    // and row 2 is still empty.
    EXPECT_EQ(frame.alpha(1, 1), 255);
    EXPECT_EQ(frame.alpha(2, 1), 0);
    EXPECT_EQ(frame.alpha(0, 2), 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "glyph/outline.h"
#include "glyph/outline_morph.h"
#include "support.h"

namespace {

using glyphtest::WorkDC;

struct Outline {
    glyph::GlyphOutline o;
    Outline() = default;
    Outline(const Outline&) = delete;
    ~Outline() { glyph::releaseGlyphOutline(&o); }
};

HFONT face(const char* name, int pixels) {
    LOGFONTA lf{};
    lf.lfHeight = -pixels;
    lf.lfWeight = 400;
    std::strcpy(lf.lfFaceName, name);
    return CreateFontIndirectA(&lf);
}

bool glyphOf(const char* faceName, unsigned char c, Outline& out, int pixels = 160) {
    HFONT f = face(faceName, pixels);
    const int ok = glyph::extractGlyphOutline(c, f, &out.o);
    DeleteObject(f);
    return ok == 1;
}

struct Range {
    int begin, count;
};
std::vector<Range> contours(const glyph::GlyphOutline& o) {
    std::vector<Range> r;
    int start = 0;
    for (int i = 0; i < o.pointCount; ++i)
        if (o.types[i] & 1) {
            r.push_back({start, i - start + 1});
            start = i + 1;
        }
    return r;
}

// The filled pixels of an outline drawn at a fixed offset into a 400x400
// bitmap.
std::vector<bool> filled(glyph::GlyphOutline& o) {
    WorkDC dc(400, 400);
    glyph::fillOutline(dc.dc(), 100.0f, 0.0f, &o, 100.0f, 250.0f);
    std::vector<bool> ink(400 * 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) ink[y * 400 + x] = (GetPixel(dc.dc(), x, y) & 0xFFFFFF) == 0;
    return ink;
}

int64_t inkCount(const std::vector<bool>& ink) { return std::count(ink.begin(), ink.end(), true); }

// Pixels where the fills differ and that neither touch the expected ink
// nor sit on a seed (a contour shrunk to one point). The outline is stroked
// as well as filled: a segment that runs out and back along the closing line
// may leave a pixel of its one-pixel stroke beside the shape, and the
// platform's pen marks a contour of one point with a pixel.
int strayPixels(const std::vector<bool>& got, const std::vector<bool>& expected,
                const std::set<std::pair<int, int>>& seeds, int* differing) {
    int stray = 0;
    *differing = 0;
    for (int y = 1; y < 399; ++y)
        for (int x = 1; x < 399; ++x) {
            if (got[y * 400 + x] == expected[y * 400 + x]) continue;
            ++*differing;
            bool allowed = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    allowed |= expected[(y + dy) * 400 + x + dx] ||
                               seeds.count({x + dx - 100, y + dy - 250}) > 0;
            if (!allowed) ++stray;
        }
    return stray;
}

// The points of `o` that are not points of `of`.
std::set<std::pair<int, int>> pointsNotIn(const glyph::GlyphOutline& o, const glyph::GlyphOutline& of) {
    std::set<std::pair<int, int>> all, out;
    for (int i = 0; i < of.pointCount; ++i) all.insert({of.points[i].x, of.points[i].y});
    for (int i = 0; i < o.pointCount; ++i)
        if (!all.count({o.points[i].x, o.points[i].y})) out.insert({o.points[i].x, o.points[i].y});
    return out;
}

struct Pair {
    const char* face;
    unsigned char first, second;
};
// Liberation Serif's l has serifs, so it is an outline and not a rectangle.
const Pair kPairs[] = {{"Liberation Serif", 'B', 'l'}, {"Liberation Serif", 'l', 'B'},
                       {"Arial", 'O', 'X'},            {"Arial", 'a', 'g'},
                       {"Arial", 'X', 'O'},            {"Times New Roman", '&', '%'}};

TEST(MorphOutlines, TheEndsAreExactlyTheTwoShapes) {
    for (const Pair& p : kPairs) {
        Outline a, b;
        ASSERT_TRUE(glyphOf(p.face, p.first, a)) << p.first;
        ASSERT_TRUE(glyphOf(p.face, p.second, b)) << p.second;
        const auto inkA = filled(a.o), inkB = filled(b.o);
        ASSERT_GT(inkCount(inkA), 500);
        ASSERT_NE(inkA, inkB);
        Outline m0, m1;
        ASSERT_EQ(glyph::MorphOutlines(&a.o, &b.o, &m0.o, 0, 1000), 1);
        ASSERT_EQ(glyph::MorphOutlines(&a.o, &b.o, &m1.o, 1000, 1000), 1);
        // Every point of the first glyph is in the morph at 0, and the morph
        // has no other points but one seed per contour that the first glyph
        // lacks; at 1 likewise with the second glyph.
        const int countA = static_cast<int>(contours(a.o).size());
        const int countB = static_cast<int>(contours(b.o).size());
        EXPECT_TRUE(pointsNotIn(a.o, m0.o).empty());
        EXPECT_TRUE(pointsNotIn(b.o, m1.o).empty());
        const auto seeds0 = pointsNotIn(m0.o, a.o), seeds1 = pointsNotIn(m1.o, b.o);
        EXPECT_EQ(static_cast<int>(seeds0.size()), std::max(countB - countA, 0)) << p.first << "->" << p.second;
        EXPECT_EQ(static_cast<int>(seeds1.size()), std::max(countA - countB, 0)) << p.first << "->" << p.second;
        int differing = 0;
        EXPECT_EQ(strayPixels(filled(m0.o), inkA, seeds0, &differing), 0) << p.first << "->" << p.second;
        EXPECT_LE(differing, 6);
        EXPECT_EQ(strayPixels(filled(m1.o), inkB, seeds1, &differing), 0) << p.first << "->" << p.second;
        EXPECT_LE(differing, 6);
        // The morph is a complete outline: moves, cubic triples, one close
        // per contour, and a box around every point.
        const auto cs = contours(m0.o);
        EXPECT_EQ(cs.size(), std::max(contours(a.o).size(), contours(b.o).size()));
        for (const Range& c : cs) {
            EXPECT_EQ(m0.o.types[c.begin], glyph::kOutlineMove);
            EXPECT_EQ((c.count - 1) % 3, 0);
            EXPECT_EQ(m0.o.types[c.begin + c.count - 1], glyph::kOutlineBezierClose);
        }
        for (int i = 0; i < m1.o.pointCount; ++i) {
            EXPECT_GE(m1.o.points[i].x, m1.o.boxLeft);
            EXPECT_LE(m1.o.points[i].x, m1.o.boxRight);
            EXPECT_GE(m1.o.points[i].y, m1.o.boxTop);
            EXPECT_LE(m1.o.points[i].y, m1.o.boxBottom);
        }
    }
}

TEST(MorphOutlines, AGlyphMorphedIntoItselfNeverMoves) {
    for (unsigned char c : {'B', 'a', 'g', '@'}) {
        Outline a, b;
        ASSERT_TRUE(glyphOf("Arial", c, a, 700));  // coordinates in the thousands
        ASSERT_TRUE(glyphOf("Arial", c, b, 700));
        Outline first;
        ASSERT_EQ(glyph::MorphOutlines(&a.o, &b.o, &first.o, 0, 1000), 1);
        for (int n = 1; n <= 1000; ++n) {
            Outline m;
            ASSERT_EQ(glyph::MorphOutlines(&a.o, &b.o, &m.o, n, 1000), 1);
            ASSERT_EQ(m.o.pointCount, first.o.pointCount);
            for (int i = 0; i < m.o.pointCount; ++i)
                ASSERT_TRUE(m.o.points[i].x == first.o.points[i].x &&
                            m.o.points[i].y == first.o.points[i].y)
                    << c << " t=" << n << " point " << i;
        }
    }
}

TEST(MorphOutlines, AMissingContourGrowsOutOfTheFirstPointOfItsPartner) {
    // l has one contour, B three: B's two counters come out of a point.
    Outline l, B;
    ASSERT_TRUE(glyphOf("Liberation Serif", 'l', l));
    ASSERT_TRUE(glyphOf("Liberation Serif", 'B', B));
    ASSERT_EQ(contours(l.o).size(), 1u);
    const auto bContours = contours(B.o);
    ASSERT_EQ(bContours.size(), 3u);
    Outline end;
    ASSERT_EQ(glyph::MorphOutlines(&l.o, &B.o, &end.o, 1000, 1000), 1);
    const auto endContours = contours(end.o);
    ASSERT_EQ(endContours.size(), 3u);
    int previousWidth = -1;
    for (int n : {0, 1, 250, 500, 750, 1000}) {
        Outline m;
        ASSERT_EQ(glyph::MorphOutlines(&l.o, &B.o, &m.o, n, 1000), 1);
        const auto cs = contours(m.o);
        ASSERT_EQ(cs.size(), 3u);
        for (int k = 1; k < 3; ++k) {
            // Contour k at t is the line from the seed (the partner's first
            // point, where the contour starts at t = 1) to its final place.
            const POINT seed = end.o.points[endContours[k].begin];
            int left = INT32_MAX, right = INT32_MIN;
            for (int i = 0; i < cs[k].count; ++i) {
                const POINT p = m.o.points[cs[k].begin + i];
                const POINT q = end.o.points[endContours[k].begin + i];
                EXPECT_NEAR(p.x, seed.x + n / 1000.0 * (q.x - seed.x), 1.0);
                EXPECT_NEAR(p.y, seed.y + n / 1000.0 * (q.y - seed.y), 1.0);
                left = std::min<int>(left, p.x);
                right = std::max<int>(right, p.x);
            }
            if (n == 0) {
                EXPECT_EQ(left, right) << "a point at t = 0";
            }
            if (k == 1) {
                if (n >= 250) {
                    EXPECT_GT(right - left, previousWidth + 10) << n;
                }
                previousWidth = right - left;
            }
        }
    }
}

// A square of four segments and a triangle of three, through the outline
// builder (the pen's move first).
const POINT kSquare[] = {{0, 0}, {30, 30}, {10, 30}, {10, 10}, {30, 10}};
const uint8_t kSquareTypes[] = {6, 6, 2, 2, 3};
const POINT kTriangle[] = {{0, 0}, {10, 10}, {40, 10}, {10, 40}};
const uint8_t kTriangleTypes[] = {6, 6, 2, 3};

TEST(MorphOutlines, ContoursStartAtTheirUpperLeftCornerAndTheShorterRepeatsItsLastSegment) {
    Outline square, triangle;
    ASSERT_EQ(glyph::convertGlyphPath(kSquare, kSquareTypes, 5, &square.o), 1);
    ASSERT_EQ(glyph::convertGlyphPath(kTriangle, kTriangleTypes, 4, &triangle.o), 1);
    ASSERT_EQ(square.o.pointCount, 13);
    ASSERT_EQ(triangle.o.pointCount, 10);
    Outline m;
    ASSERT_EQ(glyph::MorphOutlines(&square.o, &triangle.o, &m.o, 0, 1000), 1);
    ASSERT_EQ(m.o.pointCount, 13);
    // The square was drawn from its lower right corner; the morph starts it
    // at (10, 10) and keeps the order of its corners.
    const POINT corners[] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(m.o.points[3 * k].x, corners[k].x) << k;
        EXPECT_EQ(m.o.points[3 * k].y, corners[k].y) << k;
    }
    Outline end;
    ASSERT_EQ(glyph::MorphOutlines(&square.o, &triangle.o, &end.o, 1000, 1000), 1);
    ASSERT_EQ(end.o.pointCount, 13);
    // The triangle's last segment (its closing line, points 6 to 9) stands
    // in for the square's fourth; the third runs out along that line and
    // back, so it has no area.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(end.o.points[9 + i].x, triangle.o.points[6 + i].x) << i;
        EXPECT_EQ(end.o.points[9 + i].y, triangle.o.points[6 + i].y) << i;
    }
    EXPECT_EQ(end.o.points[9].y, 40);
    const POINT triangleCorners[] = {{10, 10}, {40, 10}, {10, 40}, {10, 40}, {10, 10}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(end.o.points[3 * k].x, triangleCorners[k].x) << k;
        EXPECT_EQ(end.o.points[3 * k].y, triangleCorners[k].y) << k;
    }
    // Halfway: the corner between (30, 10) and (40, 10), truncated.
    Outline half;
    ASSERT_EQ(glyph::MorphOutlines(&square.o, &triangle.o, &half.o, 500, 1000), 1);
    EXPECT_EQ(half.o.points[3].x, 35);
    EXPECT_EQ(half.o.points[6].x, 20);
    EXPECT_EQ(half.o.points[6].y, 35);
}

TEST(MorphOutlines, TheFractionIsTakenInSixteenBitsAndAZeroDenominatorIsTheStart) {
    Outline square, triangle;
    ASSERT_EQ(glyph::convertGlyphPath(kSquare, kSquareTypes, 5, &square.o), 1);
    ASSERT_EQ(glyph::convertGlyphPath(kTriangle, kTriangleTypes, 4, &triangle.o), 1);
    Outline start, wrapped, zero;
    ASSERT_EQ(glyph::MorphOutlines(&square.o, &triangle.o, &start.o, 0, 1000), 1);
    // 65536 + 1000 over 1000 is 1000 / 1000 in 16 bits.
    ASSERT_EQ(glyph::MorphOutlines(&square.o, &triangle.o, &wrapped.o, 66536, 1000), 1);
    EXPECT_EQ(wrapped.o.points[3].x, 40);
    ASSERT_EQ(glyph::MorphOutlines(&square.o, &triangle.o, &zero.o, 5, 0), 1);
    for (int i = 0; i < start.o.pointCount; ++i) {
        EXPECT_EQ(zero.o.points[i].x, start.o.points[i].x);
        EXPECT_EQ(zero.o.points[i].y, start.o.points[i].y);
    }
}

TEST(MorphOutlines, AnOutlineWithoutPointsMorphsIntoTheOther) {
    Outline none, square;
    ASSERT_EQ(glyph::convertGlyphPath(kSquare, kSquareTypes, 5, &square.o), 1);
    Outline m;
    ASSERT_EQ(glyph::MorphOutlines(&none.o, &square.o, &m.o, 1000, 1000), 1);
    EXPECT_EQ(m.o.pointCount, 13);
    EXPECT_EQ(m.o.boxLeft, 10);
    EXPECT_EQ(m.o.boxRight, 30);
    Outline empty;
    ASSERT_EQ(glyph::MorphOutlines(&none.o, &none.o, &empty.o, 500, 1000), 1);
    EXPECT_EQ(empty.o.pointCount, 0);
}

}  // namespace

namespace {

// The morphs of a few letter pairs at t = 0, 0.25, 0.5, 0.75 and 1, side
// by side in one picture (outline_morph_pairs.png): each stage is a shape
// of its own, between the two ends.
TEST(MorphOutlines, PictureOfLetterPairs) {
    const Pair pairs[] = {{"Liberation Serif", 'B', 'l'}, {"Arial", 'O', 'X'}, {"Arial", 'a', 'g'}};
    const int steps[] = {0, 250, 500, 750, 1000};
    const int cell = 200;
    glyphtest::Frame picture(5 * cell, 3 * cell);
    for (int row = 0; row < 3; ++row) {
        Outline a, b;
        ASSERT_TRUE(glyphOf(pairs[row].face, pairs[row].first, a));
        ASSERT_TRUE(glyphOf(pairs[row].face, pairs[row].second, b));
        std::vector<int64_t> inks;
        for (int column = 0; column < 5; ++column) {
            Outline m;
            ASSERT_EQ(glyph::MorphOutlines(&a.o, &b.o, &m.o, steps[column], 1000), 1);
            WorkDC dc(cell, cell);
            glyph::fillOutline(dc.dc(), 100.0f, 0.0f, &m.o, 30.0f, 10.0f);
            int64_t ink = 0;
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x) {
                    if ((GetPixel(dc.dc(), x, y) & 0xFFFFFF) != 0) continue;
                    ++ink;
                    uint8_t* p = picture.at(column * cell + x, row * cell + y);
                    p[0] = 255;
                    p[1] = 20;
                    p[2] = 20;
                    p[3] = 20;
                }
            inks.push_back(ink);
        }
        for (int64_t ink : inks) EXPECT_GT(ink, 200) << pairs[row].first;
    }
    // White behind the letters, so the picture reads without an alpha view.
    for (size_t i = 0; i < picture.bytes.size(); i += 4)
        if (picture.bytes[i] == 0) picture.bytes[i] = picture.bytes[i + 1] = picture.bytes[i + 2] = picture.bytes[i + 3] = 255;
    EXPECT_TRUE(glyphtest::writePng(picture, glyphtest::outputPath("outline_morph_pairs.png")));
}

}  // namespace

// "Pages Scrolling" and "Perspective Scrolling": what a frame shows (pages,
// their time, the lines on the way) and the letter effects drawn into a
// frame from a layout window of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "effects/typing/typing_letters.h"
#include "effects/typing/typing_pages.h"
#include "glyph/font_setup.h"
#include "glyph/settings.h"
#include "tests/glyph/support.h"

namespace {

using glyphtest::Frame;
using glyphtest::LayoutWindow;
using glyphtest::SettingsScope;
using namespace typing;

// Lines of one height each, left-aligned and 100 pixels wide.
std::vector<glyph::LineEntry> linesOf(int count, int height) {
    // Every entry is 100 wide with the given height, and the remaining fields are zero: left
    // justification and no indent.
    return std::vector<glyph::LineEntry>(static_cast<size_t>(count), glyph::LineEntry{100, height, 0, 0, 0, 0, 0});
}

// A "Pages Scrolling" frame (effect type 3) driven by phase on a 320-pixel-wide image at full
// leading. The entering and leaving effects are a and b, both at speed 1. The value 1 is the
// static effect in the rows below.
TypingFrame pagesFrame(const std::vector<glyph::LineEntry>& table, int H, float phase, int a = 1, int b = 1) {
    TypingFrame f;
    f.imageWidth = 320;
    f.imageHeight = H;
    f.lineCount = static_cast<int32_t>(table.size());
    f.effectType = 3;
    f.scrollControl = 1;
    f.phase = phase;
    f.leading = 1.0;
    f.firstEffect = a;
    f.secondEffect = b;
    f.firstSpeed = f.secondSpeed = 1.0f;
    return f;
}

// The text height T that pageState takes: the plain sum of the line heights, with leading not
// applied.
float heightOf(const std::vector<glyph::LineEntry>& t) {
    float T = 0;
    for (const auto& e : t) T += static_cast<float>(e.height);
    return T;
}

// One expected state: the page index, the fraction f of that page's slot, and the first line l0
// shown.
struct PageRow {
    const char* what;
    float phase;
    int page;
    float f;
    int l0;
};

TEST(PageState, OnePageEntersThenLeavesThenNothingIsLeft) {
    const auto table = linesOf(4, 20);  // 80 of 200 pixels: no break
    // The phase is spread over pages + 1 equal slots. With pages = 1 there are two slots, so f = 2
    // x phase: 0.2 gives 0.4. The second slot is page 1 starting at l0 = 4, past the last line,
    // where 0.8 gives f = 0.6.
    const PageRow rows[] = {
        {"entering", 0.2f, 0, 0.4f, 0},
        {"leaving", 0.3f, 0, 0.6f, 0},
        {"gone at half", 0.5f, 1, 0.0f, 4},
        {"gone later", 0.8f, 1, 0.6f, 4},
        {"gone at the end", 1.0f, 1, 1.0f, 4},
    };
    for (const PageRow& row : rows) {
        const PageState st = pageState(pagesFrame(table, 200, row.phase), table.data(), heightOf(table));
        EXPECT_EQ(st.pages, 1) << row.what;
        EXPECT_EQ(st.page, row.page) << row.what;
        EXPECT_NEAR(st.f, row.f, 1e-5) << row.what;
        EXPECT_EQ(st.l0, row.l0) << row.what;
        EXPECT_EQ(st.l1, 4) << row.what << ": whole-page effects run to the end of the text";
    }
}

TEST(PageState, ThreePagesEndWithTheLastPageLeaving) {
    // 30-pixel lines on a 100-pixel frame: three lines a page, the fourth
    // line reaching 120 starts the next page.
    const auto table = linesOf(8, 30);
    EXPECT_EQ(nextPageStart(table.data(), 8, 0, 100, 1.0), 3);
    EXPECT_EQ(nextPageStart(table.data(), 8, 3, 100, 1.0), 6);
    EXPECT_EQ(nextPageStart(table.data(), 8, 6, 100, 1.0), 8);
    // With pages = 2 the phase covers three slots. 1.0 ends page 2 (l0 = 6) at f = 1, and 0.5 x 3
    // = 1.5 is page 1 half through its slot.
    const PageState end = pageState(pagesFrame(table, 100, 1.0f), table.data(), heightOf(table));
    EXPECT_EQ(end.pages, 2);
    EXPECT_EQ(end.page, 2);
    EXPECT_EQ(end.f, 1.0f);
    EXPECT_EQ(end.l0, 6);
    const PageState middle = pageState(pagesFrame(table, 100, 0.5f), table.data(), heightOf(table));
    EXPECT_EQ(middle.page, 1);
    EXPECT_NEAR(middle.f, 0.5f, 1e-5);
    EXPECT_EQ(middle.l0, 3);
}

TEST(PageState, APageEndsWhereItsHeightWouldReachTheFrame) {
    // 25 + 25 + 25 + 25 = 100 reaches H: the fourth line opens page 2.
    const auto table = linesOf(5, 25);
    // A page only keeps lines whose running height stays below H. Reaching exactly 100 already
    // breaks, so only three lines stay.
    EXPECT_EQ(nextPageStart(table.data(), 5, 0, 100, 1.0), 3);
    // The leading counts: at 50 % four lines fit in 100 pixels (4 x 12).
    EXPECT_EQ(nextPageStart(table.data(), 5, 0, 100, 0.5), 5);
}

TEST(PageState, ALineAsTallAsTheFrameFillsAPageOfItsOwn) {
    std::vector<glyph::LineEntry> table = linesOf(5, 20);
    table[0].height = 150;
    table[2].height = 400;
    EXPECT_EQ(nextPageStart(table.data(), 5, 0, 100, 1.0), 1);
    EXPECT_EQ(nextPageStart(table.data(), 5, 1, 100, 1.0), 2);
    EXPECT_EQ(nextPageStart(table.data(), 5, 2, 100, 1.0), 3);
    EXPECT_EQ(nextPageStart(table.data(), 5, 3, 100, 1.0), 5);
    const PageState st = pageState(pagesFrame(table, 100, 0.7f), table.data(), heightOf(table));
    EXPECT_EQ(st.pages, 3);
    EXPECT_EQ(st.page, 2);
    EXPECT_EQ(st.l0, 2);
}

TEST(PageState, TypeByLinesOnFourLinesAtAQuarterShowsTwo) {
    const auto table = linesOf(4, 20);
    // One page: g = 2 x phase, so f = 0.25 at phase 0.125.
    const PageState st = pageState(pagesFrame(table, 200, 0.125f, kTypeByLines), table.data(), heightOf(table));
    // On entering, e = 2f over the first half of the slot, and e times the line count gives the
    // lines shown: 0.5 x 4 = 2.
    EXPECT_NEAR(st.f, 0.25f, 1e-6);
    EXPECT_EQ(st.c, 4);
    EXPECT_EQ(st.l1 - st.l0, 2);
    EXPECT_EQ(st.mode, 0);
}

TEST(PageState, LineByLineEffectsSetTheCurrentLineAndTheMode) {
    const auto table = linesOf(10, 20);
    struct Row {
        const char* what;
        int a, b;
        float phase;
        int l1, mode;
        float q, r;
    };
    // One 10-line page of 200 pixels on a 400-pixel frame, so f = 2 x phase. Leaving uses e = 2 x
    // (1 - f), so f = 0.7 gives 0.6. Each row expects the end line l1, the mode, and q and r.
    const Row rows[] = {
        // f = 0.35: e = 0.7, 7 lines, the eighth at 0.
        {"type by letter entering", kTypeByLetter, 1, 0.175f, 7, 1, 0.0f, 0.0f},
        // f = 0.3: e = 0.6, 6 lines shown, none in progress.
        {"assemble lines entering", kAssembleLines, 1, 0.15f, 6, 2, 0.0f, 0.0f},
        // f = 0.7: e = 0.6, 6 lines, the seventh fully typed and erased by 0.
        {"erase by letter leaving", 1, kTypeByLetter, 0.35f, 6, 1, 1.0f, 1.0f},
        {"disassemble lines leaving", 1, kAssembleLines, 0.35f, 6, 2, 0.0f, 0.0f},
        // Print entering makes the leaving half line by line too.
        {"print entering, static leaving", kPrintByLines, 1, 0.35f, 6, 0, 1.0f, 1.0f},
        {"static entering, static leaving", 1, 1, 0.35f, 10, 0, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        const PageState st = pageState(pagesFrame(table, 400, row.phase, row.a, row.b), table.data(), heightOf(table));
        EXPECT_EQ(st.l1, row.l1) << row.what;
        EXPECT_EQ(st.mode, row.mode) << row.what;
        EXPECT_NEAR(st.q, row.q, 1e-4) << row.what;
        EXPECT_NEAR(st.r, row.r, 1e-4) << row.what;
    }
}

TEST(PageState, WholePageEffectsSetOpacityOffsetAndAssembling) {
    const auto table = linesOf(4, 20);
    struct Row {
        const char* what;
        int a, b;
        float speed;
        float phase;
        float o;
        int yo;
        float yl;
        int mode;
        float q;
    };
    // On one page f = 2 x phase. Examples: fade out at 0.375 has f = 0.75, half-way through
    // leaving, so o = 0.5. Run-in at 0.125 puts the page half the 200-pixel frame lower (yo =
    // 100). Assembling at phase 0.1 gives q = 2f = 0.4, and disassembling at 0.4 gives q = 2 x (1
    // - f) = 0.4.
    const Row rows[] = {
        // One page: f = 2 x phase. Speed 2 is full at f = 0.25 and goes on.
        {"fade in at a quarter of the slot", kFadeAll, 1, 2.0f, 0.125f, 1.0f, 0, 200.0f, 0, 0.0f},
        {"fade in goes past 1", kFadeAll, 1, 2.0f, 0.2f, 1.6f, 0, 200.0f, 0, 0.0f},
        {"fade out half way", 1, kFadeAll, 1.0f, 0.375f, 0.5f, 0, 200.0f, 0, 0.0f},
        {"run in from below", kRunAll, 1, 1.0f, 0.125f, 1.0f, 100, 200.0f, 0, 0.0f},
        {"run out above", 1, kRunAll, 1.0f, 0.375f, 1.0f, -100, 100.0f, 0, 0.0f},
        {"assemble all", kAssembleAll, 1, 1.0f, 0.1f, 1.0f, 0, 200.0f, 3, 0.4f},
        {"disassemble all", 1, kAssembleAll, 1.0f, 0.4f, 1.0f, 0, 200.0f, 3, 0.4f},
        {"assemble direct", kAssembleDirect, 1, 1.0f, 0.1f, 1.0f, 0, 200.0f, 10, 0.4f},
        {"assemble all directs leaving", 1, kAssembleAllDirects, 1.0f, 0.4f, 1.0f, 0, 200.0f, 12, 0.4f},
    };
    for (const Row& row : rows) {
        TypingFrame f = pagesFrame(table, 200, row.phase, row.a, row.b);
        // Both effect speeds take the row's value, so whichever half is running uses it. At speed
        // 2, fading in at f = 0.4 gives 0.8 x 2 = 1.6, which is not clamped.
        f.firstSpeed = f.secondSpeed = row.speed;
        const PageState st = pageState(f, table.data(), heightOf(table));
        EXPECT_NEAR(st.o, row.o, 1e-4) << row.what;
        EXPECT_EQ(st.yo, row.yo) << row.what;
        EXPECT_EQ(st.yl, row.yl) << row.what;
        EXPECT_EQ(st.mode, row.mode) << row.what;
        EXPECT_NEAR(st.q, row.q, 1e-4) << row.what;
    }
}

TEST(PageState, BySpeedCountsTheDistanceAgainstTheTextHeight) {
    const auto table = linesOf(4, 20);  // T = 80
    TypingFrame f = pagesFrame(table, 200, 0.0f);
    f.scrollControl = 2;
    // "By Speed" progress is the distance over the text height: 16 / 80 = 0.2. On two slots that
    // is f = 0.4 on page 0.
    f.scrollSum = 16.0f;  // progress 0.2
    PageState st = pageState(f, table.data(), 80.0f);
    EXPECT_NEAR(st.f, 0.4f, 1e-5);
    // A distance beyond the text is clamped to the end and a negative one to the start.
    f.scrollSum = 500.0f;  // beyond the text: the end
    st = pageState(f, table.data(), 80.0f);
    EXPECT_EQ(st.page, 1);
    EXPECT_EQ(st.f, 1.0f);
    f.scrollSum = -20.0f;
    st = pageState(f, table.data(), 80.0f);
    EXPECT_EQ(st.page, 0);
    EXPECT_EQ(st.f, 0.0f);
}

TEST(LineStart, PlacesLinesByJustificationAndCountsAWideLineAsW25) {
    struct Row {
        const char* what;
        glyph::LineEntry entry;
        float x;
    };
    // Left lines stand at their indent of 37. Centred ones stand at (320 - 100) / 2 = 110 and
    // right ones at 320 - 100 = 220, with the indent ignored for both. A line wider than the frame
    // is placed as if it were 295 wide: centred at (320 - 295) / 2, truncated to 12, and right at
    // 25. A line exactly 320 wide starts at 0.
    const Row rows[] = {
        {"left uses the indent", {100, 20, 0, 0, 0, 37, 0}, 37.0f},
        {"centred", {100, 20, 0, 0, 1, 37, 0}, 110.0f},
        {"right", {100, 20, 0, 0, 2, 37, 0}, 220.0f},
        {"centred and wider than the frame", {500, 20, 0, 0, 1, 0, 0}, 12.0f},
        {"right and wider than the frame", {500, 20, 0, 0, 2, 0, 0}, 25.0f},
        {"exactly the frame's width", {320, 20, 0, 0, 1, 0, 0}, 0.0f},
    };
    for (const Row& row : rows) EXPECT_EQ(lineStartX(row.entry, 320), row.x) << row.what;
}

// Perspective: 6 lines of width 200 on a 640 x 480 frame, P1 = (320, 120),
// P2 = (320, 360).
TypingFrame perspectiveFrame(int n, int N, float phase) {
    // A "Perspective Scrolling" frame (effect type 4) on 640 x 480. It has N lines on the way, the
    // two points at rows 120 and 360, perspective 2, added scale 1 and a transparency zone of 0.8.
    TypingFrame f;
    f.imageWidth = 640;
    f.imageHeight = 480;
    f.lineCount = n;
    f.effectType = 4;
    f.scrollControl = 1;
    f.phase = phase;
    f.perspectiveLines = N;
    f.firstPointX = 0;
    f.firstPointY = 120;
    f.secondPointX = 0;
    f.secondPointY = 360;
    f.perspective = 2.0f;
    f.addScale = 1.0f;
    f.transparencyZone = 0.8f;
    return f;
}

TEST(PerspectivePlan, PhaseZeroDrawsOnlyTheFirstLineAtTheSecondPoint) {
    const auto table = linesOf(6, 30);
    const PerspectivePlan plan = perspectivePlan(perspectiveFrame(6, 10, 0.0f), table.data(), 180.0f);
    ASSERT_EQ(plan.lines.size(), 1u);
    EXPECT_EQ(plan.lines[0].line, 0);
    EXPECT_FALSE(plan.lines[0].leaving);
    // count is N + 1: ten lines on the way give 11.
    EXPECT_EQ(plan.count, 11);
    // t = 1 - (11 - 1 + 1) / 11 = 0: at P2, at the smallest scale, and in
    // the transparent zone.
    EXPECT_NEAR(plan.lines[0].y, 360.0f, 1e-3);
    EXPECT_NEAR(plan.lines[0].charScale, 1.0f / 3.0f, 1e-5);
    EXPECT_EQ(plan.lines[0].opacity, 0.0f);
    EXPECT_NEAR(plan.lines[0].x, (640 - 100 / 3.0f) * 0.5f, 1e-3) << "centred at the smaller scale";
}

TEST(PerspectivePlan, PhaseOneDrawsNothing) {
    const auto table = linesOf(6, 30);
    EXPECT_TRUE(perspectivePlan(perspectiveFrame(6, 10, 1.0f), table.data(), 180.0f).lines.empty());
    // Phase 1 leaves an empty plan both with ten lines on the way and with none.
    EXPECT_TRUE(perspectivePlan(perspectiveFrame(6, 0, 1.0f), table.data(), 180.0f).lines.empty());
}

TEST(PerspectivePlan, NoLinesOnTheWayLeavesOnlyTheLeavingLine) {
    const auto table = linesOf(6, 30);
    // F = 7 x 0.3 = 2.1: line 1 has arrived and fades out (1 - 0.2).
    const PerspectivePlan plan = perspectivePlan(perspectiveFrame(6, 0, 0.3f), table.data(), 180.0f);
    ASSERT_EQ(plan.lines.size(), 1u);
    EXPECT_TRUE(plan.lines[0].leaving);
    EXPECT_EQ(plan.lines[0].line, 1);
    EXPECT_EQ(plan.lines[0].y, 120.0f);
    EXPECT_EQ(plan.lines[0].charScale, 1.0f);
    EXPECT_NEAR(plan.lines[0].opacity, 0.8f, 1e-5);
    // Half a line later it is below 0.2 and gone.
    const PerspectivePlan later = perspectivePlan(perspectiveFrame(6, 0, 0.37f), table.data(), 180.0f);
    ASSERT_EQ(later.lines.size(), 1u);
    EXPECT_EQ(later.lines[0].opacity, 0.0f);
}

TEST(PerspectivePlan, LinesComeFarthestFirstAndGrowTowardsTheFirstPoint) {
    const auto table = linesOf(20, 30);
    const PerspectivePlan plan = perspectivePlan(perspectiveFrame(20, 4, 0.4f), table.data(), 600.0f);
    ASSERT_GE(plan.lines.size(), 4u);
    // Plan order runs from the farthest line to the nearest. Each following line that is not
    // leaving is the previous line's index minus one, stands higher, and is drawn larger. Leaving
    // lines are skipped.
    for (size_t k = 1; k < plan.lines.size(); ++k) {
        if (plan.lines[k].leaving) continue;
        EXPECT_EQ(plan.lines[k].line, plan.lines[k - 1].line - 1);
        EXPECT_LT(plan.lines[k].y, plan.lines[k - 1].y) << "nearer lines are higher";
        EXPECT_GT(plan.lines[k].charScale, plan.lines[k - 1].charScale) << "and larger";
    }
}

TEST(PerspectivePlan, ParabolaAndPerspectiveChangeTheScaleLaw) {
    const auto table = linesOf(20, 30);
    TypingFrame f = perspectiveFrame(20, 4, 0.4f);
    const PerspectivePlan straight = perspectivePlan(f, table.data(), 600.0f);
    f.parabola = 1;
    const PerspectivePlan bent = perspectivePlan(f, table.data(), 600.0f);
    ASSERT_EQ(straight.lines.size(), bent.lines.size());
    for (size_t k = 0; k < straight.lines.size(); ++k) {
        if (straight.lines[k].leaving) continue;
        // Parabola raises each arriving line's scale to the fourth power. Leaving lines are left
        // out of the comparison.
        EXPECT_NEAR(bent.lines[k].charScale, std::pow(straight.lines[k].charScale, 4.0f), 1e-5);
    }
    f.parabola = 0;
    f.perspective = 0.0f;
    f.addScale = 1.5f;
    for (const PerspectiveLine& line : perspectivePlan(f, table.data(), 600.0f).lines)
        EXPECT_EQ(line.charScale, 1.5f) << "perspective 0 keeps every line at the added scale";
}

TEST(PerspectivePlan, PointsAtOneHeightFadeByRank) {
    const auto table = linesOf(20, 30);
    TypingFrame f = perspectiveFrame(20, 4, 0.4f);
    // With both points on one row, position on the way gives no fade, so opacity goes by rank. The
    // second point's x of 200 against the first's 0 puts the far lines to the right.
    f.secondPointY = f.firstPointY;
    f.secondPointX = 200;
    const PerspectivePlan plan = perspectivePlan(f, table.data(), 600.0f);
    ASSERT_GE(plan.lines.size(), 5u);
    // Ranks 4, 3, 2, 1, 0 of 4: the farthest two are in the 0.8 zone.
    EXPECT_EQ(plan.lines[0].opacity, 0.0f);
    EXPECT_NEAR(plan.lines[1].opacity, 0.25f / 0.8f, 1e-5);
    EXPECT_EQ(plan.lines[4].opacity, 1.0f);
    EXPECT_GT(plan.lines[0].x, plan.lines[4].x) << "the far lines lie towards the second point";
}

// Letters: one line of ten capitals in a layout window of its own.
class Letters : public ::testing::Test {
protected:
    static constexpr int kW = 480, kH = 160;
    // The ten capitals "ABCDEFGHJK" in 40-pixel Arial in a layout window of their own. The line
    // starts at x 40 with height 30, and each letter's advance is measured from that window. The
    // letter helpers below examine rows 50 to 80, where typed draws the line.
    Letters() : doc(glyphtest::rtfText("ABCDEFGHJK", "Arial", 40)) {
        direction(90.0f);
        line.index = 0;
        line.length = 10;
        line.height = 30;
        line.x0 = 40.0f;
        for (int j = 0; j < 10; ++j) advances.push_back(glyph::measureCharAdvance(doc.hwnd(), 0, j));
    }
    // A new frame of the engine whose "Direction" gives `degrees`.
    void direction(float degrees) {
        // The old scope is destroyed before the new one is built, so two frame scopes never exist
        // at once.
        scope.reset();
        glyph::FrameSetup setup;
        setup.directionAngle = degrees;
        scope.emplace(setup);
    }
    LetterStage stage(Frame& f, int typingEffect = kTypingNone) {
        LetterStage s;
        // The stage points into the current scope and into f's bytes, so both must outlive any
        // call made with it.
        s.scope = &*scope;
        s.layoutWindow = doc.hwnd();
        s.W = kW;
        s.H = kH;
        s.pixelsPerRow = f.pixelsPerRow;
        s.pixels = f.bytes.data();
        s.typingEffect = typingEffect;
        return s;
    }
    // The left edge of letter j.
    int left(int j) const {
        int x = static_cast<int>(line.x0);
        for (int k = 0; k < j; ++k) x += advances[static_cast<size_t>(k)];
        return x;
    }
    // Share of the pixels of letter j's cell (inside its advance, over the
    // line's rows) that carry ink.
    double cellInk(const Frame& f, int j) const {
        int inked = 0, all = 0;
        for (int y = 50; y < 50 + line.height; ++y)
            for (int x = left(j) + 1; x < left(j) + advances[static_cast<size_t>(j)] - 1; ++x, ++all)
                if (f.bytes[4 * (static_cast<size_t>(y) * f.pixelsPerRow + x)]) ++inked;
        return all ? static_cast<double>(inked) / all : 0.0;
    }
    // Letter j of `f` is drawn inverted where `plain` has it drawn: the
    // glyph's inside is cut out of a box that fills the rest.
    bool inverted(const Frame& f, const Frame& plain, int j) const {
        int inside = 0, cut = 0, boxOnly = 0;
        for (int y = 50; y < 50 + line.height; ++y)
            for (int x = left(j); x < left(j) + advances[static_cast<size_t>(j)]; ++x) {
                const size_t k = 4 * (static_cast<size_t>(y) * f.pixelsPerRow + x);
                // Pixels inked in plain (200 or more) should be cut out in f (55 or less). Pixels
                // blank in plain but inked in f belong to the box. For example, 100 glyph pixels
                // need at least 90 cut and more than 50 box-only pixels.
                if (plain.bytes[k] >= 200) {
                    ++inside;
                    if (f.bytes[k] <= 55) ++cut;
                } else if (plain.bytes[k] == 0 && f.bytes[k] >= 200) {
                    ++boxOnly;
                }
            }
        return inside > 10 && cut * 10 >= inside * 9 && boxOnly > inside / 2;
    }
    bool inkRight(const Frame& f, int from) const {
        for (int y = 0; y < f.height; ++y)
            for (int x = from; x < f.width; ++x)
                if (f.bytes[4 * (static_cast<size_t>(y) * f.pixelsPerRow + x)]) return true;
        return false;
    }
    bool inkLeft(const Frame& f, int to) const {
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < to; ++x)
                if (f.bytes[4 * (static_cast<size_t>(y) * f.pixelsPerRow + x)]) return true;
        return false;
    }
    Frame typed(float q, float r, bool entering, int typingEffect = kTypingNone) {
        Frame f(kW, kH);
        // The line is typed at row 50 with the given q and r, either entering or erasing.
        typeLine(stage(f, typingEffect), line, 50.0f, q, r, entering);
        return f;
    }

    // Members are built in declaration order, so the settings scope exists before the frame scope
    // and the layout window and is destroyed after them.
    SettingsScope settings;
    std::optional<glyph::FrameScope> scope;
    LayoutWindow doc;
    LetterLine line;
    std::vector<int> advances;
};

TEST_F(Letters, TheCursorIsTheThirdOfThreeTypedLetters) {
    // q = 0.35 of ten letters types three of them, 0.35 x 10 truncated, so the cursor is letter 2.
    // Letters 0 and 1 must have exactly the ink of the plain frame.
    const Frame f = typed(0.35f, 0.0f, true, kTypingCursor);
    glyphtest::writePng(f, glyphtest::outputPath("letters_cursor_typing.png"));
    const Frame plain = typed(0.35f, 0.0f, true, kTypingNone);
    EXPECT_FALSE(inkRight(f, left(3) + 3)) << "nothing after the third letter";
    EXPECT_FALSE(inkRight(plain, left(3) + 3));
    for (const int j : {0, 1}) {
        EXPECT_GT(cellInk(f, j), 0.05) << j;
        EXPECT_EQ(cellInk(f, j), cellInk(plain, j)) << j;
    }
    EXPECT_TRUE(inverted(f, plain, 2)) << "the third letter is the cursor";
    EXPECT_FALSE(inverted(f, plain, 1));
}

TEST_F(Letters, ErasingWithTheCursorInvertsTheNextLetterToGo) {
    // r = 0.35 erases letters 0 to 2, so nothing may show left of letter 3. The untouched letters
    // 4 and 9 must match the plain frame exactly.
    const Frame f = typed(1.0f, 0.35f, false, kTypingCursor);
    glyphtest::writePng(f, glyphtest::outputPath("letters_cursor_erasing.png"));
    // Three letters gone; the pen starts after them, so the fourth letter
    // stands at its own place and is the cursor.
    const Frame plain = typed(1.0f, 0.35f, false, kTypingNone);
    EXPECT_FALSE(inkLeft(f, left(3) - 1));
    EXPECT_TRUE(inverted(f, plain, 3)) << "the next letter to go is the cursor";
    for (const int j : {4, 9}) {
        EXPECT_GT(cellInk(f, j), 0.05) << j;
        EXPECT_EQ(cellInk(f, j), cellInk(plain, j)) << j;
    }
}

TEST_F(Letters, DirectFlyLettersStayBelowTheirLine) {
    int typedTop = 0, l, r, b;
    ASSERT_TRUE(typed(1.0f, 0.0f, true).inkBox(l, typedTop, r, b));
    for (const bool entering : {true, false}) {
        Frame f(kW, kH);
        LetterStage s = stage(f, kDirectFly);
        s.effectSpeed = 1.0f;
        s.effectStrength = 1.0f;
        // Entering types three letters and flies the rest. Leaving has erased half and flies those
        // away. Either way, no ink may rise above the fully typed line's top.
        typeLine(s, line, 50.0f, entering ? 0.3f : 1.0f, entering ? 0.0f : 0.5f, entering);
        glyphtest::writePng(f, glyphtest::outputPath(entering ? "letters_direct_fly_in.png" : "letters_direct_fly_out.png"));
        int top = 0;
        ASSERT_TRUE(f.inkBox(l, top, r, b));
        EXPECT_GE(top, typedTop) << (entering ? "flying in" : "flying out");
        EXPECT_GT(b, 50 + line.height) << "the flights reach below the line";
    }
}

TEST(Flights, TheLastErasedLetterOfADirectFlightHasNoSidewaysOffset) {
    // Erasing E = 4 letters of a 480-pixel line: the factor 1 - E + j is 0
    // for the most recently erased letter j = 3, whatever its flight.
    for (const int t : {kDirectFly, kChaosAndDirectFly}) {
        for (const float s : {50.0f, 240.0f, 700.0f}) {
            // The fourth-from-last argument is the factor 1 - E + j. It is 0 for j = 3, giving no
            // offset for every distance tried, and -2 for j = 1, giving a nonzero offset.
            EXPECT_EQ(flightOffsetX(t, false, 3, s, s - 40.0f, 1 - 4 + 3, 480, 120.0f, 3.0f), 0.0f);
            EXPECT_NE(flightOffsetX(t, false, 1, s + 1.0f, s - 40.0f, 1 - 4 + 1, 480, 120.0f, 3.0f), 0.0f);
        }
    }
    // "Direct & Chaos Fly" types in the direct way and erases in the chaotic
    // way, "Chaos & Direct Fly" the reverse.
    EXPECT_TRUE(directFlight(kDirectAndChaosFly, true));
    EXPECT_FALSE(directFlight(kDirectAndChaosFly, false));
    EXPECT_FALSE(directFlight(kChaosAndDirectFly, true));
    EXPECT_TRUE(directFlight(kChaosAndDirectFly, false));
}

TEST_F(Letters, AssemblingDonePutsEveryLetterInPlace) {
    const Frame inPlace = typed(1.0f, 0.0f, true);
    for (const int mode : {2, 3}) {
        Frame f(kW, kH);
        LetterStage s = stage(f);
        s.effectStrength = 0.7f;
        s.effectSpeed = -0.4f;
        s.rotationSpeed = 30.0f;
        s.perspectiveScale = 2.0f;
        // At q = 1 both modes must give exactly the bytes of plain typing, even with a negative
        // speed, rotation and perspective set. At q = 0.6 the letters must still be out of place.
        assembleLine(s, mode, line, 50.0f, 1.0f);
        EXPECT_EQ(f.bytes, inPlace.bytes) << "mode " << mode;
        Frame scattered(kW, kH);
        s.pixels = scattered.bytes.data();
        assembleLine(s, mode, line, 50.0f, 0.6f);
        EXPECT_NE(scattered.bytes, inPlace.bytes) << "mode " << mode;
        glyphtest::writePng(scattered, glyphtest::outputPath("letters_assembling_" + std::to_string(mode) + ".png"));
    }
}

TEST(Sweep, DirectionZeroRisesFromTheBottomEdge) {
    // "Direction" 0 is 90 degrees here, y downwards: the sweep line is level.
    for (const float q : {0.0f, 0.25f, 0.5f, 1.0f}) {
        // Here the sweep is level at y = 480 x (1 - q): 480 at q = 0, 240 at q = 0.5, 0 at q = 1.
        // Its length is the frame height.
        const Sweep s = sweepAt(90.0f, q, 640, 480);
        EXPECT_NEAR(s.a.y, 480.0f * (1.0f - q), 1e-3) << q;
        EXPECT_NEAR(s.b.y, 480.0f * (1.0f - q), 1e-3) << q;
        EXPECT_NEAR(s.length, 480.0f, 1e-3);
        // A row at or below the sweep line has been passed; one above has
        // its distance to go.
        EXPECT_LE(sweepDistance({100.0f, 480.0f * (1.0f - q) + 0.5f}, s.a, s.b).d, 0.0f);
        if (q < 1.0f) {
            EXPECT_LE(sweepDistance({100.0f, 480.0f * (1.0f - q)}, s.a, s.b).d, 0.0f);
        }
        if (q < 1.0f) {
            // A point 40 rows above the line gives a distance of 40, and its nearest point on the
            // line keeps its x of 100 at the line's row.
            const SweepDistance above = sweepDistance({100.0f, 480.0f * (1.0f - q) - 40.0f}, s.a, s.b);
            EXPECT_NEAR(above.d, 40.0f, 1e-2);
            EXPECT_NEAR(above.xc, 100.0f, 1e-3);
            EXPECT_NEAR(above.yc, 480.0f * (1.0f - q), 1e-3);
        }
    }
}

TEST(Sweep, TheChordIsClippedToTheFrame) {
    struct Row {
        float degrees;
        Segment expected;
    };
    // 640 x 480, centre (320, 240), half-length 640.
    const Row rows[] = {
        {180.0f, {{0, 240}, {640, 240}}},
        {0.0f, {{640, 240}, {0, 240}}},
        {90.0f, {{320, 480}, {320, 0}}},
        // 45 degrees meets the bottom edge before the right one.
        {45.0f, {{560, 480}, {80, 0}}},
    };
    for (const Row& row : rows) {
        // Degrees are turned into radians by pi / 180. The chord runs 640 each way from the centre
        // before clipping.
        const double t = row.degrees * 0.017453292519943295;
        const Segment chord{{static_cast<float>(320 + 640 * std::cos(t)), static_cast<float>(240 + 640 * std::sin(t))},
                            {static_cast<float>(320 - 640 * std::cos(t)), static_cast<float>(240 - 640 * std::sin(t))}};
        // At 45 degrees the chord reaches the bottom edge after rising 240, so it meets y = 480 at
        // x = 320 + 240 = 560 while still short of x = 640.
        const Segment c = clipSegmentToFrame(chord, 320, 240, 640, 480);
        EXPECT_NEAR(c.a.x, row.expected.a.x, 1e-2) << row.degrees;
        EXPECT_NEAR(c.a.y, row.expected.a.y, 1e-2) << row.degrees;
        EXPECT_NEAR(c.b.x, row.expected.b.x, 1e-2) << row.degrees;
        EXPECT_NEAR(c.b.y, row.expected.b.y, 1e-2) << row.degrees;
    }
    // A chord inside the frame is kept.
    const Segment inside{{10, 20}, {30, 40}};
    const Segment kept = clipSegmentToFrame(inside, 320, 240, 640, 480);
    EXPECT_EQ(kept.a.x, 10.0f);
    EXPECT_EQ(kept.b.y, 40.0f);
}

TEST(Sweep, AllDirectsTurnEachLineOnAwayFromTheAxes) {
    const float line0 = nextDirectionForLine(90.0f, 0);
    EXPECT_NEAR(line0, 208.0f, 1e-3);
    EXPECT_NEAR(nextDirectionForLine(line0, 1), 299.13333f, 1e-3);
}

TEST_F(Letters, DirectAssemblingDrawsNothingBeforeAndEverythingInPlaceAfter) {
    const Frame inPlace = typed(1.0f, 0.0f, true);
    for (const int mode : {10, 11, 12}) {
        Frame none(kW, kH);
        LetterStage s = stage(none);
        s.effectStrength = 1.0f;
        s.effectSpeed = 1.0f;
        s.rotationSpeed = 1.0f;
        // The three direct modes draw nothing at q = 0 and, at q = 1, exactly the bytes of plain
        // typing.
        assembleDirect(s, mode, 0.0f, &line, 1, 50.0f, kH);
        EXPECT_EQ(none.alphaSum(), 0) << "mode " << mode;
        Frame done(kW, kH);
        s.pixels = done.bytes.data();
        assembleDirect(s, mode, 1.0f, &line, 1, 50.0f, kH);
        EXPECT_EQ(done.bytes, inPlace.bytes) << "mode " << mode;
    }
}

TEST_F(Letters, TheSweepOfDirectionZeroLeavesLettersBelowItInPlace) {
    // Three copies of the line at rows 10, 60 and 110; the sweep at q = 0.5
    // stands at 80: the lower line stands, the two upper ones are on their way.
    const Frame inPlace = typed(1.0f, 0.0f, true);
    LetterLine lines[3] = {line, line, line};
    Frame f(kW, kH);
    LetterStage s = stage(f);
    s.effectStrength = 0.5f;
    s.effectSpeed = 0.5f;
    s.leading = 50.0 / 30.0;
    assembleDirect(s, 10, 0.5f, lines, 3, 10.0f, kH);
    glyphtest::writePng(f, glyphtest::outputPath("letters_sweep_direction_0.png"));
    // The in-place line drawn at 50 shifted down to 110 would match rows
    // 110 onwards exactly.
    Frame lower(kW, kH);
    LetterStage t = stage(lower);
    typeLine(t, line, 110.0f, 1.0f, 0.0f, true);
    // Every pixel from row 100 down must equal the line typed in place at 110.
    for (int y = 100; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(f.bytes[4 * (static_cast<size_t>(y) * kW + x)], lower.bytes[4 * (static_cast<size_t>(y) * kW + x)])
                << "row " << y << " column " << x;
    EXPECT_NE(f.bytes, lower.bytes) << "the upper lines are still flying";
    (void)inPlace;
}

}  // namespace

// Where "Creeping Line" puts its lines and letters: the animation run over a
// document of given line widths, its draw calls recorded instead of drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/typing/typing_creeping.h"
#include "glyph/settings.h"

namespace {

struct FakeLine {
    int32_t width;
    int32_t height;
    int32_t justification;  // 0 left, 1 centre, 2 right
    int32_t letters;
};

// The document the library functions below answer from.
std::vector<FakeLine> g_lines;

int32_t widthOf(HideRichDocument, int32_t i) { return g_lines.at(static_cast<size_t>(i)).width; }
int32_t heightOf(HideRichDocument, int32_t i) { return g_lines.at(static_cast<size_t>(i)).height; }
int32_t justificationOf(HideRichDocument, int32_t i) { return g_lines.at(static_cast<size_t>(i)).justification; }
int32_t lengthOf(HideRichDocument, int32_t i) { return g_lines.at(static_cast<size_t>(i)).letters; }
int32_t zero(HideRichDocument, int32_t) { return 0; }

struct LineCall {
    int32_t line;
    float y, x, skip;
    int32_t invertLine;
    float opacity;
    // Where the line's first character would stand: x less what is skipped.
    float leftEnd() const { return x - skip; }
};
struct LetterCall {
    int32_t line, index, cellWidth, lineHeight;
    float x, y;
    int32_t inverted;
    float angle, scale;
};

// Every letter advances by the same 10 pixels.
class Recorder final : public CreepingCanvas {
public:
    void line(int32_t lineIndex, float y, float x, float skip, int32_t invertLine, float opacity) override {
        lines.push_back({lineIndex, y, x, skip, invertLine, opacity});
    }
    void letter(int32_t lineIndex, int32_t charIndex, int32_t cellWidth, int32_t lineHeight, float x, float y,
                int32_t inverted, float angle, float scale) override {
        letters.push_back({lineIndex, charIndex, cellWidth, lineHeight, x, y, inverted, angle, scale});
    }
    int32_t advance(int32_t, int32_t) override { return 10; }

    std::vector<LineCall> lines;
    std::vector<LetterCall> letters;
};

constexpr int32_t W = 640, H = 360;

class Creeping : public ::testing::Test {
protected:
    void SetUp() override {
        library.GetWidthLineHideRich = widthOf;
        library.GetHeightLineHideRich = heightOf;
        library.GetJustifyLineHideRich = justificationOf;
        library.GetLengthLineHideRich = lengthOf;
        library.GetTopLineHideRich = zero;
        library.GetLeftLineHideRich = zero;
        frame.imageWidth = W;
        frame.imageHeight = H;
        frame.scrollControl = 1;
        frame.effectSpeed = 1.0f;
        frame.effectStrength = 1.0f;
        frame.typingEffect = 1;
        frame.printSize = 1.0f;
    }

    void text(std::vector<FakeLine> lines) {
        g_lines = std::move(lines);
        frame.lineCount = static_cast<int32_t>(g_lines.size());
        table.assign(g_lines.size(), glyph::LineEntry{});
        scene.library = &library;
        scene.document = 1;
        scene.lineTable = table.data();
    }
    // The frame at a travelled distance, "By Speed".
    Recorder at(float pos) {
        frame.scrollControl = 2;
        frame.scrollSum = pos;
        return run();
    }
    Recorder byPhase(float phase) {
        frame.scrollControl = 1;
        frame.phase = phase;
        return run();
    }
    Recorder run() {
        Recorder r;
        if (frame.runningEffect <= 10)
            RunCreepingRow(frame, scene, r);
        else
            RunOneLineAtATime(frame, scene, r);
        return r;
    }

    TypingFrame frame;
    TypingScene scene;
    LibraryFunctions library;
    std::vector<glyph::LineEntry> table;
};

TEST_F(Creeping, ChoiceOneRunsALineInFromTheRightEdgeByPhase) {
    frame.runningEffect = 1;
    const int32_t w = 300;
    text({{w, 30, 0, 20}});
    // At phase 0 the line stands just beyond the right edge: nothing is drawn.
    EXPECT_TRUE(byPhase(0.0f).lines.empty());
    for (float phase : {0.001f, 0.1f, 0.25f, 0.5f, 0.66f, 0.9f, 1.0f}) {
        const Recorder r = byPhase(phase);
        const float expected = static_cast<float>(W) - phase * static_cast<float>(W + w);
        ASSERT_EQ(r.lines.size(), 1u) << phase;
        EXPECT_NEAR(r.lines[0].leftEnd(), expected, 1e-3) << "phase " << phase;
        // Vertically centred: the row top is (360 - 30) / 2.
        EXPECT_EQ(r.lines[0].y, 165.0f);
        EXPECT_GE(r.lines[0].x, -40.0f);
    }
}

TEST_F(Creeping, BySpeedTheDistanceStaysWithinTheRow) {
    frame.runningEffect = 1;
    text({{300, 30, 0, 20}});
    // A negative distance waits at the start: the line beyond the right edge.
    EXPECT_TRUE(at(-500.0f).lines.empty());
    // Beyond the row's length W + w it stays at the end: the line has left.
    const Recorder end = at(5000.0f);
    ASSERT_EQ(end.lines.size(), 1u);
    EXPECT_NEAR(end.lines[0].leftEnd(), -300.0f, 1e-3);
    EXPECT_EQ(end.lines[0].skip, 260.0f);
}

TEST_F(Creeping, LinesFarPastTheLeftEdgeAreDrawnFromMinusFortyWithASkip) {
    frame.runningEffect = 1;
    text({{500, 30, 0, 30}, {200, 30, 0, 12}});
    // pos 740: line 0 enters at pos 0 at x = 640 and stands at 640 - 740 = -100.
    const Recorder r = at(740.0f);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].line, 0);
    EXPECT_EQ(r.lines[0].x, -40.0f);
    EXPECT_EQ(r.lines[0].skip, 60.0f);
    EXPECT_EQ(r.lines[1].x, 400.0f) << "the next line follows the first one's right end";
    EXPECT_EQ(r.lines[1].skip, 0.0f);

    // 40 pixels past the edge is still drawn where it stands.
    const Recorder edge = at(680.0f);
    EXPECT_EQ(edge.lines[0].x, -40.0f);
    EXPECT_EQ(edge.lines[0].skip, 0.0f);
}

TEST_F(Creeping, ALineWiderThanTheFrameAndMoreMovesTheNextOneAtLeastThatFar) {
    frame.runningEffect = 1;
    text({{2000, 30, 0, 100}, {100, 30, 0, 5}});
    // Line 0 stands at x = 0 and line 1 would follow at 2000: the next line
    // starts W + 65 further on, past the right edge.
    const Recorder r = at(640.0f);
    ASSERT_EQ(r.lines.size(), 1u);
    // Line 0's left end at -1700: its last 300 pixels show, then line 1.
    const Recorder later = at(2340.0f);
    ASSERT_EQ(later.lines.size(), 2u);
    EXPECT_EQ(later.lines[0].x, -40.0f);
    EXPECT_EQ(later.lines[0].skip, 1660.0f);
    EXPECT_EQ(later.lines[1].x, 300.0f);
}

TEST_F(Creeping, DelayHeadlineCreepsInStopsInTheMiddleAndCreepsOut) {
    frame.runningEffect = 2;  // "Delay Headline"
    frame.spacePx = 0.0f;
    frame.delayPx = 200.0f;
    const int32_t w = 240, d = 200;
    text({{w, 30, 1, 12}});
    const float centre = static_cast<float>((W - w) / 2);
    struct Row {
        float e, leftEnd;
    };
    const Row rows[] = {
        {0.0f, static_cast<float>(W) + centre},
        {(W / 2.0f + d / 2.0f) / 2.0f, static_cast<float>(W) / 2.0f + centre},
        {W / 2.0f + d / 2.0f, centre},
        {W / 2.0f + d * 0.75f, centre},
        {W / 2.0f + d, centre},
        {W * 0.75f + d, -static_cast<float>(W) / 2.0f + centre},
        {static_cast<float>(W + d), -static_cast<float>(W) + centre},
    };
    for (const Row& row : rows) {
        const Recorder r = at(row.e);
        ASSERT_EQ(r.lines.size(), 1u) << "e " << row.e;
        EXPECT_NEAR(r.lines[0].leftEnd(), row.leftEnd, 1e-3) << "e " << row.e;
        EXPECT_EQ(r.lines[0].opacity, 1.0f);
    }
}

TEST_F(Creeping, WithoutDelayAHeadlineRunsWithoutStoppingCentredInItsSlot) {
    frame.runningEffect = 2;
    frame.spacePx = 50.0f;
    frame.delayPx = 0.0f;
    // A plain line, then a centred one in a slot of 640 + 100 pixels.
    text({{100, 30, 0, 5}, {240, 30, 1, 12}});
    float previous = 0.0f;
    for (int k = 0; k <= 8; ++k) {
        const float pos = 60.0f + 40.0f * static_cast<float>(k);
        const Recorder r = at(pos);
        const LineCall* headline = nullptr;
        for (const LineCall& c : r.lines)
            if (c.line == 1) headline = &c;
        ASSERT_NE(headline, nullptr) << pos;
        // Slot from 100 to 840, the line centred in it: 100 + (740 - 240) / 2.
        EXPECT_NEAR(headline->leftEnd(), 350.0f - pos, 1e-3) << pos;
        if (k > 0) {
            EXPECT_NEAR(previous - headline->leftEnd(), 40.0f, 1e-3) << "no stop at " << pos;
        }
        previous = headline->leftEnd();
    }
}

TEST_F(Creeping, ATypedHeadlineWithCursorInvertsTheLastTypedLetter) {
    frame.runningEffect = 6;  // "Type & Creeping Headline"
    frame.spacePx = 0.0f;
    frame.delayPx = 200.0f;
    text({{100, 30, 1, 10}});
    const float M1 = W / 2.0f + 100.0f;  // the entering part
    frame.typingEffect = 2;              // "Cursor"
    const Recorder r = at(0.35f * M1);
    EXPECT_TRUE(r.lines.empty());
    ASSERT_EQ(r.letters.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(r.letters[j].index, j);
        EXPECT_EQ(r.letters[j].inverted, j == 2 ? 1 : 0);
        // Typed in place: the line's centred start, 10 pixels a letter.
        EXPECT_EQ(r.letters[j].x, static_cast<float>((W - 100) / 2 + 10 * j));
        EXPECT_EQ(r.letters[j].cellWidth, 12);
    }

    frame.typingEffect = 1;  // "None": only the typed letters, no cursor
    const Recorder none = at(0.35f * M1);
    ASSERT_EQ(none.letters.size(), 3u);
    for (const LetterCall& l : none.letters) EXPECT_EQ(l.inverted, 0);

    frame.typingEffect = 3;  // "Direct Fly": the seven others fly in, below the line
    const Recorder fly = at(0.35f * M1);
    ASSERT_EQ(fly.letters.size(), 10u);
    for (size_t j = 3; j < 10; ++j) {
        EXPECT_GT(fly.letters[j].y, fly.letters[0].y) << j;
        EXPECT_EQ(fly.letters[j].inverted, 0);
    }
}

TEST_F(Creeping, AFadingHeadlineAtSpeedTwoIsOpaqueHalfWayIn) {
    frame.runningEffect = 5;  // "Fade In & Fade Out Headline"
    frame.spacePx = 0.0f;
    frame.delayPx = 200.0f;
    frame.effectSpeed = 2.0f;
    text({{100, 30, 1, 10}});
    const float M1 = W / 2.0f + 100.0f;
    EXPECT_NEAR(at(0.25f * M1).lines.at(0).opacity, 0.5f, 1e-5);
    EXPECT_EQ(at(0.5f * M1).lines.at(0).opacity, 1.0f);
    EXPECT_EQ(at(0.8f * M1).lines.at(0).opacity, 1.0f);
}

TEST_F(Creeping, HeadlineChoicesStartWithThePlainFirstLineAtTheLeftEdge) {
    frame.runningEffect = 4;
    frame.delayPx = 100.0f;
    text({{300, 30, 0, 20}, {200, 20, 1, 10}});
    const Recorder r = byPhase(0.0f);
    ASSERT_EQ(r.lines.size(), 1u) << "the row stops at the headline that is not current";
    EXPECT_EQ(r.lines[0].x, 0.0f);
    EXPECT_EQ(r.lines[0].y, static_cast<float>((H - 30) / 2));
    // The last W pixels of travel are empty.
    EXPECT_TRUE(byPhase(0.999f).lines.empty());
}

TEST_F(Creeping, DellayAllLinesCreepsStandsAndLeaves) {
    frame.runningEffect = 11;
    const int32_t w = 300, d = 120;
    frame.delayPx = static_cast<float>(d);
    text({{w, 30, 0, 20}});
    struct Row {
        float pos, leftEnd;
    };
    const Row rows[] = {
        {0.0f, static_cast<float>(W)},
        {w / 4.0f, W / 2.0f},
        {w / 2.0f, 0.0f},
        {w / 2.0f + d / 2.0f, 0.0f},
        {w / 2.0f + d, 0.0f},
        {w * 0.55f + d, -64.0f},  // 15 pixels into the leaving 150: 2 x 640 x 15 / 300
        {w * 0.75f + d, -W / 2.0f},
    };
    for (const Row& row : rows) {
        const Recorder r = at(row.pos);
        ASSERT_EQ(r.lines.size(), 1u) << row.pos;
        EXPECT_NEAR(r.lines[0].leftEnd(), row.leftEnd, 1e-3) << "pos " << row.pos;
        EXPECT_EQ(r.lines[0].y, 165.0f);
    }
    // At w + d the line stands at -W: wholly past the left edge, not drawn.
    EXPECT_TRUE(at(static_cast<float>(w + d)).lines.empty());
    EXPECT_TRUE(at(w * 0.9f + d).lines.empty());
}

TEST_F(Creeping, OneLineAtATimeTakesTheLinesInTurn) {
    frame.runningEffect = 11;
    frame.delayPx = 100.0f;
    text({{300, 30, 0, 20}, {200, 40, 0, 10}});
    const Recorder first = at(300.0f);
    EXPECT_EQ(first.lines.at(0).line, 0);
    EXPECT_EQ(first.lines.at(0).y, 170.0f) << "bottoms of all lines on one level";
    const Recorder second = at(401.0f);
    EXPECT_EQ(second.lines.at(0).line, 1);
    EXPECT_EQ(second.lines.at(0).y, 160.0f);
}

TEST_F(Creeping, TypeAndEraseAllLinesShowsFiveOfTenLettersAtFiftyFivePercent) {
    frame.runningEffect = 15;
    frame.delayPx = 100.0f;
    frame.typingEffect = 2;  // "Cursor"
    text({{200, 30, 0, 10}});
    // Entering over the first 100 pixels: q = 2e / 200.
    const Recorder r = at(55.0f);
    EXPECT_TRUE(r.lines.empty());
    ASSERT_EQ(r.letters.size(), 5u);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(r.letters[j].index, j);
        EXPECT_EQ(r.letters[j].x, 10.0f * j);
        EXPECT_EQ(r.letters[j].inverted, j == 4 ? 1 : 0);
    }

    // Erasing from e = 200: the first letters go, the line's last letter is
    // the cursor.
    const Recorder erasing = at(200.0f + 35.0f);
    ASSERT_EQ(erasing.letters.size(), 7u);
    EXPECT_EQ(erasing.letters.front().index, 3);
    EXPECT_EQ(erasing.letters.front().x, 30.0f) << "the remaining letters keep their places";
    EXPECT_EQ(erasing.letters.back().index, 9);
    EXPECT_EQ(erasing.letters.back().inverted, 1);
}

TEST_F(Creeping, ErasedLettersFlyOffAndUntypedOnesFlyIn) {
    frame.runningEffect = 15;
    frame.delayPx = 100.0f;
    frame.typingEffect = 4;  // "Direct Fly 1"
    frame.perspectiveScale = 1.0f;
    text({{200, 30, 0, 10}});
    const Recorder typing = at(55.0f);
    ASSERT_EQ(typing.letters.size(), 10u);
    for (size_t j = 5; j < 10; ++j) {
        EXPECT_GT(typing.letters[j].x, 50.0f) << "flying in from the right";
        EXPECT_GT(typing.letters[j].y, 165.0f) << "below the line";
        EXPECT_GT(typing.letters[j].scale, 1.0f);
    }
    const Recorder erasing = at(235.0f);
    ASSERT_EQ(erasing.letters.size(), 10u);
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(erasing.letters[j].index, static_cast<int32_t>(j));
}

TEST_F(Creeping, AssembledLettersSettleInPlace) {
    frame.runningEffect = 20;
    frame.delayPx = 100.0f;
    frame.rotationSpeed = 30.0f;
    frame.perspectiveScale = 2.0f;
    text({{200, 30, 1, 10}});
    // Entering ends at e = 100: q = 1, every letter upright in its place,
    // the line centred as (640 - 300 + 100) / 2.
    const Recorder done = at(100.0f);
    ASSERT_EQ(done.letters.size(), 10u);
    for (int j = 0; j < 10; ++j) {
        EXPECT_FLOAT_EQ(done.letters[j].x, 220.0f + 10.0f * j);
        EXPECT_FLOAT_EQ(done.letters[j].y, 165.0f);
        EXPECT_EQ(done.letters[j].angle, 0.0f);
        EXPECT_EQ(done.letters[j].scale, 1.0f);
    }
    const Recorder half = at(50.0f);
    ASSERT_EQ(half.letters.size(), 10u);
    EXPECT_FLOAT_EQ(half.letters[0].scale, 3.0f);  // 1 + 2 x 0.5 x 2
    EXPECT_NE(half.letters[3].x, 250.0f);
}

TEST_F(Creeping, FadeInAndFadeOutAllLines) {
    frame.runningEffect = 14;
    frame.delayPx = 100.0f;
    text({{200, 30, 0, 10}});
    // wd = 200: rising over e 0..100, standing to 200, falling over 200..300.
    EXPECT_EQ(at(0.0f).lines.at(0).opacity, 0.0f);
    EXPECT_FLOAT_EQ(at(50.0f).lines.at(0).opacity, 0.5f);
    EXPECT_EQ(at(150.0f).lines.at(0).opacity, 1.0f);
    EXPECT_FLOAT_EQ(at(250.0f).lines.at(0).opacity, 0.5f);
    // The lines are over at 300 of a length of 640 + 300.
    EXPECT_EQ(at(299.9f).lines.at(0).opacity > 0.0f, true);
}

TEST_F(Creeping, ACentredLineNarrowerThanTheFramePlusDelayIsShifted) {
    frame.runningEffect = 11;
    frame.delayPx = 100.0f;
    text({{200, 30, 1, 10}});
    // Standing: x = (640 - 300 + 100) / 2.
    EXPECT_EQ(at(150.0f).lines.at(0).x, 220.0f);
    text({{900, 30, 1, 10}});
    EXPECT_EQ(at(500.0f).lines.at(0).x, 0.0f) << "a wider one is not shifted";
}

// A line no wider than nothing (blanks only) takes exactly the delay: it has
// no time to enter or leave, and no position may come out of a division by
// that nothing.
TEST_F(Creeping, ALineOfNoWidthWithADelayStaysFinite) {
    for (int32_t v = 11; v <= 26; ++v) {
        frame.runningEffect = v;
        frame.delayPx = 640.0f;
        frame.typingEffect = 3;
        text({{0, 30, 0, 3}, {0, 30, 1, 3}});
        for (float pos : {0.0f, 320.0f, 640.0f, 1000.0f, 1280.0f, 1600.0f}) {
            const Recorder r = at(pos);
            for (const LetterCall& l : r.letters) {
                EXPECT_TRUE(std::isfinite(l.x) && std::isfinite(l.y)) << v << " at " << pos;
                EXPECT_LT(l.index, 3);
            }
            for (const LineCall& l : r.lines) {
                EXPECT_TRUE(std::isfinite(l.x)) << v << " at " << pos;
                EXPECT_TRUE(std::isfinite(l.opacity)) << v << " at " << pos;
            }
        }
    }
}

TEST_F(Creeping, ErasingPastTheEndOfItsTimeNeverReachesIntoTheNextLines) {
    frame.runningEffect = 15;
    frame.delayPx = 64.0f;
    frame.typingEffect = 5;
    // A centred last line: the length gives it 640 + 64, its own time is 164.
    text({{100, 30, 1, 6}});
    for (float phase : {0.5f, 0.8f, 1.0f}) {
        const Recorder r = byPhase(phase);
        for (const LetterCall& l : r.letters) EXPECT_LT(l.index, 6) << phase;
    }
}

}  // namespace

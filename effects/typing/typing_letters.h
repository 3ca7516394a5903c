// The typing effect's letter-by-letter effects: a line assembled from
// scattered letters, a line typed and erased letter by letter with the
// "Typing Effects" (cursor, direct and chaos flights), and lines assembled
// behind a straight sweep line that crosses the frame at "Direction".
// "Pages Scrolling" draws with all of them; the creeping line's
// one-line-at-a-time effects share the letter draw and the flight and
// assembling laws.
//
// Every letter goes through the character renderers, whose jitters draw
// from the one run-time generator: the order of the letter draws is part
// of the picture.
#pragma once

#include <cstdint>

#include "effects/typing/typing_render.h"
#include "glyph/blend.h"

namespace typing {

// Truncation toward zero, pinned at the int range (NaN gives 0), so that a
// wild slider value cannot make a conversion undefined.
int32_t truncate(double v);

// What a letter is drawn into and with: the output frame, the layout
// window, and the "Add Effects" values.
struct LetterStage {
    glyph::FrameScope* scope = nullptr;  // sets each letter's scale
    HWND layoutWindow = nullptr;
    int32_t W = 0, H = 0;
    int32_t pixelsPerRow = 0;
    uint8_t* pixels = nullptr;
    double leading = 1.0;
    float effectStrength = 0.0f;  // horizontal amplitude
    float effectSpeed = 0.0f;     // vertical amplitude
    float rotationSpeed = 0.0f;
    float perspectiveScale = 0.0f;
    int32_t typingEffect = 1;  // "Typing Effects", 1 "None" ... 8 "Chaos & Direct Fly"
    glyph::OutputImage image() const { return {pixels, W, H, pixelsPerRow}; }
};
LetterStage letterStage(const TypingFrame& frame, const TypingScene& scene);

// "Typing Effects" values.
enum TypingEffectChoice : int32_t {
    kTypingNone = 1,
    kTypingCursor = 2,
    kDirectFly = 3,
    kDirectFly1 = 4,
    kFlyChaos = 5,
    kFlyChaos1 = 6,
    kDirectAndChaosFly = 7,
    kChaosAndDirectFly = 8,
};

// One line drawn letter by letter: its index in the document, its letters,
// its height and the x of its first letter.
struct LetterLine {
    int32_t index = 0;
    int32_t length = 0;
    int32_t height = 0;
    float x0 = 0.0f;
};

// Where a line's first letter stands: the left indent, or the line centred
// or right-aligned, a line wider than the frame counting as W + 25 wide.
float lineStartX(const glyph::LineEntry& entry, int32_t W);

// One letter through drawChar (drawCharPerspective), its scale set as the
// engine's charScale for the call and put back to 1 after it.
void drawLetter(const LetterStage& stage, int32_t line, int32_t j, int32_t cellWidth,
                int32_t lineHeight, float x, float y, int32_t inverted, float angle, float scale);
void drawLetterPerspective(const LetterStage& stage, int32_t line, int32_t j, int32_t cellWidth,
                           int32_t lineHeight, float x, float y, float angle, float scale,
                           float horizontalScale);

// The assembling law: letter j of a line, u = 1 - q of the way from its
// place (u = 0 is in place), is thrown along the unit circle at angle j + 1
// radians, W x strength across and H x speed down, and turned by
// (j + 2) x rotation speed x u degrees.
struct Scatter {
    float dx = 0.0f, dy = 0.0f, angle = 0.0f;
};
Scatter assembleScatter(const LetterStage& stage, int32_t j, float u);

// The flights of the "Typing Effects": the offset of letter j that flies
// out (erased) or in (not yet typed). s is the flight's position, dist its
// distance from the pen, factor the direct flight's multiplier (1 - E + j
// flying out, k flying in), quarter the divisor W / 4.
bool directFlight(int32_t typingEffect, bool flyingIn);
float flightOffsetX(int32_t typingEffect, bool flyingIn, int32_t j, float s, float dist,
                    float factor, int32_t W, float quarter, float strength);
float flightOffsetY(int32_t typingEffect, bool flyingIn, int32_t j, float dist, float speed);
// 1 + dist x perspective scale / 1000, limited to [0.01, 25].
float flightScale(float dist, float perspectiveScale);

// Mode 3 ("Assemble All " / "Disassemble All") or 2 ("Assemble Lines" /
// "Disassemble Lines"): the line's letters on their way, q of it done.
void assembleLine(const LetterStage& stage, int32_t mode, const LetterLine& line, float y, float q);

// "Type By Letter" / "Erase By letter": trunc(n x q) letters typed, the
// first trunc(n x r) of them erased again, with the flights of the typing
// effect; entering is the first half of the page's time.
void typeLine(const LetterStage& stage, const LetterLine& line, float y, float q, float r,
              bool entering);

// The sweep of the direct assembling effects.
struct SweepPoint {
    float x = 0.0f, y = 0.0f;
};
struct Segment {
    SweepPoint a, b;
};
// The part of the segment inside 0 <= x <= W, 0 <= y <= H, the segment
// passing through the frame's centre (cx, cy).
Segment clipSegmentToFrame(Segment segment, float cx, float cy, int32_t W, int32_t H);
// How far the sweep line AB has still to go to reach p: not positive once
// it has passed p; when positive, the crossing point of the sweep line
// with p's row.
struct SweepDistance {
    float d = 0.0f;
    float xc = 0.0f, yc = 0.0f;
};
SweepDistance sweepDistance(SweepPoint p, SweepPoint a, SweepPoint b);
// The sweep line at progress q for the angle in degrees: its two ends
// and the length of the frame's chord it travels along.
struct Sweep {
    double theta = 0.0;  // radians
    SweepPoint a, b;
    float length = 0.0f;
};
Sweep sweepAt(float directionDegrees, float q, int32_t W, int32_t H);
// "Assemble All Directs": the process-wide direction for line i, turned on
// by a fixed odd step and kept away from the frame's axes.
float nextDirectionForLine(float direction, int32_t line);

// Modes 10 " Assemble Direct", 11 "Assemble Turn Direct" and 12 "Assemble
// All Directs": lines[0 .. count - 1] from y down while they fit above yl.
// The sweep starts at the frame's direction; "Assemble All Directs" turns
// it on line by line for the rest of the frame, which is the rest of this
// call.
void assembleDirect(const LetterStage& stage, int32_t mode, float q, const LetterLine* lines,
                    int32_t count, float y, float yl);

}  // namespace typing

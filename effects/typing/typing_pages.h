// "Pages Scrolling" and "Perspective Scrolling" of the typing effect, with
// the timing and placement they decide before anything is drawn, so that
// what a frame shows can be checked without pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/typing/typing_render.h"

namespace typing {

// "First Scrolling Effect" / "Second Scrolling Effect" values; the two lists
// share their numbers (the second list fades out, erases and disassembles).
enum ScrollingEffect : int32_t {
    kStaticScreen = 1,
    kFadeAll = 2,
    kRunAll = 3,
    kTypeByLines = 4,
    kPrintByLines = 5,
    kFadeByLines = 6,
    kTypeByLetter = 7,
    kAssembleLines = 8,
    kAssembleAll = 9,
    kAssembleDirect = 10,
    kAssembleTurnDirect = 11,
    kAssembleAllDirects = 12,
};

// The line that starts the page after the one starting at `from` (n when
// it runs to the end): lines are added at their height times the leading
// until the page would reach H. A line that reaches H on its own fills a
// page by itself.
int32_t nextPageStart(const glyph::LineEntry* table, int32_t n, int32_t from, int32_t H,
                      double leading);

// What "Pages Scrolling" shows at a frame.
struct PageState {
    int32_t pages = 1;  // page breaks, 1 when there is none
    int32_t page = 0;   // the page in its time slot
    float f = 0.0f;     // time within the slot: entering up to 0.5, leaving after
    int32_t l0 = 0;     // the page's first line
    int32_t l1 = 0;     // end of the lines shown whole (exclusive)
    int32_t c = 0;      // lines of the page, where a line-by-line effect counts them
    int32_t mode = 0;   // 0 whole lines, 1 letter typing, 2 line assembling, 3 page
                        // assembling, 10 to 12 direct assembling
    float q = 0.0f;     // progress of the current line or of the assembling
    float r = 0.0f;     // erased part of the current line
    float o = 1.0f;     // page opacity
    int32_t yo = 0;     // vertical offset of the page
    float yl = 0.0f;    // bottom limit of the lines drawn
};
// The table must hold every line's height.
PageState pageState(const TypingFrame& frame, const glyph::LineEntry* table, float textHeight);

// One line of "Perspective Scrolling" on its way between the two points.
struct PerspectiveLine {
    int32_t line = 0;
    float x = 0.0f, y = 0.0f;
    float charScale = 1.0f;
    float opacity = 1.0f;
    bool leaving = false;  // the line that has arrived at the first point
};
struct PerspectivePlan {
    int32_t count = 0;                   // lines counted on the way, for the progress reports
    std::vector<PerspectiveLine> lines;  // in drawing order, the farthest first
};
// The table must hold every line's width.
PerspectivePlan perspectivePlan(const TypingFrame& frame, const glyph::LineEntry* table,
                                float textHeight);

}  // namespace typing

// "Pages Scrolling": the text page by page, each page entering with the
// first and leaving with the second scrolling effect.
void DrawPagesScrolling(const TypingFrame& frame, const TypingScene& scene);
// "Perspective Scrolling": the lines one after another from "Second Point"
// to "First Point", growing as they come.
void DrawPerspectiveScrolling(const TypingFrame& frame, const TypingScene& scene);

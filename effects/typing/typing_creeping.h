// "Creeping Line": the news ticker of the typing effect. Choices 1 to 10 of
// "Running Effect" run the lines in one row from right to left, the centred
// ones as headlines that enter, hold and leave; choices 11 to 26 show one
// line at a time.
//
// The animations draw through a CreepingCanvas: in a render it is the glyph
// engine (GlyphCanvas below), in the tests a recorder of the calls.
#pragma once

#include <cstdint>

#include "effects/typing/typing_letters.h"
#include "effects/typing/typing_render.h"

struct CreepingCanvas {
    virtual ~CreepingCanvas() = default;
    // One whole line by the line renderer; the frame's invert settings and
    // print size go with it.
    virtual void line(int32_t lineIndex, float y, float x, float skip, int32_t invertLine,
                      float opacity) = 0;
    // One letter by the character renderer at opacity 1, drawn at the
    // given scale.
    virtual void letter(int32_t lineIndex, int32_t charIndex, int32_t cellWidth, int32_t lineHeight,
                        float x, float y, int32_t inverted, float angle, float scale) = 0;
    // Advance of a letter in output pixels.
    virtual int32_t advance(int32_t lineIndex, int32_t charIndex) = 0;
};

// The glyph engine drawing into the frame, letters through the letter
// effects' draw.
class GlyphCanvas final : public CreepingCanvas {
public:
    GlyphCanvas(const TypingFrame& frame, const TypingScene& scene);
    void line(int32_t lineIndex, float y, float x, float skip, int32_t invertLine,
              float opacity) override;
    void letter(int32_t lineIndex, int32_t charIndex, int32_t cellWidth, int32_t lineHeight,
                float x, float y, int32_t inverted, float angle, float scale) override;
    int32_t advance(int32_t lineIndex, int32_t charIndex) override;

private:
    const TypingFrame& frame_;
    const TypingScene& scene_;
    typing::LetterStage stage_;
};

// Choices 1 to 10: the running row with its headlines.
void RunCreepingRow(const TypingFrame& frame, const TypingScene& scene, CreepingCanvas& canvas);
// Choices 11 to 26: one line at a time.
void RunOneLineAtATime(const TypingFrame& frame, const TypingScene& scene, CreepingCanvas& canvas);

// "Creeping Line" (effect type 5): choices 1 to 10 run the row, 11 to 26
// show one line at a time, any other value draws nothing.
void DrawCreepingLine(const TypingFrame& frame, const TypingScene& scene);

namespace creeping {

// The distance the row or the lines have travelled: "By Phase" a share of
// the whole length, "By Speed" the distance so far held within it.
float travelled(const TypingFrame& frame, float length);

// Top of the row: the tallest line centred vertically, never above the
// frame.
int32_t rowTop(int32_t imageHeight, int32_t tallest);

float limited(float v, float lo, float hi);

}  // namespace creeping

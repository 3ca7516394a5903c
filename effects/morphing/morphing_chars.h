// The morphing effect's renderers. They read two layout documents at once:
// the source, whose character is drawn, and the partner, which lends its
// size, style and colour. DrawScrollChar draws the source's character with
// its code shifted; DrawMorphChar draws the outline between the first
// text's glyph and the second's; DrawDocLine draws a whole line.
#pragma once

#include <cstdint>

#include "glyph/blend.h"
#include "platform/gdi/gdi.h"

// The character code at (line, index): 32 at or beyond the line's end, 0
// for an empty read, a tab or a break.
unsigned char DocCharAt(HWND window, int line, int index);
// The width of that one character in a font of its own format at the render
// scale; 0 without a window, for a negative line or an empty selection.
int DocCharAdvance(HWND window, int line, int index);

// "Morphing Color" weights below 0: a random colour, the custom colour.
inline constexpr float kRandomColourWeight = -1.0f;
inline constexpr float kCustomColourWeight = -2.0f;

// One character of the two texts: the source's character drawn in the
// partner's size and style.
struct TwoTextCharArgs {
    HWND source = nullptr;   // whose character is drawn
    HWND partner = nullptr;  // lends size, style and the target colour
    int lineIndex = 0;
    int charIndex = 0;   // within the line
    int cellWidth = 0;   // output pixels, for the text fallback
    int lineHeight = 0;  // the baseline lies lineHeight below y
    int x = 0;           // the cell's left edge
    int y = 0;           // the line's top
    float opacity = 1.0f;
    float angle = 0.0f;   // degrees
    float weight = 0.0f;  // colour: 0 the source's, 1 the partner's; see MixedColour
    COLORREF customColour = 0;
};

// The character with its code moved by `codeOffset` (modulo 256).
void DrawScrollChar(const glyph::OutputImage& image, const TwoTextCharArgs& args, int codeOffset);
// The outline a fraction t (cut to thousandths) of the way from the
// source's glyph to the partner's.
void DrawMorphChar(const glyph::OutputImage& image, const TwoTextCharArgs& args, float t);

// A whole line of the source; the line's width and height come from the
// frame's line table (the second text's lines).
struct DocLineArgs {
    HWND source = nullptr;
    HWND partner = nullptr;
    int lineIndex = 0;
    float y = 0.0f;
    float x = 0.0f;  // the line's start
    int unused = 0;  // kept-oddity: passed by the callers, no effect
    float opacity = 1.0f;
    float slope = 1.0f;
    int kerning = 1;         // 0 By First Text, 1 Fixing Width, 2 Self
    float cellWidth = 0.0f;  // the fixed cell of Fixing Width
};
void DrawDocLine(const glyph::OutputImage& image, const DocLineArgs& args);

// The colour a changing character shows: weight w mixes the source's colour
// (0) into the partner's (1); -1 draws a random colour, any other negative
// weight gives the custom colour.
COLORREF MixedColour(COLORREF sourceColour, COLORREF partnerColour, float weight,
                     COLORREF customColour);

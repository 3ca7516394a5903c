// The morphing effect's renderers. They read two layout documents at once:
// the source, whose character is drawn, and the partner, which lends its
// size, style and colour. DrawScrollChar draws the source's character with
// its code shifted; DrawMorphChar draws the outline between the first
// text's glyph and the second's; DrawDocLine draws a whole line.
#pragma once

#include <cstdint>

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

void DrawScrollChar(HWND source, HWND partner, int imageWidth, int imageHeight, int pixelsPerRow,
                    uint8_t* pixels, int lineIndex, int charIndex, int cellWidth, int lineHeight,
                    int x, int y, float opacity, float angle, int codeOffset, float weight,
                    COLORREF customColour);

void DrawMorphChar(HWND source, HWND partner, int imageWidth, int imageHeight, int pixelsPerRow,
                   uint8_t* pixels, int lineIndex, int charIndex, int cellWidth, int lineHeight,
                   int x, int y, float opacity, float angle, float t, float weight,
                   COLORREF customColour);

// kerning: 0 By First Text, 1 Fixing Width, 2 Self. The line's width and
// height come from the frame's line table (the second text's lines).
void DrawDocLine(HWND source, HWND partner, int imageWidth, int imageHeight, int pixelsPerRow,
                 uint8_t* pixels, int lineIndex, float y, float x, int unused, float opacity,
                 float slope, int kerning, float cellWidth);

// The colour a changing character shows: weight w mixes the source's colour
// (0) into the partner's (1); -1 draws a random colour, any other negative
// weight gives the custom colour.
COLORREF MixedColour(COLORREF sourceColour, COLORREF partnerColour, float weight,
                     COLORREF customColour);

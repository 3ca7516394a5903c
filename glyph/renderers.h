// The character renderers: one character of the layout document drawn at a
// float position with its format and jitters (drawChar, and drawCharPerspective
// for the foreshortened letters), one glyph of an already built font
// (drawGlyphAt, the line renderer's step), and plain text output for
// characters without a usable outline (drawCharFallback).
#pragma once

#include <cstdint>

#include "glyph/blend.h"
#include "glyph/outline.h"
#include "platform/gdi/gdi.h"

namespace glyph {

// Degrees to radians where a renderer turns a box.
inline constexpr double kBoxRadiansPerDegree = 0.01745328888888889;

// Characters that are never drawn: end of text, blanks and breaks.
inline bool isBlankCharacter(unsigned char c) {
    return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One character of the layout document, read from its rich-edit window
// (none draws nothing).
struct CharArgs {
    HWND layoutWindow = nullptr;
    int lineIndex = 0;
    int charIndex = 0;   // within the line
    int cellWidth = 0;   // output pixels, for the fallback
    int lineHeight = 0;  // output pixels; the baseline lies lineHeight below y
    float x = 0.0f;      // the cell's left edge
    float y = 0.0f;      // the line's top
    int inverted = 0;    // 1 draws the character's box with the glyph left out
    float opacity = 1.0f;
    float angle = 0.0f;  // degrees, clockwise on screen, about the glyph box's centre
};

void drawChar(const OutputImage& image, const CharArgs& args);

// The foreshortening of drawCharPerspective.
struct PerspectiveArgs {
    int unused = 0;  // kept-oddity: the callers pass it, it has no effect
    int perspective = 0;
    float horizontalScale = 1.0f;
    float tilt = 0.0f;        // radians
    float extraAngle = 0.0f;  // radians
};

void drawCharPerspective(const OutputImage& image, const CharArgs& args,
                         const PerspectiveArgs& perspective);

// One glyph of an already built font, the line renderer's step.
// kept-oddity: a near twin of drawChar's placement with its own margin (20
// oversampled pixels against 16), a single-precision turn of the box and
// half-pixel rounding on the direct path; the two are kept apart because
// their frames differ.
struct GlyphAtArgs {
    HFONT font = nullptr;
    HDC memoryDC = nullptr;
    unsigned char character = 0;
    float size = 0.0f;  // pixels
    int ascent = 0;
    COLORREF colour = 0;
    HWND layoutWindow = nullptr;
    int lineWidth = 0;
    int lineHeight = 0;
    float x = 0.0f;
    float y = 0.0f;
    int inverted = 0;
    float opacity = 1.0f;  // negative: revealed up to the progress -opacity of the line
    int revealOffset = 0;
    float slope = 0.0f;
    float angle = 0.0f;  // degrees
};

// 1, or 0 when the character has no usable outline.
int drawGlyphAt(const OutputImage& image, const GlyphAtArgs& args);

// A character drawn with plain text output.
struct FallbackArgs {
    HWND layoutWindow = nullptr;
    int lineIndex = 0;
    int charIndex = 0;
    int cellWidth = 0;
    int lineHeight = 0;
    int x = 0;
    int y = 0;
    int inverted = 0;
    float opacity = 1.0f;
    float angle = 0.0f;  // degrees
    // A zero-filled plane of at least 4 bytes per output pixel, for the
    // rotated fallback; null makes one for the call.
    uint8_t* scratch = nullptr;
};

void drawCharFallback(const OutputImage& image, const FallbackArgs& args);

// The placement and drawing of an extracted outline that drawChar,
// drawCharPerspective and the morphing effect's renderers share: the box is
// scaled by the size's fraction and turned by the angle, a work bitmap is
// filled and blended in on the path the settings select.
struct PlacedOutline {
    GlyphOutline* outline = nullptr;
    float size = 0.0f;   // the glyph's pixel size (oversampled on that path)
    float angle = 0.0f;  // degrees
    float x = 0.0f;      // the cell's left edge and the line's top, jitter applied
    float y = 0.0f;
    int lineHeight = 0;
    int inverted = 0;
    float opacity = 1.0f;
    COLORREF colour = 0;
    HFONT directFont = nullptr;       // its ascent places the glyph on the direct path
    HFONT oversampledFont = nullptr;  // and on the oversampled path
    bool perspective = false;         // fill with the perspective transform
    int perspectiveOn = 0;
    float horizontalScale = 1.0f;
    float tilt = 0.0f;
    float extraAngle = 0.0f;
};
void drawPlacedOutline(const OutputImage& image, const PlacedOutline& placed);

}  // namespace glyph

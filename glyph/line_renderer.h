// The line renderer: one whole line of the layout document from a start
// position, character after character, for the animations that move whole
// lines. It skips what has scrolled off to the left, jitters every
// character, and decides per character whether it is drawn inverted.
#pragma once

#include <cstdint>

#include "glyph/blend.h"
#include "platform/win/winapi.h"

namespace glyph {

struct LineArgs {
    HWND layoutWindow = nullptr;
    int lineIndex = 0;
    float y = 0.0f;  // the line's top
    float x = 0.0f;  // where the line's first drawn character starts
    // Pixels of the line already scrolled off before x (0 draws from the
    // first character; a negative skip counts as 0).
    float skip = 0.0f;
    int invertAfterTab = 0;    // 1: the character after a tab is inverted
    int invertLine = 0;        // 1: every character but space, comma and period is inverted
    int randomInvertMode = 0;  // 0 none, 1 letters, 2 words, each inverted with probability density
    double density = 0.0;
    float opacity = 1.0f;  // negative: revealed up to the progress -opacity
    float slope = 0.0f;    // of the reveal's edge
};

// Width and height of the line come from the settings' line table; the
// image's width is the one the jitters see.
void drawLine(const OutputImage& image, const LineArgs& args);

}  // namespace glyph

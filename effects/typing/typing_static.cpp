// "Static Text", "Scrolling" and "Vertical Line": the text drawn from the
// top of the frame, moved up through it like end credits, or set one
// character per line as a column that scrolls up.
#include <cmath>
#include <cstdlib>

#include "effects/typing/typing.h"
#include "effects/typing/typing_render.h"
#include "glyph/font_setup.h"
#include "glyph/line_renderer.h"
#include "glyph/renderers.h"

using namespace typing;

namespace {

// Truncates toward zero, so 67.5 becomes 67 and -2.7 becomes -2.
int32_t trunc32(double v) { return static_cast<int32_t>(v); }

// Scroll position: the text enters at the bottom edge and has left at the
// top when pos reaches H + T.
float scrollPosition(const TypingFrame& f, float textLength) {
    // L is the whole run, the frame height plus the text length. With scroll control 1 the
    // position is phase times L and is not clamped: with H 480, T 1000 and phase 0.25, pos is 370.
    // Any other mode takes scrollSum clamped to 0 … L.
    float L = static_cast<float>(f.imageHeight) + textLength;
    if (f.scrollControl == 1) return f.phase * L;
    // Only when H + T is 0; the clamp below then keeps scrollSum within 0 … 1.
    if (L == 0.0f) L = 1.0f;
    float pos = f.scrollSum;
    if (pos < 0.0f) pos = 0.0f;
    if (pos > L) pos = L;
    return pos;
}

// Reports the current line's y, truncated, out of the frame height as the total.
void reportProgress(const TypingScene& scene, int32_t current, int32_t total) {
    PF_InData* in = scene.in_data;
    // The answer is not looked at: an abort request does not stop the frame.
    if (in && in->inter.progress) (void)in->inter.progress(in->effect_ref, current, total);
}

}  // namespace

void DrawStaticOrScrolling(const TypingFrame& f, const TypingScene& scene) {
    const LibraryFunctions& lib = *scene.library;
    const HideRichDocument doc = scene.document;
    const int32_t W = f.imageWidth, H = f.imageHeight;
    const glyph::OutputImage image{f.pixels, W, H, f.pixelsPerRow};
    auto query = [doc](LineQueryFn q, int32_t line) { return q ? q(doc, line) : 0; };

    float T = 0.0f;
    for (int32_t i = 0; i < f.lineCount; ++i) {
        glyph::LineEntry& e = scene.lineTable[i];
        e.width = query(lib.GetWidthLineHideRich, i);
        e.height = query(lib.GetHeightLineHideRich, i);
        e.top = query(lib.GetTopLineHideRich, i);
        // Scales the line's top with the leading and truncates it, so a top of 45 at leading 1.5
        // becomes 67.
        if (f.leading != 1.0) e.top = trunc32(e.top * f.leading);
        e.left = query(lib.GetLeftLineHideRich, i);
        e.justification = lib.GetJustifyLineHideRich ? lib.GetJustifyLineHideRich(doc, i) : -1;
        if (f.leading == 1.0)
            T += static_cast<float>(e.height);
        else
            T = static_cast<float>(T + e.height * f.leading);
    }

    int32_t i = 0;
    float y = 0.0f;
    // While pos is at most H the text is still entering, and its first line starts pos pixels
    // above the bottom edge. Past that, lines whose bottom (top + height × leading) has gone above
    // the frame are skipped.
    if (f.effectType == kScrolling) {
        const float pos = scrollPosition(f, T);
        if (pos <= static_cast<float>(H)) {
            y = static_cast<float>(H) - pos;
        } else {
            // With H 480 and pos 600, a line with top 100 and height 30 stays, since 100 + 30 +
            // 480 = 610 is not below 600. It is drawn from y = 100 + 480 − 600 = −20, partly above
            // the frame. If every line is skipped, i equals lineCount and nothing is drawn.
            while (i < f.lineCount &&
                   scene.lineTable[i].top + scene.lineTable[i].height * f.leading + H < pos)
                ++i;
            if (i < f.lineCount) y = static_cast<float>(scene.lineTable[i].top + H) - pos;
        }
    }

    float x = 0.0f;
    // Lines are drawn until one would start below the bottom edge. After the first line, y
    // advances by each line's scaled height, not by its stored top.
    while (y <= static_cast<float>(H) && i < f.lineCount) {
        const glyph::LineEntry& e = scene.lineTable[i];
        switch (e.justification) {
            case 0: x = static_cast<float>(e.left); break;
            case 1:
                // Centred: half the gap between frame and line. With W 640 and a 500-pixel line, x
                // is 70. The absolute value makes a 700-pixel line give 30.
                x = static_cast<float>(std::abs(trunc32(static_cast<double>(W - e.width))) / 2);
                break;
            case 2:
                x = static_cast<float>(std::abs(trunc32(static_cast<double>(W - e.width))));
                break;
            // A first line with no known justification starts at x 0.
            default: break;  // keeps the previous line's x
        }
        reportProgress(scene, trunc32(y), H);
        // Headline inversion applies only to centred lines.
        const int invertLine = f.invertHeadline && e.justification == 1 ? 1 : 0;
        glyph::drawLine(image, {.layoutWindow = scene.layoutWindow,
                                .lineIndex = i,
                                .y = y,
                                .x = x,
                                .skip = 0.0f,
                                .invertAfterTab = f.invertParagraph,
                                .invertLine = invertLine,
                                .randomInvertMode = f.randomInvertMode,
                                .density = f.density,
                                .opacity = 1.0f,
                                .slope = f.printSize});
        y = static_cast<float>(y + e.height * f.leading);
        ++i;
    }
}

// Each line becomes a column of its characters, one character per row. The all-height grows line
// by line, and a line's length is its growth times the leading. All-heights of 100 and 250 at
// leading 1 give lengths 100 and 150, and T is 250.
void DrawVerticalLine(const TypingFrame& f, const TypingScene& scene) {
    const LibraryFunctions& lib = *scene.library;
    const HideRichDocument doc = scene.document;
    const int32_t W = f.imageWidth, H = f.imageHeight;
    const glyph::OutputImage image{f.pixels, W, H, f.pixelsPerRow};

    // The drawn length of each line: its characters stacked one above the
    // other, taken from the growth of the all-height.
    float T = 0.0f;
    int32_t previousAllHeight = 0;
    for (int32_t i = 0; i < f.lineCount; ++i) {
        glyph::LineEntry& e = scene.lineTable[i];
        e.height = lib.GetHeightLineHideRich ? lib.GetHeightLineHideRich(doc, i) : 0;
        e.allHeight = lib.GetAllHeightLineHideRich ? lib.GetAllHeightLineHideRich(doc, i) : 0;
        e.justification = lib.GetJustifyLineHideRich ? lib.GetJustifyLineHideRich(doc, i) : -1;
        T = static_cast<float>(T + (e.allHeight - previousAllHeight) * f.leading);
        previousAllHeight = e.allHeight;
    }
    // The length of line i, worked out again from the table, for the skip below.
    auto lineLength = [&](int32_t i) {
        const int32_t before = i > 0 ? scene.lineTable[i - 1].allHeight : 0;
        return (scene.lineTable[i].allHeight - before) * f.leading;
    };

    const float pos = scrollPosition(f, T);
    int32_t i = 0;
    float y;
    if (pos <= static_cast<float>(H)) {
        y = static_cast<float>(H) - pos;
    } else {
        double through = 0.0;  // ℓ0 + … + ℓi-1
        // A whole column that has left above the frame is skipped, the same way the scrolling text
        // skips its lines. The next column starts at H + through − pos.
        while (i < f.lineCount && through + lineLength(i) + H < pos) {
            through += lineLength(i);
            ++i;
        }
        y = static_cast<float>(H + through - pos);
    }

    // Columns hang from a quarter of the width, in whole pixels: 160 for a 640-pixel frame.
    const float base = static_cast<float>(W / 4);
    while (y <= static_cast<float>(H) && i < f.lineCount) {
        const int32_t length = lib.GetLengthLineHideRich ? lib.GetLengthLineHideRich(doc, i) : 0;
        const int32_t justification = scene.lineTable[i].justification;
        // Drawing stops in the middle of a column once y passes H. The outer loop then ends as
        // well, since y stays past H.
        for (int32_t j = 0; j < length && y <= static_cast<float>(H); ++j) {
            const int a = glyph::measureCharAdvance(scene.layoutWindow, i, j) + 1;
            const int h = lib.GetHeightCharHideRich ? lib.GetHeightCharHideRich(doc, i, j) : 0;
            float x = base;
            // Centred characters straddle the base. Right-justified ones end at it. Every other
            // value starts them at it.
            if (justification == 1)
                x = base - static_cast<float>(a / 2);
            else if (justification == 2)
                x = base - static_cast<float>(a);
            glyph::drawChar(image, {.layoutWindow = scene.layoutWindow,
                                    .lineIndex = i,
                                    .charIndex = j,
                                    .cellWidth = a + 1,
                                    .lineHeight = h,
                                    .x = x,
                                    .y = y,
                                    .inverted = 0,
                                    .opacity = 1.0f,
                                    .angle = 0.0f});
            // Each character moves y down by its own height times the leading.
            y = static_cast<float>(y + h * f.leading);
        }
        ++i;
    }
}

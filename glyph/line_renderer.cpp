/*
 * Draws one line of the layout document into the output image, character by character. drawLine
 * takes the line's width and height from the settings' line table, measures past the part scrolled
 * off to the left, then for each character builds a font at the jittered scale, decides whether it
 * is inverted, asks drawGlyphAt for an outlined glyph and falls back to drawCharFallback when that
 * returns false, and advances the pen. Inversion draws come from the crt generator seeded from the
 * line index and invertSeed; the jitter laws reseed the same generator, so the order of the calls
 * inside the loop shapes the inversion pattern.
 */
#include "glyph/line_renderer.h"

#include <cmath>

#include "glyph/font_setup.h"
#include "glyph/internal.h"
#include "glyph/jitter.h"
#include "glyph/renderers.h"
#include "glyph/settings.h"

namespace glyph {

namespace {

using detail::trunc;

// Space, comma and period are never inverted by letter mode or invertLine, and they end a word in
// word mode.
bool keepsUpright(unsigned char c) { return c == ' ' || c == ',' || c == '.'; }
bool endsWord(unsigned char c) { return c == '\n' || c == '\r' || keepsUpright(c); }

// Measures the character with whatever font is selected into dc at the time.
int extentOf(HDC dc, unsigned char c) {
    const char text = static_cast<char>(c);
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, &text, 1, &size);
    return size.cx;
}

}  // namespace

void drawLine(const OutputImage& image, const LineArgs& args) {
    const auto [layoutWindow, lineIndex, y, givenX, givenSkip, invertAfterTab, invertLine,
                randomInvertMode, density, opacity, slope] = args;
    const int imageWidth = image.width;
    float x = givenX;
    float skip = givenSkip;
    const GlyphRenderSettings& settings = glyphSettings();
    LineEntry line{};
    // A line outside the table, or no table, draws with width and height 0.
    if (settings.lineTable && lineIndex >= 0 && lineIndex < settings.lineCount)
        line = settings.lineTable[lineIndex];
    crt::srand(static_cast<unsigned>(static_cast<int64_t>(lineIndex) + settings.invertSeed));
    if (!layoutWindow ||
        !detail::validImage(image.width, image.height, image.pixelsPerRow, image.pixels))
        return;

    detail::DeviceContexts dcs;
    if (!dcs) return;
    HDC dc = dcs.memory();
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    int start = 0;
    if (!layoutLineStart(layoutWindow, lineIndex, &start)) return;
    const int length = layoutLineLength(layoutWindow, start);
    // A negative or NaN skip becomes 0.
    if (!(skip > 0.0f)) skip = 0.0f;

    // The part that has scrolled off: measure from the first character until
    // the pen passes the skip; the character that crosses it is drawn again,
    // partly hidden to the left of x.
    float pen = 0.0f;
    int first = 0;
    float startOffset = 0.0f;
    if (skip > 0.0f) {
        float added = 0.0f;
        bool measured = false;
        // The bound keeps start + i within int.
        for (int64_t i = 0; i < INT32_MAX - static_cast<int64_t>(start);) {
            const unsigned char c = layoutCharAt(layoutWindow, start + static_cast<int>(i));
            if (c == 0) break;
            CHARFORMATA format;
            layoutSelectionFormat(layoutWindow, &format);
            if (c == '\t') {
                // A tab advances from the pen's whole pixel, so tab stops are counted from the
                // line's start.
                added = tabAdvance(trunc(pen));
            } else {
                detail::OwnedFont font(fontFromCharFormat(format, formatPixelHeight(format, dpi)));
                detail::Selection selected(dc, font.get(), false);
                const char text = static_cast<char>(c);
                SIZE size{0, 0};
                GetTextExtentPointA(dc, &text, 1, &size);
                added = static_cast<float>(size.cx);
            }
            pen += added;
            first = static_cast<int>(i);
            measured = true;
            ++i;
            if (!(pen < skip)) break;
        }
        // Worked: widths 10, 12, 9 and skip 15: the pen reaches 10, then 22, stopping at first = 1
        // with added 12, so startOffset = 22 - 12 - 15 = -5 and that character starts 5 pixels
        // left of x.
        startOffset = measured ? pen - added - skip : 0.0f;
        pen = startOffset;
    }

    const bool hq = settings.highQuality;
    // D is the oversampling factor on the high-quality path and 1 on the plain one.
    const int D = hq ? settings.oversampling : 1;
    // Taken once from the line's starting x, so every character of the line shares the reveal's
    // origin.
    const int revealOffset = trunc(x);
    bool pendingTabInversion = false;
    bool inWord = false;
    bool wordInverted = false;

    for (int i = first; i < length; ++i) {
        const unsigned char c = layoutCharAt(layoutWindow, start + i);
        if (c == 0) break;
        CHARFORMATA format;
        layoutSelectionFormat(layoutWindow, &format);

        const double twipsDots = static_cast<double>(format.yHeight) * dpi * settings.renderScale;
        // h0 comes out negative, which GDI reads as a character height rather than a cell height.
        const int h0 = trunc(twipsDots * D * -kPerTwip);
        // The character's start, which the wave laws turn into a phase.
        const int xi = trunc(startOffset + x);
        float s = scaleJitter(lineIndex, i, imageWidth, xi) * settings.charScale;
        // A zero or negative jitter scale still gives a drawable glyph.
        if (s < 0.01f) s = 0.01f;

        // The measuring font gives the ascent that puts the glyph on the
        // line; with "scale without move" it stays at the unscaled height so
        // that a growing letter keeps its baseline and its neighbours.
        int measureHeight = 0, glyphHeight = 0;
        float size = 0.0f;
        const float oversampledSize =
            static_cast<float>(std::fabs(twipsDots * s * settings.oversampling * kPerTwip));
        if (settings.jitter.scaleWithoutMove) {
            measureHeight = h0;
            size =
                hq ? oversampledSize : static_cast<float>(std::fabs(static_cast<double>(h0) * s));
            glyphHeight = trunc(size);
        } else {
            int height = trunc(static_cast<double>(h0) * s);
            // An lfHeight of 0 would give GDI's default size, so the smallest scaled height is 1.
            if (height == 0) height = 1;
            measureHeight = glyphHeight = height;
            size =
                hq ? oversampledSize : static_cast<float>(std::abs(static_cast<int64_t>(height)));
        }
        LOGFONTA lf = logFontFromCharFormat(format, measureHeight);
        detail::OwnedFont measureFont(CreateFontIndirectA(&lf));
        detail::OwnedFont ownGlyphFont;
        HFONT glyphFont = measureFont.get();
        // A second font is made only when scale without move separates the glyph height from the
        // measuring height.
        if (glyphHeight != measureHeight) {
            lf.lfHeight = glyphHeight;
            ownGlyphFont = detail::OwnedFont(CreateFontIndirectA(&lf));
            glyphFont = ownGlyphFont.get();
        }
        detail::Selection selected(dc, measureFont.get(), false);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        const int ascent = tm.tmAscent;
        // The extent is needed only by the plain path's advance when charScale is 1.
        const int extent = hq ? 0 : extentOf(dc, c);

        int inverted = 0;
        if (randomInvertMode == 1) {
            // (rand % 10000) * 0.0001 lies in 0..0.9999, so density 0.3 inverts about 30% of the
            // letters; spaces, commas and periods take no draw.
            if (!keepsUpright(c)) inverted = (crt::rand() % 10000) * 0.0001 < density;
        } else if (randomInvertMode == 2) {
            if (endsWord(c)) {
                inWord = false;
            } else {
                // One draw per word, taken at its first character, and shared by all of its
                // characters.
                if (!inWord) {
                    wordInverted = (crt::rand() % 10000) * 0.0001 < density;
                    inWord = true;
                }
                inverted = wordInverted;
            }
        }
        // The character after a tab is inverted whatever the random modes chose, spaces included.
        if (pendingTabInversion) {
            inverted = 1;
            pendingTabInversion = false;
        }
        if (invertLine == 1 && !keepsUpright(c)) inverted = 1;

        if (c != '\t') {
            COLORREF colour = format.crTextColor;
            // Offset, rotation and colour laws run in this order, each of which may reseed the
            // generator.
            const JitterOffset offset = offsetJitter(lineIndex, i, imageWidth, xi);
            const float rotation = rotationJitter(lineIndex, i, imageWidth, xi);
            colorJitter(colour, lineIndex, i, imageWidth, xi);
            const float gx = offset.dx + startOffset + x;
            const float gy = y + offset.dy;
            if (!drawGlyphAt(image, {.font = glyphFont,
                                     .memoryDC = dc,
                                     .character = c,
                                     .size = size,
                                     .ascent = ascent,
                                     .colour = colour,
                                     .layoutWindow = layoutWindow,
                                     .lineWidth = line.width,
                                     .lineHeight = line.height,
                                     .x = gx,
                                     .y = gy,
                                     .inverted = inverted,
                                     .opacity = opacity,
                                     .revealOffset = revealOffset,
                                     .slope = slope,
                                     .angle = rotation})) {
                // Many faces outline a lower-case l or a hyphen as a plain
                // rectangle; the line goes on after it, or a word like
                // "hello" would end at its first l. Its cell is its own
                // advance, so that a turned character turns about its own
                // centre and not the line's; the fallback makes its
                // scratch plane only when it turns.
                const int cell = measureCharAdvance(layoutWindow, lineIndex, i) + 1;
                // The fallback gets whole-pixel positions and the same inversion, opacity and
                // rotation.
                drawCharFallback(image, {.layoutWindow = layoutWindow,
                                         .lineIndex = lineIndex,
                                         .charIndex = i,
                                         .cellWidth = cell,
                                         .lineHeight = line.height,
                                         .x = trunc(gx),
                                         .y = trunc(gy),
                                         .inverted = inverted,
                                         .opacity = opacity,
                                         .angle = rotation});
            }
        } else if (invertAfterTab == 1) {
            // A tab draws nothing; it only marks the next character.
            pendingTabInversion = true;
        }

        float advance = 0.0f;
        // A tab's stop counts the scrolled-off part too; the high-quality path and scaled
        // characters use the layout's advance times charScale; otherwise the measuring font's
        // extent.
        if (c == '\t')
            advance = tabAdvance(trunc(pen + skip));
        else if (hq || settings.charScale != 1.0f)
            advance = static_cast<float>(measureCharAdvance(layoutWindow, lineIndex, i)) *
                      settings.charScale;
        else
            advance = static_cast<float>(extent);
        // pen follows the line's own coordinate for tab stops, while x is the place on the image.
        pen += advance;
        x += advance;
    }
}

}  // namespace glyph

#include "effects/morphing/morphing_chars.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "glyph/font_setup.h"
#include "glyph/internal.h"
#include "glyph/jitter.h"
#include "glyph/outline.h"
#include "glyph/outline_morph.h"
#include "glyph/renderers.h"
#include "glyph/settings.h"
#include "platform/win/winapi.h"

namespace {

int whole(double v) { return glyph::detail::trunc(v); }

bool lineStart(HWND window, int line, int* start) {
    return glyph::layoutLineStart(window, line, start);
}

int lineLength(HWND window, int line) {
    int start = 0;
    if (!lineStart(window, line, &start)) return 0;
    return glyph::layoutLineLength(window, start);
}

// The format of the one character at (line, index), selected for the read.
CHARFORMATA formatAt(HWND window, int line, int index) {
    CHARFORMATA format;
    unsigned char c = 0;
    glyph::readLayoutChar(window, line, index, &c, &format);
    return format;
}

// The partner's format where the partner has a character at this index,
// else the source's.
CHARFORMATA partnerFormat(HWND source, HWND partner, int line, int index) {
    if (index < lineLength(partner, line)) return formatAt(partner, line, index);
    return formatAt(source, line, index);
}

// The glyph's size and style from one format, its face and character set
// from another.
CHARFORMATA sizedLike(const CHARFORMATA& face, const CHARFORMATA& style) {
    CHARFORMATA f = face;
    f.dwEffects = style.dwEffects;
    f.yHeight = style.yHeight;
    return f;
}

unsigned char charOf(HWND window, int line, int index) {
    unsigned char c = 0;
    CHARFORMATA ignored;
    glyph::readLayoutChar(window, line, index, &c, &ignored);
    return c;
}

bool blankOrBreak(unsigned char c) { return c == 0 || c == '\t' || c == '\n' || c == '\r'; }

struct Jittered {
    float dx = 0.0f, dy = 0.0f;
    float angle = 0.0f;
    float scale = 1.0f;
};

// The jitters in the order the typing effect's character renderer draws
// them: offset, rotation, colour, scale.
Jittered jitter(int line, int index, int imageWidth, int x, float angle, COLORREF& colour) {
    Jittered j;
    const glyph::JitterOffset offset = glyph::offsetJitter(line, index, imageWidth, x);
    j.dx = offset.dx;
    j.dy = offset.dy;
    j.angle = angle + glyph::rotationJitter(line, index, imageWidth, x);
    glyph::colorJitter(colour, line, index, imageWidth, x);
    j.scale = glyph::scaleJitter(line, index, imageWidth, x) * glyph::glyphSettings().charScale;
    if (j.scale < 0.01f) j.scale = 0.01f;
    return j;
}

// |twips x dpi x scale x renderScale (x oversampling) / 1440|, unrounded.
float glyphSize(const CHARFORMATA& sizeFormat, int dpi, float scale) {
    const glyph::GlyphRenderSettings& s = glyph::glyphSettings();
    return static_cast<float>(std::fabs(static_cast<double>(sizeFormat.yHeight) * dpi * scale *
                                        s.renderScale * (s.highQuality ? s.oversampling : 1) *
                                        glyph::kPerTwip));
}

// The text path for a character without a usable outline: the window's
// own character in its own format and colour. Beyond the window's line
// there is no character of its own (the read would reach into the next
// line), so nothing is drawn.
void fallback(const glyph::OutputImage& image, HWND window, const TwoTextCharArgs& args,
              float angle) {
    if (args.charIndex >= lineLength(window, args.lineIndex)) return;
    glyph::detail::WorkMemory scratch(
        glyph::detail::bytesFor(4 * static_cast<int64_t>(image.height) * image.pixelsPerRow, 1));
    glyph::drawCharFallback(image, {.layoutWindow = window,
                                    .lineIndex = args.lineIndex,
                                    .charIndex = args.charIndex,
                                    .cellWidth = args.cellWidth,
                                    .lineHeight = args.lineHeight,
                                    .x = args.x,
                                    .y = args.y,
                                    .inverted = 0,
                                    .opacity = args.opacity,
                                    .angle = angle,
                                    .scratch = scratch.as()});
}

void drawOutline(const glyph::OutputImage& image, glyph::GlyphOutline* outline, float size,
                 const Jittered& j, const TwoTextCharArgs& args, COLORREF colour,
                 HFONT placingFont) {
    const int x = args.x, y = args.y;
    glyph::PlacedOutline placed;
    placed.outline = outline;
    // The unrounded size: the box and the fill make up the fraction that
    // the font's whole pixel height lost.
    placed.size = size;
    placed.angle = j.angle;
    placed.x = static_cast<float>(x) + j.dx;
    placed.y = static_cast<float>(y) + j.dy;
    placed.lineHeight = args.lineHeight;
    placed.opacity = args.opacity;
    placed.colour = colour;
    // Both paths place the glyph by the ascent of the font it was cut from.
    placed.directFont = placingFont;
    placed.oversampledFont = placingFont;
    glyph::drawPlacedOutline(image, placed);
}

}  // namespace

unsigned char DocCharAt(HWND window, int line, int index) {
    if (!window) return 0;
    auto start = SendMessageA(window, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    if (start < 0) start = 0;
    const auto length = SendMessageA(window, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
    const int64_t position = static_cast<int64_t>(start) + index;
    if (position < 0 || position >= INT32_MAX) return ' ';
    CHARRANGE range{static_cast<LONG>(position), static_cast<LONG>(position + 1)};
    SendMessageA(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    if (index >= length) return ' ';
    char text[8] = {};
    SendMessageA(window, EM_GETSELTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    const auto c = static_cast<unsigned char>(text[0]);
    return blankOrBreak(c) ? 0 : c;
}

int DocCharAdvance(HWND window, int line, int index) {
    if (!window || line < 0) return 0;
    unsigned char c = 0;
    CHARFORMATA format;
    if (!glyph::readLayoutChar(window, line, index, &c, &format) || c == 0) return 0;
    glyph::detail::DeviceContexts dcs;
    if (!dcs) return 0;
    const int dpi = GetDeviceCaps(dcs.memory(), LOGPIXELSY);
    const int height = whole(static_cast<double>(format.yHeight) * dpi *
                             glyph::glyphSettings().renderScale / 1440.0);
    glyph::detail::OwnedFont font(glyph::fontFromCharFormat(format, height));
    glyph::detail::Selection selected(dcs.memory(), font.get(), false);
    const char text = static_cast<char>(c);
    SIZE size{0, 0};
    GetTextExtentPointA(dcs.memory(), &text, 1, &size);
    return size.cx;
}

COLORREF MixedColour(COLORREF sourceColour, COLORREF partnerColour, float weight,
                     COLORREF customColour) {
    if (weight >= 0.0f) {
        auto channel = [&](int shift) {
            const float a = static_cast<float>((sourceColour >> shift) & 0xFF);
            const float b = static_cast<float>((partnerColour >> shift) & 0xFF);
            const int v = whole((1.0f - weight) * a + weight * b);
            return static_cast<COLORREF>(std::clamp(v, 0, 255)) << shift;
        };
        return channel(0) | channel(8) | channel(16);
    }
    if (weight == kRandomColourWeight) {
        const int red = crt::rand() % 255;
        const int green = crt::rand() % 255;
        int blue = crt::rand() % 128;
        if (green < 128) blue += 127;
        return RGB(red, green, blue);
    }
    return customColour;
}

void DrawScrollChar(const glyph::OutputImage& image, const TwoTextCharArgs& args, int codeOffset) {
    HWND source = args.source, partner = args.partner;
    const int line = args.lineIndex, index = args.charIndex;
    if (!source || !partner ||
        !glyph::detail::validImage(image.width, image.height, image.pixelsPerRow, image.pixels))
        return;
    int partnerStart = 0;
    if (!lineStart(partner, line, &partnerStart)) return;
    unsigned char c = ' ';
    if (index < lineLength(source, line)) c = charOf(source, line, index);
    const auto drawn = static_cast<unsigned char>((c + codeOffset) & 0xFF);
    if (glyph::isBlankCharacter(drawn)) return;

    const CHARFORMATA partnerFmt = partnerFormat(source, partner, line, index);
    const CHARFORMATA sourceFmt = formatAt(source, line, index);
    COLORREF colour =
        MixedColour(sourceFmt.crTextColor, partnerFmt.crTextColor, args.weight, args.customColour);
    const Jittered j = jitter(line, index, image.width, args.x, args.angle, colour);

    glyph::detail::DeviceContexts dcs;
    if (!dcs) return;
    const int dpi = GetDeviceCaps(dcs.memory(), LOGPIXELSY);
    const float size = glyphSize(partnerFmt, dpi, j.scale);
    glyph::detail::OwnedFont font(
        glyph::fontFromCharFormat(sizedLike(sourceFmt, partnerFmt), whole(size)));

    glyph::GlyphOutline outline;
    if (!glyph::extractGlyphOutline(drawn, font.get(), &outline)) {
        glyph::releaseGlyphOutline(&outline);
        // The text path draws a window's own character. A code that has
        // arrived at the second text's character (an l, a period: faces
        // often outline them as plain rectangles) is the partner's; a
        // passing code that is neither text's character has no text of its
        // own and is left out for its few frames, rather than showing the
        // first text's character in its place.
        HWND owner = nullptr;
        if (drawn == c)
            owner = source;
        else if (index < lineLength(partner, line) && drawn == charOf(partner, line, index))
            owner = partner;
        if (owner) fallback(image, owner, args, j.angle);
        return;
    }
    drawOutline(image, &outline, size, j, args, colour, font.get());
    glyph::releaseGlyphOutline(&outline);
}

void DrawMorphChar(const glyph::OutputImage& image, const TwoTextCharArgs& args, float t) {
    HWND source = args.source, partner = args.partner;
    const int line = args.lineIndex, index = args.charIndex;
    if (!source || !partner ||
        !glyph::detail::validImage(image.width, image.height, image.pixelsPerRow, image.pixels))
        return;
    int partnerStart = 0;
    if (!lineStart(partner, line, &partnerStart)) return;
    unsigned char a = ' ', b = ' ';
    if (index < lineLength(source, line)) a = charOf(source, line, index);
    if (index < lineLength(partner, line)) b = charOf(partner, line, index);
    if (blankOrBreak(a)) a = ' ';
    if (blankOrBreak(b)) b = ' ';
    if (a == ' ' && b == ' ') return;
    // A character grows out of, or shrinks into, a period; at the ends of
    // the morph the blank itself stands, so that a finished "Morphing All"
    // shows the second text and not periods where it has spaces.
    if ((b == ' ' && t >= 1.0f) || (a == ' ' && t <= 0.0f)) return;
    if (a == ' ') a = '.';
    if (b == ' ') b = '.';

    const CHARFORMATA partnerFmt = partnerFormat(source, partner, line, index);
    const CHARFORMATA sourceFmt = formatAt(source, line, index);
    COLORREF colour =
        MixedColour(sourceFmt.crTextColor, partnerFmt.crTextColor, args.weight, args.customColour);
    const Jittered j = jitter(line, index, image.width, args.x, args.angle, colour);

    glyph::detail::DeviceContexts dcs;
    if (!dcs) return;
    const int dpi = GetDeviceCaps(dcs.memory(), LOGPIXELSY);
    const float size = glyphSize(partnerFmt, dpi, j.scale);
    const int pixelHeight = whole(size);
    // One height for both, each glyph in its own text's style and face.
    glyph::detail::OwnedFont fontA(glyph::fontFromCharFormat(sourceFmt, pixelHeight));
    glyph::detail::OwnedFont fontB(glyph::fontFromCharFormat(partnerFmt, pixelHeight));

    glyph::GlyphOutline first, second, morph;
    const bool outlined = glyph::extractGlyphOutline(a, fontA.get(), &first) &&
                          glyph::extractGlyphOutline(b, fontB.get(), &second);
    if (!outlined) {
        glyph::releaseGlyphOutline(&first);
        glyph::releaseGlyphOutline(&second);
        // Many faces outline a period or an l as a plain rectangle, which
        // cannot be morphed: the character the morph is nearer to is drawn
        // as text instead, so that a finished morph shows the second text.
        fallback(image, t < 0.5f ? source : partner, args, j.angle);
        return;
    }
    if (glyph::MorphOutlines(&first, &second, &morph, whole(t * 1000.0f), 1000))
        drawOutline(image, &morph, size, j, args, colour, fontA.get());
    glyph::releaseGlyphOutline(&first);
    glyph::releaseGlyphOutline(&second);
    glyph::releaseGlyphOutline(&morph);
}

void DrawDocLine(const glyph::OutputImage& image, const DocLineArgs& args) {
    const glyph::GlyphRenderSettings& settings = glyph::glyphSettings();
    HWND source = args.source, partner = args.partner;
    const int lineIndex = args.lineIndex;
    glyph::LineEntry line{};
    if (settings.lineTable && lineIndex >= 0 && lineIndex < settings.lineCount)
        line = settings.lineTable[lineIndex];
    if (!source || !partner ||
        !glyph::detail::validImage(image.width, image.height, image.pixelsPerRow, image.pixels))
        return;
    int partnerStart = 0;
    if (!lineStart(partner, lineIndex, &partnerStart)) return;
    const int sourceLength = lineLength(source, lineIndex);
    const int partnerLength = lineLength(partner, lineIndex);
    const int length = std::max(sourceLength, partnerLength);

    glyph::detail::DeviceContexts dcs;
    if (!dcs) return;
    HDC dc = dcs.memory();
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    const bool hq = settings.highQuality;
    const int D = hq ? settings.oversampling : 1;
    float x = args.x;
    const float y = args.y;
    const int revealOffset = whole(x);
    // The By First Text advance of the character before; the first
    // character's stands in as the line's width.
    int previousAdvance = line.width;

    for (int i = 0; i < length; ++i) {
        unsigned char c = ' ';
        if (i < sourceLength) {
            c = charOf(source, lineIndex, i);
            if (c == 0) break;
        }
        const CHARFORMATA partnerFmt = partnerFormat(source, partner, lineIndex, i);
        const CHARFORMATA sourceFmt = formatAt(source, lineIndex, i);
        const CHARFORMATA format = sizedLike(sourceFmt, partnerFmt);

        const double twipsDots = static_cast<double>(format.yHeight) * dpi * settings.renderScale;
        const int h0 = whole(twipsDots * D * -glyph::kPerTwip);
        const int xi = whole(x);
        float s = glyph::scaleJitter(lineIndex, i, image.width, xi) * settings.charScale;
        if (s < 0.01f) s = 0.01f;

        int measureHeight = 0, glyphHeight = 0;
        float size = 0.0f;
        const float oversampledSize =
            static_cast<float>(std::fabs(twipsDots * s * settings.oversampling * glyph::kPerTwip));
        if (settings.jitter.scaleWithoutMove) {
            measureHeight = h0;
            size =
                hq ? oversampledSize : static_cast<float>(std::fabs(static_cast<double>(h0) * s));
            glyphHeight = whole(size);
        } else {
            int height = whole(static_cast<double>(h0) * s);
            if (height == 0) height = 1;
            measureHeight = glyphHeight = height;
            size =
                hq ? oversampledSize : static_cast<float>(std::abs(static_cast<int64_t>(height)));
        }
        LOGFONTA lf = glyph::logFontFromCharFormat(format, measureHeight);
        glyph::detail::OwnedFont measureFont(CreateFontIndirectA(&lf));
        glyph::detail::OwnedFont ownGlyphFont;
        HFONT glyphFont = measureFont.get();
        if (glyphHeight != measureHeight) {
            lf.lfHeight = glyphHeight;
            ownGlyphFont = glyph::detail::OwnedFont(CreateFontIndirectA(&lf));
            glyphFont = ownGlyphFont.get();
        }
        glyph::detail::Selection selected(dc, measureFont.get(), false);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);

        const int firstTextAdvance = i < partnerLength ? DocCharAdvance(partner, lineIndex, i)
                                                       : DocCharAdvance(source, lineIndex, i);
        int w = DocCharAdvance(source, lineIndex, i);
        if (w == 0) w = previousAdvance;
        int d = 0;
        if (args.kerning == 1) {
            d = whole(args.cellWidth - static_cast<float>(w)) / 2;
            if (d < 0) d = 0;
        }

        if (c != '\t') {
            COLORREF colour = sourceFmt.crTextColor;
            const glyph::JitterOffset offset = glyph::offsetJitter(lineIndex, i, image.width, xi);
            const float rotation = glyph::rotationJitter(lineIndex, i, image.width, xi);
            glyph::colorJitter(colour, lineIndex, i, image.width, xi);
            const float gx = x + static_cast<float>(d) + offset.dx;
            const float gy = y + offset.dy;
            if (!glyph::drawGlyphAt(image, {.font = glyphFont,
                                            .memoryDC = dc,
                                            .character = c,
                                            .size = size,
                                            .ascent = tm.tmAscent,
                                            .colour = colour,
                                            .layoutWindow = source,
                                            .lineWidth = line.width,
                                            .lineHeight = line.height,
                                            .x = gx,
                                            .y = gy,
                                            .inverted = 0,
                                            .opacity = args.opacity,
                                            .revealOffset = revealOffset,
                                            .slope = args.slope,
                                            .angle = rotation})) {
                // A face that outlines a letter as a plain rectangle (l, a
                // hyphen) goes through the text path; the rest of the line
                // is still drawn, or "hello" would end at its first l.
                glyph::drawCharFallback(image, {.layoutWindow = source,
                                                .lineIndex = lineIndex,
                                                .charIndex = i,
                                                .cellWidth = w + 1,
                                                .lineHeight = line.height,
                                                .x = whole(gx),
                                                .y = whole(gy),
                                                .inverted = 0,
                                                .opacity = args.opacity,
                                                .angle = rotation,
                                                .scratch = nullptr});
            }
        }

        if (args.kerning == 0)
            x += static_cast<float>(firstTextAdvance);
        else if (args.kerning == 1)
            x += static_cast<float>(whole(args.cellWidth));
        else
            x += static_cast<float>(w);
        previousAdvance = firstTextAdvance;
    }
}

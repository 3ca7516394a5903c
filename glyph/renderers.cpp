/*
 * Draws characters of a layout window into an output image by their glyph outlines. drawChar and
 * drawCharPerspective read a character and its format, apply the jitters, build a font at the
 * jittered pixel height, extract the outline, and hand it to drawPlacedOutline; a character
 * without a usable outline goes to drawCharFallback, which draws it with TextOutA and blends the
 * sampled pixels. drawPlacedOutline and drawGlyphAt both turn the outline's box and size a work
 * bitmap from it with a margin. Through inBands they then fill the outline into one bitmap or into
 * row bands. Each band is then either rasterized at D samples per pixel (high quality) or
 * composited pixel for pixel.
 */
#include "glyph/renderers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "glyph/coverage.h"
#include "glyph/font_setup.h"
#include "glyph/internal.h"
#include "glyph/jitter.h"
#include "glyph/samples.h"
#include "glyph/settings.h"

namespace glyph {

namespace {

using detail::frac;
using detail::trunc;
using detail::validImage;

// A bounding box in work-bitmap pixels; left and top may be negative.
struct Box {
    float left, right, top, bottom;
};

// The box turned about its centre, as the bounding box of its four corners.
template <class Real>
Box turned(const Box& b, Real cosA, Real sinA) {
    // The centre is computed in Real, so the double instantiation sums the float edges in double.
    const Real cx = (static_cast<Real>(b.left) + b.right) / 2;
    const Real cy = (static_cast<Real>(b.top) + b.bottom) / 2;
    const Real xs[4] = {b.left, b.right, b.right, b.left};
    const Real ys[4] = {b.top, b.top, b.bottom, b.bottom};
    Box r{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const Real x = cx + (xs[i] - cx) * cosA - (ys[i] - cy) * sinA;
        const Real y = cy + (xs[i] - cx) * sinA + (ys[i] - cy) * cosA;
        // The first corner seeds every edge. Example: box 0..10 by 0..4 turned 90 degrees about
        // (5, 2) gives corners (7,-3), (7,7), (3,7), (3,-3), so the result is 3..7 by -3..7: 4
        // wide, 10 tall.
        if (i == 0 || x < r.left) r.left = static_cast<float>(x);
        if (i == 0 || x > r.right) r.right = static_cast<float>(x);
        if (i == 0 || y < r.top) r.top = static_cast<float>(y);
        if (i == 0 || y > r.bottom) r.bottom = static_cast<float>(y);
    }
    return r;
}

Box scaledBox(const GlyphOutline& o, float size) {
    // Matches the fractional scaling of fillOutline: size 12.5 gives k = 12.5 / 12 ≈ 1.042, so a
    // box edge at 24 moves to 25. An integer size, or any size of 1 or less, leaves k at 1.
    const float k = size > 1.0f ? size / static_cast<float>(trunc(size)) : 1.0f;
    return Box{k * o.boxLeft, k * o.boxRight, k * o.boxTop, k * o.boxBottom};
}

// The ascent of the font while it is selected into dc. It is 0 without a font or when the metrics
// cannot be read, and then the glyph sits a full ascent lower.
int ascentOf(HDC dc, HFONT font) {
    if (!font) return 0;
    detail::Selection selected(dc, font, false);
    TEXTMETRICA tm{};
    if (!GetTextMetricsA(dc, &tm)) return 0;
    return tm.tmAscent;
}

// The work bitmap of a glyph box of width x height samples, in one piece
// when it fits and otherwise in bands of whole output rows, so that a glyph
// of any size draws with bounded memory. For each piece, fill(top) fills
// the outline shifted up by `top` sample rows and blend(bitmap, top, rows)
// blends the piece in. `visible(top, rows)` lets a piece that lands outside
// the frame be skipped. False when the box cannot be drawn at all.
template <class Visible, class Fill, class Blend>
bool inBands(HDC compatibleWith, HDC dc, int64_t width, int64_t height, int samplesPerPixel,
             Visible&& visible, Fill&& fill, Blend&& blend) {
    // A box that fits is drawn whole; otherwise it must fit as bands of bandRows rows, or nothing
    // is drawn.
    const bool whole = detail::workBitmapFits(width, height);
    if (!whole && !detail::bandsFit(width, height, samplesPerPixel)) return false;
    const int64_t band = whole ? height : detail::bandRows(width, samplesPerPixel);
    // The last band takes what is left: height 1000 with bands of 384 gives tops 0, 384 and 768,
    // with 384, 384 and 232 rows.
    for (int64_t top = 0; top < height; top += band) {
        const int rows = static_cast<int>(std::min(band, height - top));
        // Only bands are tested for visibility; a whole bitmap is always filled and blended.
        if (!whole && !visible(static_cast<int>(top), rows)) continue;
        detail::WorkBitmap bitmap(compatibleWith, dc, static_cast<int>(width), rows);
        // A failure part way returns false with the earlier bands already blended into the image.
        if (!bitmap) return false;
        fill(static_cast<int>(top));
        blend(bitmap, static_cast<int>(top), rows);
    }
    return true;
}

// Everything but the jitters, shared by drawChar and drawCharPerspective.
void drawLayoutChar(const OutputImage& image, const CharArgs& args, bool perspective,
                    const PerspectiveArgs& foreshortening) {
    // The binding follows the declaration order of CharArgs's members, so the names here must stay
    // in that order.
    const auto [window, lineIndex, charIndex, cellWidth, lineHeight, x, y, inverted, opacity,
                givenAngle] = args;
    const int imageWidth = image.width, imageHeight = image.height;
    if (!window || !validImage(imageWidth, imageHeight, image.pixelsPerRow, image.pixels)) return;
    float angle = givenAngle;
    detail::DeviceContexts dcs;
    if (!dcs) return;
    const int dpi = GetDeviceCaps(dcs.memory(), LOGPIXELSY);

    unsigned char c = 0;
    CHARFORMATA format;
    if (!readLayoutChar(window, lineIndex, charIndex, &c, &format)) return;
    if (isBlankCharacter(c)) return;

    const GlyphRenderSettings& settings = glyphSettings();
    COLORREF colour = format.crTextColor;
    // All four jitters below are keyed alike by line, character, image width and truncated x.
    const int xi = trunc(x);
    const JitterOffset offset = offsetJitter(lineIndex, charIndex, imageWidth, xi);
    angle += rotationJitter(lineIndex, charIndex, imageWidth, xi);
    colorJitter(colour, lineIndex, charIndex, imageWidth, xi);
    float s = scaleJitter(lineIndex, charIndex, imageWidth, xi);
    // A zero scale jitter is taken as no scaling rather than a zero-sized glyph.
    if (s == 0.0f) s = 1.0f;
    s *= settings.charScale;
    const float gx = x + offset.dx;
    const float gy = y + offset.dy;

    const int D = settings.oversampling;
    // Pixel height from the format's height in twips, the DC's vertical dpi, the jittered scale
    // and the render scale, times D in high quality. The absolute value is truncated.
    const int P =
        trunc(std::fabs(static_cast<double>(format.yHeight) * dpi * s * settings.renderScale *
                        (settings.highQuality ? D : 1) * kPerTwip));
    detail::OwnedFont font(fontFromCharFormat(format, P));

    GlyphOutline outline;
    // A failed extraction may still have allocated arrays, hence the release before the fallback.
    if (!extractGlyphOutline(c, font.get(), &outline)) {
        releaseGlyphOutline(&outline);
        // max(D, 4) bytes per pixel slot gives at least the 4 x pixelsPerRow x imageHeight bytes
        // that drawCharFallback clears and uses when it rotates. If the allocation fails, the
        // fallback allocates its own scratch.
        detail::WorkMemory scratch(detail::bytesFor(
            static_cast<int64_t>(std::max(D, 4)) * imageHeight * image.pixelsPerRow, 1));
        // The fallback draws where the character stands, without its jitter.
        drawCharFallback(image, {.layoutWindow = window,
                                 .lineIndex = lineIndex,
                                 .charIndex = charIndex,
                                 .cellWidth = cellWidth,
                                 .lineHeight = lineHeight,
                                 .x = trunc(x),
                                 .y = trunc(y),
                                 .inverted = inverted,
                                 .opacity = opacity,
                                 .angle = angle,
                                 .scratch = scratch.as()});
        return;
    }

    // The oversampled path places the glyph by the ascent of the font at its
    // unscaled height, so a jittered size grows about the baseline's place.
    detail::OwnedFont unscaled;
    // Only the oversampled path reads this font; otherwise oversampledFont stays empty and is
    // never used.
    if (settings.highQuality)
        unscaled = detail::OwnedFont(
            fontFromCharFormat(format, trunc(static_cast<double>(format.yHeight) * dpi *
                                             settings.renderScale * D * kPerTwip)));

    PlacedOutline placed;
    placed.outline = &outline;
    // P is a whole number, so scaledBox leaves the box unscaled on this path.
    placed.size = static_cast<float>(P);
    placed.angle = angle;
    placed.x = gx;
    placed.y = gy;
    placed.lineHeight = lineHeight;
    placed.inverted = inverted;
    placed.opacity = opacity;
    placed.colour = colour;
    placed.directFont = font.get();
    placed.oversampledFont = unscaled.get();
    placed.perspective = perspective;
    placed.perspectiveOn = foreshortening.perspective;
    placed.horizontalScale = foreshortening.horizontalScale;
    placed.tilt = foreshortening.tilt;
    placed.extraAngle = foreshortening.extraAngle;
    drawPlacedOutline(image, placed);
    // The outline is read only while drawPlacedOutline runs, so it can be freed here.
    releaseGlyphOutline(&outline);
}

}  // namespace

void drawPlacedOutline(const OutputImage& image, const PlacedOutline& p) {
    if (!p.outline || !image.pixels) return;
    detail::DeviceContexts dcs;
    if (!dcs) return;
    HDC dc = dcs.memory();
    const GlyphRenderSettings& settings = glyphSettings();
    const bool hq = settings.highQuality;
    // A non-positive oversampling setting falls back to 4, keeping the divisions by D below
    // defined.
    const int D = settings.oversampling > 0 ? settings.oversampling : 4;

    Box box = scaledBox(*p.outline, p.size);
    if (p.angle != 0.0f) {
        // The box turns in double here but in float in drawGlyphAt, so the two can differ by
        // rounding.
        const double a = p.angle * kBoxRadiansPerDegree;
        box = turned<double>(box, std::cos(a), std::sin(a));
    }
    const float L = box.left, R = box.right, T = box.top, B = box.bottom;

    // Spare columns and rows around the box. The direct path subtracts its margin again before
    // compositing.
    const int margin = hq ? 16 : 3;
    // Example, direct path: L = 2.3, R = 20.6 gives 21 - 2 + 3 = 22 columns.
    const int64_t width = static_cast<int64_t>(trunc(R + 0.5f)) - trunc(L) + margin;
    const int64_t height = static_cast<int64_t>(trunc(B + 0.5f)) - trunc(T) + margin;

    float ox = 0.0f, oy = 0.0f;
    if (hq) {
        const float fD = static_cast<float>(D);
        // Puts the box's left edge at its sub-pixel place within the first output pixel. D = 4, L
        // = 10.5, p.x = 3.25 gives 4 x (2.625 - 2 + 0.25) = 3.5 samples. The edge then lands at
        // 5.875 output pixels, and destX below is 5. Off high quality, ox and oy stay 0, so the
        // box corner maps to (0, 0).
        ox = fD * (L / fD - static_cast<float>(trunc(L) / D) + frac(p.x));
        oy = fD * (T / fD - static_cast<float>(trunc(T) / D) + frac(p.y));
    }
    const auto fill = [&](int top) {
        if (p.perspective)
            fillOutlinePerspective(dc, p.size, p.angle, p.outline, ox - L, oy - T, p.perspectiveOn,
                                   p.horizontalScale, p.tilt, p.extraAngle, top);
        else
            fillOutline(dc, p.size, p.angle, p.outline, ox - L, oy - T, top);
    };

    if (hq) {
        // The ascent is in samples, because this font was built at D times the height; it is
        // divided by D below.
        const int ascent = ascentOf(dc, p.oversampledFont);
        const int destX = trunc(static_cast<float>(trunc(L) / D) + p.x);
        const auto raised = static_cast<float>(detail::raisedPixels(settings.renderScale));
        // trunc(T) / D and ascent / D are integer divisions, so the destination row is a whole
        // output pixel; the remainder is carried by oy.
        const int destY = trunc(static_cast<float>(p.lineHeight - ascent / D) + p.y - raised +
                                static_cast<float>(trunc(T) / D));
        inBands(
            dcs.screen(), dc, width, height, D,
            [&](int top, int rows) {
                // A band of sample rows top .. top + rows covers output rows from destY + top / D;
                // it is skipped when wholly above row 0 or at or below the image's height.
                return int64_t{destY} + (top + rows) / D >= 0 &&
                       int64_t{destY} + top / D < image.height;
            },
            fill,
            [&](const detail::WorkBitmap& bitmap, int top, int) {
                // The band's top and the whole height let the rasterizer place this band within
                // the full glyph.
                rasterizeGlyphBand(image,
                                   {.dc = dc,
                                    .width = bitmap.width(),
                                    .height = bitmap.height(),
                                    .destX = destX,
                                    .destY = destY,
                                    .colour = p.colour,
                                    .normal = 1 - p.inverted,
                                    .opacity = p.opacity},
                                   top, static_cast<int>(height), nullptr);
            });
    } else {
        const int ascent = ascentOf(dc, p.directFont);
        // T is added before truncation, so this path places the glyph only to whole pixels.
        const int destY = trunc(static_cast<float>(p.lineHeight - ascent) + T + p.y);
        // The bottom margin rows are never composited: height 103 with margin 3 and bands of 40
        // composites 40, 40 and 20 rows.
        const int64_t drawnRows = height - margin;
        inBands(
            dcs.screen(), dc, width, height, 1,
            [&](int top, int rows) {
                return int64_t{destY} + top + rows >= 0 && int64_t{destY} + top < image.height;
            },
            fill,
            [&](const detail::WorkBitmap& bitmap, int top, int rows) {
                compositeBitmapDirect(
                    image,
                    {.dc = dc,
                     .bitmapWidth = bitmap.width() - margin,
                     .bitmapHeight = static_cast<int>(std::min<int64_t>(rows, drawnRows - top)),
                     .destX = trunc(L + p.x),
                     .destY = destY + top,
                     .colour = p.colour,
                     .inverted = p.inverted,
                     .opacity = p.opacity});
            });
    }
}

void drawChar(const OutputImage& image, const CharArgs& args) {
    // With perspective false, fillOutline is used, and the empty PerspectiveArgs is not read.
    drawLayoutChar(image, args, false, PerspectiveArgs{});
}

void drawCharPerspective(const OutputImage& image, const CharArgs& args,
                         const PerspectiveArgs& perspective) {
    drawLayoutChar(image, args, true, perspective);
}

int drawGlyphAt(const OutputImage& image, const GlyphAtArgs& args) {
    // Bound in the declaration order of GlyphAtArgs's members.
    const auto [font, memoryDC, character, size, ascent, colour, layoutWindow, lineWidth,
                lineHeight, x, y, inverted, opacity, revealOffset, slope, angle] = args;
    // 1 means handled, even when nothing is drawn; 0 is returned only when the character has no
    // usable outline.
    if (!layoutWindow || isBlankCharacter(character)) return 1;
    if (!validImage(image.width, image.height, image.pixelsPerRow, image.pixels)) return 1;
    GlyphOutline outline;
    if (!extractGlyphOutline(character, font, &outline)) {
        releaseGlyphOutline(&outline);
        return 0;
    }
    const GlyphRenderSettings& settings = glyphSettings();
    const bool hq = settings.highQuality;
    const int D = settings.oversampling > 0 ? settings.oversampling : 4;
    const float fD = static_cast<float>(D);

    Box box = scaledBox(outline, size);
    if (angle != 0.0f) {
        const auto a = static_cast<float>(angle * kBoxRadiansPerDegree);
        box = turned<float>(box, std::cos(a), std::sin(a));
    }
    const float L = box.left, R = box.right, T = box.top, B = box.bottom;
    // The direct path's margin is 3 as well, matching the fixed 3 in drawnRows and bitmapWidth
    // below.
    const int margin = hq ? 20 : 3;
    const int64_t width = static_cast<int64_t>(trunc(R + 0.5f)) - trunc(L) + margin;
    const int64_t height = static_cast<int64_t>(trunc(B + 0.5f)) - trunc(T) + margin;
    // Without a memory DC nothing is drawn, but the call still counts as handled.
    if (!memoryDC) {
        releaseGlyphOutline(&outline);
        return 1;
    }
    float ox = 0.0f, oy = 0.0f;
    if (hq) {
        ox = fD * (frac(L / fD) + frac(x));
        oy = fD * (frac(T / fD) + frac(y));
    }
    // The whole output column of the box's left edge; ox carries the sub-pixel rest.
    const int oversampledX = trunc(x + static_cast<float>(trunc(L / fD)));
    const auto raised = static_cast<float>(detail::raisedPixels(settings.renderScale));
    const int oversampledY = trunc(y + static_cast<float>(lineHeight - ascent / D) - raised +
                                   static_cast<float>(trunc(T) / D));
    const int directY = trunc(y + static_cast<float>(lineHeight - ascent) + T + 0.5f);
    // A negative opacity selects the reveal mode. There the box's left edge is truncated before
    // the half-pixel rounding.
    const int directX =
        opacity >= 0.0f ? trunc(x + L + 0.5f) : trunc(x + static_cast<float>(trunc(L)) + 0.5f);
    // Used only in reveal mode: passed to the rasterizer or to the limited composite.
    const RevealArgs reveal{.revealOffset = revealOffset,
                            .lineTop = trunc(y),
                            .lineWidth = lineWidth,
                            .lineHeight = lineHeight,
                            .slope = slope};
    const int64_t drawnRows = height - 3;
    // The caller's memory DC serves both as the compatible DC and as the DC the outline is filled
    // into.
    inBands(
        memoryDC, memoryDC, width, height, hq ? D : 1,
        [&](int top, int rows) {
            if (hq)
                return int64_t{oversampledY} + (top + rows) / D >= 0 &&
                       int64_t{oversampledY} + top / D < image.height;
            return int64_t{directY} + top + rows >= 0 && int64_t{directY} + top < image.height;
        },
        [&](int top) { fillOutline(memoryDC, size, angle, &outline, ox - L, oy - T, top); },
        [&](const detail::WorkBitmap& bitmap, int top, int rows) {
            if (hq) {
                rasterizeGlyphBand(image,
                                   {.dc = memoryDC,
                                    .width = bitmap.width(),
                                    .height = bitmap.height(),
                                    .destX = oversampledX,
                                    .destY = oversampledY,
                                    .colour = colour,
                                    .normal = 1 - inverted,
                                    .opacity = opacity},
                                   top, static_cast<int>(height),
                                   opacity >= 0.0f ? nullptr : &reveal);
                return;
            }
            const DirectBitmapArgs direct{
                .dc = memoryDC,
                .bitmapWidth = bitmap.width() - 3,
                .bitmapHeight = static_cast<int>(std::min<int64_t>(rows, drawnRows - top)),
                .destX = directX,
                .destY = directY + top,
                .colour = colour,
                .inverted = inverted,
                .opacity = opacity};
            if (opacity >= 0.0f)
                compositeBitmapDirect(image, direct);
            else
                compositeBitmapDirectLimited(image, direct, reveal);
        });
    // Every path after a successful extraction reaches this release, whether or not any band was
    // visible.
    releaseGlyphOutline(&outline);
    return 1;
}

void drawCharFallback(const OutputImage& image, const FallbackArgs& args) {
    const auto [layoutWindow, lineIndex, charIndex, cellWidth, lineHeight, x, y, inverted, opacity,
                angle, givenScratch] = args;
    const int imageWidth = image.width, imageHeight = image.height,
              pixelsPerRow = image.pixelsPerRow;
    if (!layoutWindow || !validImage(imageWidth, imageHeight, pixelsPerRow, image.pixels)) return;
    // A caller's scratch is cleared before use; without one, a plane is allocated below, and only
    // if the character is rotated.
    uint8_t* scratch = givenScratch;
    detail::DeviceContexts dcs;
    if (!dcs) return;
    HDC dc = dcs.memory();
    // The cell plus 15 columns, lineHeight rows.
    const int64_t bitmapWidth = static_cast<int64_t>(cellWidth) + 15;
    if (!detail::workBitmapFits(bitmapWidth, lineHeight)) return;
    detail::WorkBitmap bitmap(dcs.screen(), dc, static_cast<int>(bitmapWidth), lineHeight);
    if (!bitmap) return;

    unsigned char c = 0;
    CHARFORMATA format;
    if (!readLayoutChar(layoutWindow, lineIndex, charIndex, &c, &format) || c == 0) return;
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    detail::OwnedFont font(fontFromCharFormat(format, formatPixelHeight(format, dpi)));
    detail::Selection selected(dc, font.get(), false);
    TEXTMETRICA tm{};
    // The result is not checked; on failure tm stays zeroed and the text sits at lineHeight minus
    // the raise.
    GetTextMetricsA(dc, &tm);
    const char text = static_cast<char>(c);
    SIZE extent{0, 0};
    GetTextExtentPointA(dc, &text, 1, &extent);
    if (c == '\t') return;
    // The baseline sits raisedPixels above the bitmap's bottom row.
    TextOutA(dc, 0, lineHeight - tm.tmAscent - detail::raisedPixels(glyphSettings().renderScale),
             &text, 1);

    const COLORREF colour = format.crTextColor;
    detail::BitmapSamples samples(dc);

    if (angle == 0.0f) {
        // Scans one row and two columns past the drawn area. Samples outside the bitmap read as
        // CLR_INVALID, which counts as white (255).
        const int lastColumn = tm.tmMaxCharWidth + 1;
        for (int row = 0; row <= lineHeight; ++row) {
            const int64_t Y = static_cast<int64_t>(y) + row;
            if (Y < 0 || Y >= imageHeight) continue;
            for (int column = 0; column <= lastColumn; ++column) {
                const int64_t X = static_cast<int64_t>(x) + column;
                if (X < 0 || X >= imageWidth) continue;
                const COLORREF p = samples.pixel(column, row);
                // Coverage comes from the low byte of the sample: a black pixel reads 0, giving
                // coverage 255 when not inverted.
                const int low = p == CLR_INVALID ? 255 : static_cast<int>(p & 0xFF);
                // Inverted, the box is the character's advance; whatever ink
                // hangs beyond it is drawn as ink.
                const int coverage = (!inverted || column >= extent.cx) ? 255 - low : low;
                if (coverage == 0) continue;
                blendFallbackUpright(image.at(static_cast<int>(X), static_cast<int>(Y)), coverage,
                                     opacity, colour);
            }
        }
        return;
    }

    // Four bytes per destination pixel slot, row stride pixelsPerRow.
    const size_t planeBytes = detail::bytesFor(static_cast<int64_t>(pixelsPerRow) * imageHeight, 4);
    detail::WorkMemory ownScratch;
    if (!scratch) {
        ownScratch = detail::WorkMemory(planeBytes);
        scratch = ownScratch.as();
        if (!scratch) return;
    } else {
        std::memset(scratch, 0, planeBytes);
    }
    const double a = angle * kBoxRadiansPerDegree;
    const double ca = std::cos(a), sa = std::sin(a);
    const int cx = cellWidth / 2;
    const int cy = lineHeight / 2;
    // Half-pixel steps through the source leave no holes in the turned image.
    for (int iy = 0; iy < 2 * lineHeight; ++iy) {
        const double sy = iy * 0.5;
        for (int ix = 0; ix < 2 * static_cast<int64_t>(cellWidth); ++ix) {
            const double sx = ix * 0.5;
            // Turns the source point about the cell centre. At 90 degrees with cx = 5 and cy = 10,
            // source (0, 10) lands at column trunc(x + 5.5) and row trunc(y + 5.5).
            const int X = trunc(cx + (sx - cx) * ca - (sy - cy) * sa + x + 0.5);
            if (X < 0 || X >= imageWidth) continue;
            const int Y = trunc((sx - cx) * sa + (sy - cy) * ca + cy + y + 0.5);
            if (Y < 0 || Y >= imageHeight) continue;
            // The nearest source pixel. Half steps can round to cellWidth or lineHeight, which lie
            // outside the cell and are skipped.
            const int px = trunc(sx + 0.5), py = trunc(sy + 0.5);
            if (px >= cellWidth || py >= lineHeight) continue;
            const int low = samples.lowByte(px, py);
            const int coverage = inverted ? low : 255 - low;
            if (coverage <= 0) continue;
            // Several half-steps can land on the same destination pixel; each is passed that
            // pixel's 4-byte scratch slot.
            const size_t slot = 4 * (static_cast<size_t>(Y) * pixelsPerRow + X);
            blendFallbackRotated(image.at(X, Y), scratch + slot, coverage, colour);
        }
    }
}

}  // namespace glyph

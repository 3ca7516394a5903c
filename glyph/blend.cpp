/*
 * Per-pixel blends into 4-byte pixels (alpha in byte 0, red, green and blue after it), and the
 * direct path that walks a work bitmap into the output. Each blend first handles a transparent
 * destination, which takes the colour and coverage. Most then make a coverage of 255 or more fully
 * opaque and otherwise mix alpha and colour in their own way. Both composite functions clip every
 * sample to the image, skip samples without coverage and hand the rest to blendAlphaWeighted.
 */
#include "glyph/blend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "glyph/internal.h"
#include "glyph/samples.h"

namespace glyph {

using detail::toByte;

namespace {

// The weight of one step of alpha, as the blends have always used it.
constexpr double kByteStep = 0.003921569;
// Single-precision copy, used by blendAlphaWeighted.
constexpr float kByteStepF = 0.003921569f;

// Writes only the colour bytes; alpha is left as it was.
void setColour(uint8_t* pixel, COLORREF colour) {
    pixel[1] = GetRValue(colour);
    pixel[2] = GetGValue(colour);
    pixel[3] = GetBValue(colour);
}

// A transparent destination simply takes the colour and the coverage.
void blendOverEmpty(uint8_t* pixel, int coverage, float opacity, COLORREF colour) {
    // Example: coverage 200 at opacity 0.5 stores toByte(100).
    pixel[0] = opacity == 1.0f ? toByte(coverage) : toByte(static_cast<float>(coverage) * opacity);
    setColour(pixel, colour);
}

// At full opacity the sum is clamped as integers (alpha 200 plus coverage 100 gives 255);
// otherwise the weighted coverage is added in float.
uint8_t addAlpha(int alpha, int coverage, float opacity, float weighted) {
    return opacity == 1.0f ? static_cast<uint8_t>(std::min(alpha + coverage, 255))
                           : toByte(static_cast<float>(alpha) + weighted);
}

}  // namespace

void blendCoverage(uint8_t* pixel, int coverage, float opacity, COLORREF colour, int normal) {
    const int alpha = pixel[0];
    if (alpha == 0) {
        blendOverEmpty(pixel, coverage, opacity, colour);
        return;
    }
    const float c = static_cast<float>(coverage) * opacity;
    // Fully covered: opaque. A box pixel keeps its colour and only its alpha is set.
    if (c >= 255.0f) {
        pixel[0] = 255;
        if (normal) setColour(pixel, colour);
        return;
    }
    if (normal) {
        // The old colour moves toward the glyph colour by the coverage's share; c near 127.5 mixes
        // them about half and half.
        const double t = c * kByteStep;
        const double s = 1.0 - t;
        pixel[0] = addAlpha(alpha, coverage, opacity, c);
        pixel[1] = toByte(pixel[1] * s + GetRValue(colour) * t);
        pixel[2] = toByte(pixel[2] * s + GetGValue(colour) * t);
        pixel[3] = toByte(pixel[3] * s + GetBValue(colour) * t);
    } else {
        // The box around the glyph can only take alpha away, never add it:
        // that is what cuts the glyph's hole into earlier drawing.
        pixel[0] = opacity == 1.0f ? static_cast<uint8_t>(std::min(alpha, coverage))
                                   : toByte(std::min(static_cast<float>(alpha), c));
    }
}

void blendCoverageMixed(uint8_t* pixel, int coverage, float opacity, COLORREF colour, int normal) {
    const int alpha = pixel[0];
    const float c = static_cast<float>(coverage) * opacity;
    // An empty or fully covered pixel blends exactly as blendCoverage does.
    if (alpha == 0 || c >= 255.0f) {
        blendCoverage(pixel, coverage, opacity, colour, normal);
        return;
    }
    // The mix depends on the destination's alpha, not on coverage: alpha 255 keeps the old colour,
    // and alpha 51 (w 0.2) takes 80% of the new one.
    const float w = static_cast<float>(alpha) / 255.0f;
    pixel[0] = addAlpha(alpha, coverage, opacity, c);
    pixel[1] = toByte(pixel[1] * w + GetRValue(colour) * (1.0f - w));
    pixel[2] = toByte(pixel[2] * w + GetGValue(colour) * (1.0f - w));
    pixel[3] = toByte(pixel[3] * w + GetBValue(colour) * (1.0f - w));
}

void blendAlphaWeighted(uint8_t* pixel, int coverage, float opacity, COLORREF colour) {
    const int alpha = pixel[0];
    if (alpha == 0) {
        blendOverEmpty(pixel, coverage, opacity, colour);
        return;
    }
    const float c = static_cast<float>(coverage) * opacity;
    if (c >= 255.0f) {
        pixel[0] = 255;
        setColour(pixel, colour);
        return;
    }
    pixel[0] = addAlpha(alpha, coverage, opacity, c);
    const float w = static_cast<float>(alpha) * kByteStepF;
    pixel[1] = toByte(GetRValue(colour) * (1.0f - w) + pixel[1] * w);
    pixel[2] = toByte(GetGValue(colour) * (1.0f - w) + pixel[2] * w);
    pixel[3] = toByte(GetBValue(colour) * (1.0f - w) + pixel[3] * w);
}

void blendFallbackUpright(uint8_t* pixel, int coverage, float opacity, COLORREF colour) {
    const int alpha = pixel[0];
    if (alpha == 0) {
        blendOverEmpty(pixel, coverage, opacity, colour);
        return;
    }
    // Additive: each channel adds the full glyph colour whatever the coverage and is clamped at
    // 255.
    pixel[0] = addAlpha(alpha, coverage, opacity, static_cast<float>(coverage) * opacity);
    pixel[1] = static_cast<uint8_t>(std::min(pixel[1] + GetRValue(colour), 255));
    pixel[2] = static_cast<uint8_t>(std::min(pixel[2] + GetGValue(colour), 255));
    pixel[3] = static_cast<uint8_t>(std::min(pixel[3] + GetBValue(colour), 255));
}

void blendFallbackRotated(uint8_t* pixel, uint8_t* slot, int coverage, COLORREF colour) {
    // Each channel keeps the brighter of the old value and the glyph colour.
    pixel[1] = std::max(pixel[1], GetRValue(colour));
    pixel[2] = std::max(pixel[2], GetGValue(colour));
    pixel[3] = std::max(pixel[3], GetBValue(colour));
    // The rotated walk samples at half-pixel steps, so a pixel is usually hit
    // several times; averaging the hits keeps the edges from saturating.
    const int s = *slot;
    const uint8_t a = toByte(coverage);
    // A slot above 0 means an earlier hit: coverage 200 over a slot of 100 writes 150 to both the
    // pixel and the slot.
    if (s > 0) {
        const auto v = static_cast<uint8_t>((a + s) / 2);
        pixel[0] = v;
        *slot = v;
    } else {
        *slot = a;
        pixel[0] = std::max(pixel[0], a);
    }
}

void compositeBitmapDirect(const OutputImage& image, const DirectBitmapArgs& args) {
    // The binding takes the fields in their declared order, so it must change whenever
    // DirectBitmapArgs does.
    const auto [dc, bitmapWidth, bitmapHeight, destX, destY, colour, inverted, opacity] = args;
    if (!image.pixels || !dc) return;
    detail::BitmapSamples samples(dc);
    for (int i = 0; i < bitmapHeight; ++i) {
        const int64_t y = static_cast<int64_t>(destY) + i;
        if (y < 0 || y >= image.height) continue;
        for (int j = 0; j < bitmapWidth; ++j) {
            const int64_t x = static_cast<int64_t>(destX) + j;
            if (x < 0 || x >= image.width) continue;
            int coverage = samples.lowByte(j, i);
            // The bitmap is black ink on white, so a sample of 0 is full ink; the inverted box
            // uses the raw value.
            if (!inverted) coverage = 255 - coverage;
            if (coverage == 0) continue;
            blendAlphaWeighted(image.at(static_cast<int>(x), static_cast<int>(y)), coverage,
                               opacity, colour);
        }
    }
}

void compositeBitmapDirectLimited(const OutputImage& image, const DirectBitmapArgs& args,
                                  const RevealArgs& reveal) {
    const auto [dc, bitmapWidth, bitmapHeight, destX, destY, colour, inverted, opacity] = args;
    const auto [revealOffset, lineTop, lineWidth, lineHeight, slope] = reveal;
    if (!image.pixels || !dc) return;
    const float progress = std::fabs(opacity);
    // Example: lineWidth 100, lineHeight 20, slope 0.5 and progress 0.25 give trunc(100 * 10 *
    // 0.25) = 250.
    const int64_t threshold =
        detail::trunc(static_cast<float>(static_cast<int64_t>(lineWidth) *
                                         detail::trunc(static_cast<float>(lineHeight) * slope)) *
                      progress);
    detail::BitmapSamples samples(dc);
    for (int i = 0; i < bitmapHeight; ++i) {
        const int64_t y = static_cast<int64_t>(destY) + i;
        if (y < 0 || y >= image.height) continue;
        // With the example, a row 4 below lineTop shifts by 100 * trunc(2.0) = 200.
        const int64_t rowShift =
            static_cast<int64_t>(lineWidth) *
            detail::trunc(slope * static_cast<float>(static_cast<int64_t>(destY) + i - lineTop));
        for (int j = 0; j < bitmapWidth; ++j) {
            const int64_t x = static_cast<int64_t>(destX) + j;
            if (x < 0 || x >= image.width) continue;
            // With revealOffset 0 that row draws only x below 50, while the row at lineTop draws x
            // below 250.
            if (x + rowShift - revealOffset >= threshold) continue;
            int coverage = samples.lowByte(j, i);
            if (!inverted) coverage = 255 - coverage;
            if (coverage == 0) continue;
            // Opacity has already been used as the progress, so the blend runs at full opacity.
            blendAlphaWeighted(image.at(static_cast<int>(x), static_cast<int>(y)), coverage, 1.0f,
                               colour);
        }
    }
}

}  // namespace glyph

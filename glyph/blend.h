// Compositing into the host's 8-bit output frame: the per-pixel blends of
// the oversampled path, the direct path and the text fallback, and the
// direct path's compositing from a work bitmap.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

namespace glyph {

// The output frame as the engine sees it: 4 bytes per pixel, alpha, red,
// green, blue; pixel (x, y) at 4 * (y * pixelsPerRow + x).
struct OutputImage {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pixelsPerRow = 0;

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t* at(int x, int y) const {
        return pixels + 4 * (static_cast<int64_t>(y) * pixelsPerRow + x);
    }
};

// The oversampled path's blend. `coverage` is 0..255 after the mode has been
// applied; normal is 1 for a drawn glyph, 0 for a box with the glyph left out.
void blendCoverage(uint8_t* pixel, int coverage, float opacity, COLORREF colour, int normal);
// The same, mixing the colour by the destination's alpha like the direct
// path, as the morphing effect does.
void blendCoverageMixed(uint8_t* pixel, int coverage, float opacity, COLORREF colour, int normal);
// The direct path's blend, weighted by the destination's own alpha.
void blendAlphaWeighted(uint8_t* pixel, int coverage, float opacity, COLORREF colour);
// The text fallback's blends: additive upright, and the rotated one that
// averages repeated hits of a pixel through `slot` (the pixel's scratch byte).
void blendFallbackUpright(uint8_t* pixel, int coverage, float opacity, COLORREF colour);
void blendFallbackRotated(uint8_t* pixel, uint8_t* slot, int coverage, COLORREF colour);

// The work bitmap selected into `dc` (black glyph on white) and where its
// top-left pixel lands in the output.
struct DirectBitmapArgs {
    HDC dc = nullptr;
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    int destX = 0;
    int destY = 0;
    COLORREF colour = 0;
    int inverted = 0;  // 1 draws the box with the glyph left out
    float opacity = 1.0f;
};

// How far a line has been revealed: progress |opacity| of the line from its
// left end (revealOffset being the line's x), the edge staggered from row
// to row by the slope.
struct RevealArgs {
    int revealOffset = 0;
    int lineTop = 0;
    int lineWidth = 0;
    int lineHeight = 0;
    float slope = 0.0f;
};

void compositeBitmapDirect(const OutputImage& image, const DirectBitmapArgs& args);
// The same, drawing only what the reveal has uncovered; args.opacity, made
// positive, is the progress.
void compositeBitmapDirectLimited(const OutputImage& image, const DirectBitmapArgs& args,
                                  const RevealArgs& reveal);

}  // namespace glyph

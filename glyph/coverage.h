// The oversampled path: a glyph filled black on white into a work bitmap
// `oversampling` times larger than its place in the output is reduced to
// one 8-bit coverage per output pixel and blended in. 8x keeps one byte per
// sample and averages 8 x 8 boxes; 4x keeps one bit per sample and counts
// them four at a time through the nibble count table.
#pragma once

#include <cstdint>

#include "glyph/blend.h"
#include "platform/gdi/gdi.h"

namespace glyph {

// Fills the nibble count table of the settings; run at the start of every
// frame drawn on the oversampled path.
void buildNibbleCountTable();

// Counts the 4 x 4 samples of each output pixel of a 4x bit mask (4h rows
// of maskStride bytes, two output pixels per byte, bit 0 leftmost) into
// pair bytes (h rows of pairStride bytes): low nibble the left pixel's
// count, high nibble the right one's, 16 stored as 15. `columns` byte
// columns are processed per row.
void downsampleBitmask(const uint8_t* mask, int maskStride, uint8_t* pairs, int pairStride,
                       int columns, int h);
// Byte columns processed for an output box w pixels wide.
int downsampleColumns(int w);

// The work bitmap selected into `dc` (width x height samples) with its
// top-left sample at output pixel (destX, destY).
struct CoverageArgs {
    HDC dc = nullptr;
    int width = 0;
    int height = 0;
    int destX = 0;
    int destY = 0;
    COLORREF colour = 0;
    int normal = 1;  // 1 draws the glyph, 0 the box with the glyph left out
    float opacity = 1.0f;
};

void rasterizeGlyphBitmap(const OutputImage& image, const CoverageArgs& args);
// The same, taking only the samples that the reveal has uncovered (progress
// |args.opacity|). The blend runs at full opacity.
void rasterizeGlyphBitmapLimited(const OutputImage& image, const CoverageArgs& args,
                                 const RevealArgs& reveal);

// One band of a box too large to hold whole: the bitmap in `args` holds
// sample rows [firstRow, firstRow + args.height) of a box boxHeight samples
// high whose top-left sample lands at (args.destX, args.destY); firstRow is
// a multiple of the oversampling. The bands together draw exactly what the
// whole box would. `reveal` null: no reveal limit.
void rasterizeGlyphBand(const OutputImage& image, const CoverageArgs& args, int firstRow,
                        int boxHeight, const RevealArgs* reveal);

}  // namespace glyph

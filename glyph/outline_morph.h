// The outline that lies part of the way from one glyph to another: the
// contours of the two outlines are paired in their stored order, each is
// started at a comparable on-curve corner, the shorter list is padded with
// contours that sit on a single point, and the control points are mixed
// linearly. No resampling: a pair of contours with different segment counts
// repeats the shorter one's last segment.
#pragma once

#include "glyph/outline.h"

namespace glyph {

// Fills `morph` (its old arrays are released) with the outline at
// t = numerator / denominator from `first` to `second`, both read only.
// The fraction's terms are taken as 16-bit values; the renderer passes
// trunc(t x 1000) and 1000. Returns 1, or 0 when work memory runs out
// (morph is then left empty).
int MorphOutlines(const GlyphOutline* first, const GlyphOutline* second, GlyphOutline* morph,
                  int numerator, int denominator);

}  // namespace glyph

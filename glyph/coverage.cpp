#include "glyph/coverage.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "glyph/frame_caches.h"
#include "glyph/internal.h"
#include "glyph/samples.h"
#include "glyph/settings.h"

namespace glyph {

namespace {

using detail::BitmapSamples;
using detail::WorkMemory;

// Set bits of every nibble value.
constexpr uint8_t kBitsInNibble[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// Where the reveal of a line has got to. Without a limit every sample passes.
struct RevealLimit {
    bool active = false;
    int destX = 0;
    int destY = 0;
    int revealOffset = 0;
    int lineTop = 0;
    int lineWidth = 0;
    float slope = 0.0f;
    int samplesPerPixel = 1;
    int64_t threshold = 0;

    RevealLimit() = default;
    RevealLimit(int dx, int dy, float progress, int u, int t, int L, int K, float s, int D)
        : active(true),
          destX(dx),
          destY(dy),
          revealOffset(u),
          lineTop(t),
          lineWidth(L),
          slope(s),
          samplesPerPixel(D) {
        threshold = detail::trunc(
            static_cast<float>(static_cast<int64_t>(L) * detail::trunc(static_cast<float>(K) * s)) *
            progress);
    }
    // Part of the test that depends on the sample row only.
    int64_t rowBase(int i) const {
        const float rowInLine = static_cast<float>(destY - lineTop) +
                                static_cast<float>(i) / static_cast<float>(samplesPerPixel);
        return static_cast<int64_t>(destX) +
               static_cast<int64_t>(lineWidth) * detail::trunc(slope * rowInLine) - revealOffset;
    }
    bool passes(int64_t base, int j) const { return base + j / samplesPerPixel < threshold; }
};

// Calls take(j) for every ink sample of row i among columns 0..count-1.
template <class Take>
void forEachInk(const BitmapSamples& samples, int i, int count, Take&& take) {
    const unsigned char* row = samples.row(i);
    if (!row) {
        for (int j = 0; j < count; ++j)
            if (samples.isSet(j, i)) take(j);
        return;
    }
    const int inside = std::min(count, samples.width());
    if (samples.bitsPerPixel() == 1) {
        // A byte of eight white pixels holds no ink.
        const int whole = inside / 8;
        for (int b = 0; b < whole; ++b) {
            const unsigned v = row[b];
            if (v == 0xFFu) continue;
            for (int k = 0; k < 8; ++k)
                if (!(v & (0x80u >> k))) take(8 * b + k);
        }
        for (int j = whole * 8; j < inside; ++j)
            if (!(row[j >> 3] & (0x80u >> (j & 7)))) take(j);
    } else {
        int first = 0, end = 0;
        samples.stored(i, &first, &end);
        first = std::min(first, inside);
        end = std::min(end, inside);
        const bool restInk = samples.restIsInk();
        const auto* words = reinterpret_cast<const uint32_t*>(row);
        if (restInk)
            for (int j = 0; j < first; ++j) take(j);
        for (int j = first; j < end; ++j)
            if ((words[j] & 0x00FFFFFFu) != 0x00FFFFFFu) take(j);
        if (restInk)
            for (int j = end; j < inside; ++j) take(j);
    }
    // Past the store's edge GetPixel has no colour, which is not white.
    for (int j = inside; j < count; ++j) take(j);
}

// Byte b with its bit order turned round (bit 7 becomes bit 0).
constexpr uint8_t reversedBits(unsigned b) {
    unsigned r = 0;
    for (int k = 0; k < 8; ++k)
        if (b & (1u << k)) r |= 0x80u >> k;
    return static_cast<uint8_t>(r);
}

// Sets the mask bits of the ink pixels first..end-1 of a 32-bit row.
void inkMaskWords(const uint32_t* words, int first, int end, uint8_t* mask) {
    int j = first;
    for (; j < end && (j & 7); ++j)
        if ((words[j] & 0x00FFFFFFu) != 0x00FFFFFFu)
            mask[j >> 3] |= static_cast<uint8_t>(1u << (j & 7));
#if defined(__SSE2__)
    // Four pixels to a compare: a lane is all ones where the pixel is
    // white, and its sign bit goes to the pixel's place in the byte.
    const __m128i white = _mm_set1_epi32(0x00FFFFFF);
    for (; j + 8 <= end; j += 8) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + j));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + j + 4));
        const int blank =
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(lo, white), white))) |
            (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(hi, white), white)))
             << 4);
        mask[j >> 3] = static_cast<uint8_t>(mask[j >> 3] | (~blank & 0xFF));
    }
#endif
    for (; j < end; ++j)
        if ((words[j] & 0x00FFFFFFu) != 0x00FFFFFFu)
            mask[j >> 3] |= static_cast<uint8_t>(1u << (j & 7));
}

// The 4x mask row of sample row i, eight samples a byte: in a one-bit
// store a bit is white when set and its first pixel is the high bit; a mask
// bit is ink when set and its first sample is the low bit. False when the
// store cannot be read directly or the row is outside it; the caller then
// samples one by one.
bool inkMaskRow(const BitmapSamples& samples, int i, int count, uint8_t* mask) {
    static constexpr auto kReversed = [] {
        std::array<uint8_t, 256> t{};
        for (unsigned b = 0; b < 256; ++b) t[b] = reversedBits(b);
        return t;
    }();
    const unsigned char* row = samples.row(i);
    if (!row) return false;
    const int inside = std::min(count, samples.width());
    if (samples.bitsPerPixel() == 32) {
        // Only the run of the row in the store is read; the rest of the row
        // is white (no ink), or the caller samples one by one.
        int first = 0, end = 0;
        samples.stored(i, &first, &end);
        if ((first > 0 || end < samples.width()) && samples.restIsInk()) return false;
        inkMaskWords(reinterpret_cast<const uint32_t*>(row), std::min(first, inside),
                     std::min(end, inside), mask);
        for (int j = inside; j < count; ++j) mask[j >> 3] |= static_cast<uint8_t>(1u << (j & 7));
        return true;
    }
    if (samples.bitsPerPixel() != 1) return false;
    const int wholeBytes = inside / 8;
    for (int b = 0; b < wholeBytes; ++b)
        mask[b] = static_cast<uint8_t>(mask[b] | kReversed[static_cast<uint8_t>(~row[b])]);
    for (int j = wholeBytes * 8; j < inside; ++j)
        if (!(row[j >> 3] & (0x80u >> (j & 7))))
            mask[j >> 3] |= static_cast<uint8_t>(1u << (j & 7));
    // Past the store's edge GetPixel has no colour, which is not white.
    for (int j = inside; j < count; ++j) mask[j >> 3] |= static_cast<uint8_t>(1u << (j & 7));
    return true;
}

bool frameCachesOn() { return detail::frameCaches() != nullptr; }

// The frame cache's entry of the fill that has just been made into the
// bitmap being reduced, whose reduction is kept there (entry null: none),
// and the entry whose `after` the store still has to be given (pending
// null: the store holds the fill).
struct Filled {
    HGDIOBJ bitmap = nullptr;
    detail::CachedFill* entry = nullptr;
    const detail::CachedFill* pending = nullptr;
    bool writeStore() const {
        return !pending || detail::FrameCaches::writeStore(bitmap, *pending);
    }
};

// The blend of the frame's engine rules, asked once per glyph.
using BlendFn = void (*)(uint8_t*, int, float, COLORREF, int);
BlendFn blendOfRules() {
    return glyphSettings().rules == EngineRules::Morphing ? &blendCoverageMixed : &blendCoverage;
}

// H sample rows of the bitmap, rows [firstRow, firstRow + H) of the box whose
// top lands at destY. `fill`: the fill just made into the bitmap, whose
// reduction the frame caches keep.
void rasterize8(HDC dc, int W, int H, int destX, int destY, const OutputImage& image,
                COLORREF colour, int normal, float opacity, const RevealLimit& limit, int firstRow,
                const Filled& fill) {
    constexpr int D = 8;
    const int w = W / D;
    const int h = H / D;
    // Coverage of every output pixel of the box, w x h bytes.
    const uint8_t* coverage = nullptr;
    WorkMemory reduced;
    if (const detail::CachedCoverage* kept =
            fill.entry ? detail::FrameCaches::findCoverage(*fill.entry, D, firstRow, 0) : nullptr;
        kept && kept->values.size() == static_cast<size_t>(w) * static_cast<size_t>(h)) {
        coverage = kept->values.data();
    } else {
        if (!fill.writeStore()) return;
        WorkMemory buffer(detail::bytesFor(static_cast<int64_t>(W) * H, 1));
        reduced = WorkMemory(detail::bytesFor(static_cast<int64_t>(w) * h, 1));
        if (!buffer || (w > 0 && h > 0 && !reduced)) return;
        uint8_t* bytes = buffer.as();
        BitmapSamples samples(dc);
        for (int i = 0; i < H; ++i) {
            uint8_t* row = bytes + static_cast<size_t>(i) * W;
            const int64_t base = limit.active ? limit.rowBase(firstRow + i) : 0;
            forEachInk(samples, i, W, [&](int j) {
                if (!limit.active || limit.passes(base, j)) row[j] = 255;
            });
        }
        uint8_t* out = reduced.as();
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                int sum = 0;
                for (int k = 0; k < D; ++k) {
                    const uint8_t* p = bytes + static_cast<size_t>(r * D + k) * W + c * D;
                    for (int m = 0; m < D; ++m) sum += p[m];
                }
                out[static_cast<size_t>(r) * w + c] = detail::toByte(sum * 0.015625);
            }
        coverage = out;
        if (fill.entry && frameCachesOn())
            detail::frameCaches()->keepCoverage(fill.entry, D, firstRow, 0, out,
                                                static_cast<size_t>(w) * static_cast<size_t>(h));
    }
    const BlendFn blend = blendOfRules();
    for (int r = 0; r < h; ++r) {
        const int64_t y = static_cast<int64_t>(destY) + firstRow / D + r;
        for (int c = 0; c < w; ++c) {
            int a = coverage[static_cast<size_t>(r) * w + c];
            if (!normal) a = 255 - a;
            const int64_t x = static_cast<int64_t>(destX) + c;
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            blend(image.at(static_cast<int>(x), static_cast<int>(y)), a, opacity, colour, normal);
        }
    }
}

// As rasterize8; the last two output rows are those of the whole box, which
// is boxH samples high.
void rasterize4(HDC dc, int W, int H, int destX, int destY, const OutputImage& image,
                COLORREF colour, int normal, float opacity, const RevealLimit& limit, int firstRow,
                int boxH, const Filled& fill) {
    constexpr int D = 4;
    const int w = W / D;
    const int h = H / D;
    const int firstOutputRow = firstRow / D;
    const int lastOutputRow = boxH / D - 3;  // of the whole box
    // Two output pixels share a mask byte. Samples beyond the last whole
    // byte column are dropped; the rows are kept wide enough for the columns
    // the counting reads, which then hold no samples.
    const int R = w / 2 + W % 2;
    const int columns = downsampleColumns(w);
    const int stride = std::max({R, columns, 1});
    const size_t pairBytes = static_cast<size_t>(std::max(h, 0)) * static_cast<size_t>(stride);
    const uint8_t* pair = nullptr;
    WorkMemory pairs;
    if (const detail::CachedCoverage* kept =
            fill.entry ? detail::FrameCaches::findCoverage(*fill.entry, D, firstRow, boxH)
                       : nullptr;
        kept && kept->values.size() == pairBytes) {
        pair = kept->values.data();
    } else {
        if (!fill.writeStore()) return;
        WorkMemory mask(detail::bytesFor(static_cast<int64_t>(4) * h * stride, 1));
        pairs = WorkMemory(detail::bytesFor(static_cast<int64_t>(h) * stride, 1));
        if (!mask || !pairs) return;
        uint8_t* bits = mask.as();
        BitmapSamples samples(dc);
        const int sampleColumns = std::min(W, R * 8);
        for (int i = 0; i < 4 * h && i < H; ++i) {
            uint8_t* row = bits + static_cast<size_t>(i) * stride;
            if (!limit.active && inkMaskRow(samples, i, sampleColumns, row)) continue;
            const int64_t base = limit.active ? limit.rowBase(firstRow + i) : 0;
            forEachInk(samples, i, sampleColumns, [&](int j) {
                if (!limit.active || limit.passes(base, j))
                    row[j >> 3] = static_cast<uint8_t>(row[j >> 3] | (1u << (j & 7)));
            });
        }
        downsampleBitmask(bits, stride, pairs.as(), stride, columns, h);
        pair = pairs.as();
        if (fill.entry && frameCachesOn())
            detail::frameCaches()->keepCoverage(fill.entry, D, firstRow, boxH, pair, pairBytes);
    }

    const BlendFn blend = blendOfRules();
    for (int r = 0; r < h && firstOutputRow + r <= lastOutputRow; ++r) {
        const int64_t y = static_cast<int64_t>(destY) + firstOutputRow + r;
        for (int k = 0; k < w - 2; k += 2) {
            const int64_t x = static_cast<int64_t>(destX) + k;
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            const uint8_t p = pair[static_cast<size_t>(r) * stride + k / 2];
            // Nothing to draw for an empty pair in the normal mode.
            if (p == 0 && normal) continue;
            int left = (p & 0x0F) * 17;
            int right = (p >> 4) * 17;
            if (!normal) {
                left = 255 - left;
                right = 255 - right;
            }
            const auto put = [&](int64_t px, int coverage) {
                uint8_t* pixel = image.at(static_cast<int>(px), static_cast<int>(y));
                if (coverage > 0)
                    blend(pixel, coverage, opacity, colour, normal);
                else if (!normal)
                    pixel[0] = 0;
            };
            put(x, left);
            if (x + 1 < image.width) put(x + 1, right);
        }
    }
}

void rasterize(HDC dc, int W, int H, int destX, int destY, const OutputImage& image,
               COLORREF colour, int normal, float opacity, const RevealLimit& limit, int firstRow,
               int boxH) {
    // The fill that has just been made into this bitmap, when the frame's
    // caches keep it: the same filled bitmap reduces to the same coverage,
    // unless a reveal limit takes only part of its samples.
    // A hit may have left the store unwritten (`pending`) for a kept
    // reduction; a reduction that reads the store writes it first.
    Filled fill;
    const int D = glyphSettings().oversampling == 8 ? 8 : 4;
    if (detail::FrameCaches* caches = detail::frameCaches(); caches && dc) {
        fill.bitmap = GetCurrentObject(dc, OBJ_BITMAP);
        const detail::FrameCaches::Taken taken = caches->takeMark(dc, fill.bitmap);
        fill.entry = limit.active ? nullptr : taken.entry;
        fill.pending = taken.storeLater ? taken.entry : nullptr;
    }
    if (!dc || !image.pixels) {
        fill.writeStore();
        return;
    }
    if ((!detail::workBitmapFits(W, H) && !detail::bandFits(W, H)) || firstRow < 0 ||
        firstRow % D != 0) {
        fill.writeStore();
        return;
    }
    if (D == 8)
        rasterize8(dc, W, H, destX, destY, image, colour, normal, opacity, limit, firstRow, fill);
    else
        rasterize4(dc, W, H, destX, destY, image, colour, normal, opacity, limit, firstRow, boxH,
                   fill);
}

}  // namespace

void buildNibbleCountTable() {
    uint16_t* table = detail::writableGlyphSettings().nibbleCounts;
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<uint16_t>(kBitsInNibble[b >> 4] * 256 + kBitsInNibble[b & 0x0F]);
}

int downsampleColumns(int w) {
    if (glyphSettings().rules == EngineRules::Morphing) return w > 0 ? (w + 1) / 2 : 0;
    return std::max(w / 2, 1);
}

void downsampleBitmask(const uint8_t* mask, int maskStride, uint8_t* pairs, int pairStride,
                       int columns, int h) {
    const uint16_t* table = detail::writableGlyphSettings().nibbleCounts;
    for (int r = 0; r < h; ++r) {
        const uint8_t* rows = mask + static_cast<size_t>(4 * r) * maskStride;
        uint8_t* out = pairs + static_cast<size_t>(r) * pairStride;
        for (int b = 0; b < columns; ++b) {
            const int sum = table[rows[b]] + table[rows[maskStride + b]] +
                            table[rows[2 * maskStride + b]] + table[rows[3 * maskStride + b]];
            // 16 samples would not fit a nibble; a full pixel reads as 15.
            const int right = std::min(sum >> 8, 15);
            const int left = std::min(sum & 0xFF, 15);
            out[b] = static_cast<uint8_t>(right * 16 + left);
        }
    }
}

void rasterizeGlyphBitmap(const OutputImage& image, const CoverageArgs& a) {
    rasterize(a.dc, a.width, a.height, a.destX, a.destY, image, a.colour, a.normal, a.opacity,
              RevealLimit{}, 0, a.height);
}

void rasterizeGlyphBitmapLimited(const OutputImage& image, const CoverageArgs& a,
                                 const RevealArgs& reveal) {
    const int D = glyphSettings().oversampling == 8 ? 8 : 4;
    RevealLimit limit(a.destX, a.destY, std::fabs(a.opacity), reveal.revealOffset, reveal.lineTop,
                      reveal.lineWidth, reveal.lineHeight, reveal.slope, D);
    rasterize(a.dc, a.width, a.height, a.destX, a.destY, image, a.colour, a.normal, 1.0f, limit, 0,
              a.height);
}

void rasterizeGlyphBand(const OutputImage& image, const CoverageArgs& a, int firstRow,
                        int boxHeight, const RevealArgs* reveal) {
    if (!reveal) {
        rasterize(a.dc, a.width, a.height, a.destX, a.destY, image, a.colour, a.normal, a.opacity,
                  RevealLimit{}, firstRow, boxHeight);
        return;
    }
    const int D = glyphSettings().oversampling == 8 ? 8 : 4;
    RevealLimit limit(a.destX, a.destY, std::fabs(a.opacity), reveal->revealOffset, reveal->lineTop,
                      reveal->lineWidth, reveal->lineHeight, reveal->slope, D);
    rasterize(a.dc, a.width, a.height, a.destX, a.destY, image, a.colour, a.normal, 1.0f, limit,
              firstRow, boxHeight);
}

}  // namespace glyph

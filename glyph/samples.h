// Reads the pixels of the bitmap selected into a DC straight from its store,
// answering exactly what GetPixel would: the colour inside the bitmap,
// CLR_INVALID outside it. Without a readable store it asks GetPixel. A
// 32-bit store may hold only a run of each row (ZolGetBitmapView); the
// rest of the row is the bitmap's one colour.
#pragma once

#include <algorithm>

#include "platform/gdi/gdi.h"

namespace glyph::detail {

class BitmapSamples {
public:
    explicit BitmapSamples(HDC dc) : dc_(dc) {
        HGDIOBJ current = GetCurrentObject(dc, OBJ_BITMAP);
        if (current && ZolGetBitmapView(static_cast<HBITMAP>(current), &view_) && view_.bits &&
            (view_.bitsPerPixel == 1 || view_.bitsPerPixel == 32))
            direct_ = true;
        if (direct_ && view_.bitsPerPixel != 32) view_.extents = nullptr;
    }

    COLORREF pixel(int x, int y) const {
        if (!direct_) return GetPixel(dc_, x, y);
        if (x < 0 || y < 0 || x >= view_.width || y >= view_.height) return CLR_INVALID;
        const auto* row = static_cast<const unsigned char*>(view_.bits) +
                          static_cast<ptrdiff_t>(y) * view_.stride;
        if (view_.bitsPerPixel == 1) return (row[x >> 3] & (0x80u >> (x & 7))) ? 0x00FFFFFFu : 0u;
        if (view_.extents) {
            const int32_t* e = view_.extents + 2 * static_cast<ptrdiff_t>(y);
            if (x < e[0] || x >= e[1]) return view_.rest & 0x00FFFFFFu;
        }
        uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }
    // A sample is ink when its pixel is anything but pure white.
    bool isSet(int x, int y) const { return pixel(x, y) != 0x00FFFFFFu; }
    int lowByte(int x, int y) const { return static_cast<int>(pixel(x, y) & 0xFFu); }

    // Row access for the fast paths: null when the store cannot be read
    // directly or the row lies outside the bitmap.
    bool direct() const { return direct_; }
    int width() const { return direct_ ? view_.width : 0; }
    int height() const { return direct_ ? view_.height : 0; }
    int bitsPerPixel() const { return direct_ ? view_.bitsPerPixel : 0; }
    const unsigned char* row(int y) const {
        if (!direct_ || y < 0 || y >= view_.height) return nullptr;
        return static_cast<const unsigned char*>(view_.bits) +
               static_cast<ptrdiff_t>(y) * view_.stride;
    }
    // The pixels first..end-1 of row y (a row that row() gives) are in the
    // store; the others are restIsInk() or not. Without runs the whole row.
    void stored(int y, int* first, int* end) const {
        if (!view_.extents) {
            *first = 0;
            *end = width();
            return;
        }
        const int32_t* e = view_.extents + 2 * static_cast<ptrdiff_t>(y);
        *first = std::clamp(static_cast<int>(e[0]), 0, view_.width);
        *end = std::clamp(static_cast<int>(e[1]), *first, view_.width);
    }
    bool restIsInk() const { return (view_.rest & 0x00FFFFFFu) != 0x00FFFFFFu; }

private:
    HDC dc_;
    ZolBitmapView view_{};
    bool direct_ = false;
};

}  // namespace glyph::detail

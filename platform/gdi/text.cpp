// Font objects, metrics and extents, and text output.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <type_traits>

#include "platform/gdi/internal.h"

#include FT_OUTLINE_H

namespace zolgdi {

namespace {

// A font must be selected and realized; otherwise the error is ERROR_INVALID_HANDLE and null is
// returned.
const Realized* selectedFont(DC& dc) {
    if (!dc.font || !dc.font->realized) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc.font->realized.get();
}

// Null text is accepted only with a count of 0.
bool validText(const char* text, int count) {
    if (count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Coverage of a box of the bitmap, one byte a pixel.
struct Coverage {
    // The box's top-left corner in bitmap pixels and its size; a holds w*h coverage bytes row by
    // row, from 0 (none) to 255 (full).
    int x0, y0, w, h;
    std::vector<unsigned char> a;
};

void addSpans(int y, int count, const FT_Span* spans, void* user) {
    Coverage& c = *static_cast<Coverage*>(user);
    // The rasteriser's rows count upwards; our rows are the negated ones.
    int row = -y - 1 - c.y0;
    if (row < 0 || row >= c.h) return;
    unsigned char* line = c.a.data() + static_cast<size_t>(row) * c.w;
    for (int i = 0; i < count; ++i) {
        // Each span is clipped to the box's columns.
        int from = std::max(0, spans[i].x - c.x0);
        int to = std::min(c.w, spans[i].x + spans[i].len - c.x0);
        // Coverage adds up and saturates at 255, so overlapping glyphs do not wrap around.
        for (int x = from; x < to; ++x) line[x] = static_cast<unsigned char>(std::min(255, line[x] + spans[i].coverage));
    }
}

// Renders each character's outline with FreeType's antialiasing rasteriser
// into the coverage box; characters that overlap add up.
struct RenderSink : OutlineSink {
    using Tag = std::remove_pointer_t<decltype(FT_Outline::tags)>;
    using ContourIndex = std::remove_pointer_t<decltype(FT_Outline::contours)>;
    // Points are in 26.6 fixed point with y negated. contours holds each contour's last point
    // index. start is the current contour's first point. far marks a glyph with a point beyond
    // ±4e6.
    Coverage& cov;
    std::vector<FT_Vector> points;
    std::vector<Tag> tags;
    std::vector<ContourIndex> contours;
    size_t start = 0;
    bool far = false;

    explicit RenderSink(Coverage& c) : cov(c) {}

    void push(double x, double y, int tag) {
        // Glyphs this far out are nowhere near a bitmap; they are dropped
        // whole, and the clamp keeps the fixed-point conversion in range.
        if (!(std::fabs(x) <= 4.0e6 && std::fabs(y) <= 4.0e6)) {
            far = true;
            x = std::clamp(x, -4.0e6, 4.0e6);
            y = std::clamp(y, -4.0e6, 4.0e6);
        }
        // 26.6 fixed point: x = 1.5 becomes 96.
        points.push_back({std::lround(x * 64), -std::lround(y * 64)});
        tags.push_back(static_cast<Tag>(tag));
    }
    void moveTo(double x, double y) override {
        start = points.size();
        push(x, y, FT_CURVE_TAG_ON);
    }
    void lineTo(double x, double y) override { push(x, y, FT_CURVE_TAG_ON); }
    void conicTo(double cx, double cy, double x, double y) override {
        push(cx, cy, FT_CURVE_TAG_CONIC);
        push(x, y, FT_CURVE_TAG_ON);
    }
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
        push(c1x, c1y, FT_CURVE_TAG_CUBIC);
        push(c2x, c2y, FT_CURVE_TAG_CUBIC);
        push(x, y, FT_CURVE_TAG_ON);
    }
    void closeFigure() override {
        if (points.size() <= start) return;
        // The rasteriser closes contours itself.
        if (points.size() - start > 1 && points.back().x == points[start].x &&
            points.back().y == points[start].y) {
            points.pop_back();
            tags.pop_back();
        }
        // A figure that is never closed records no contour end.
        contours.push_back(static_cast<ContourIndex>(points.size() - 1));
    }
    void endGlyph() override {
        // Renders one glyph when it has contours, no far point, and fewer than 32000 points and
        // contours. The state is cleared afterwards in every case, so each glyph starts fresh.
        if (!contours.empty() && !far && points.size() < 32000 && contours.size() < 32000) {
            FT_Outline o{};
            o.n_points = static_cast<decltype(o.n_points)>(points.size());
            o.n_contours = static_cast<decltype(o.n_contours)>(contours.size());
            o.points = points.data();
            o.tags = tags.data();
            o.contours = contours.data();
            o.flags = FT_OUTLINE_NONE;
            FT_Raster_Params params{};
            params.source = &o;
            // DIRECT sends the spans to addSpans instead of a target bitmap; CLIP limits them to
            // the box.
            params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
            params.gray_spans = addSpans;
            params.user = &cov;
            params.clip_box.xMin = cov.x0;
            params.clip_box.xMax = cov.x0 + cov.w;
            // The box's rows y0 to y0+h become -(y0+h) to -y0 once y is negated.
            params.clip_box.yMin = -(cov.y0 + cov.h);
            params.clip_box.yMax = -cov.y0;
            // Without a FreeType library nothing is rendered, and the coverage stays zero.
            if (FT_Library lib = freetype()) FT_Outline_Render(lib, &o, &params);
        }
        points.clear();
        tags.clear();
        contours.clear();
        start = 0;
        far = false;
    }
};

// Coordinates are 64-bit, so cells far off the bitmap cannot overflow before the clamp. An
// inverted or off-bitmap box draws nothing.
void fillBox(Bitmap& bm, int64_t x0, int64_t y0, int64_t x1, int64_t y1, COLORREF c) {
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, bm.width);
    y1 = std::min<int64_t>(y1, bm.height);
    for (int64_t y = y0; y < y1; ++y) bm.span(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1), c);
}

// The same text in the same font, drawn at the same place into a box of the
// same size, covers exactly the same pixels: the coverage of the last few
// draws is kept and used again (a grid of symbols draws each symbol at the
// top-left of a bitmap of its own, cell after cell). Each entry holds its
// font, so a font's address cannot come back as another font's.
struct CoverageKey {
    std::shared_ptr<const Realized> font;
    std::string text;
    int64_t left, baseline;
    int x0, y0, w, h;
    bool operator==(const CoverageKey& o) const {
        return font == o.font && text == o.text && left == o.left && baseline == o.baseline && x0 == o.x0 &&
               y0 == o.y0 && w == o.w && h == o.h;
    }
};
struct KeptCoverage {
    CoverageKey key;
    std::vector<unsigned char> a;
};
// Up to 64 entries are kept. A box of at most 64 KiB of coverage qualifies; 256 by 256 pixels fits
// exactly.
constexpr size_t kKeptCoverages = 64;
constexpr size_t kKeptCoverageBytes = 64 * 1024;  // larger boxes are not kept
std::vector<KeptCoverage>& keptCoverages() {
    static std::vector<KeptCoverage> kept;
    return kept;
}
// The slot to overwrite once the list is full. Entries were appended in order, so this replaces
// the oldest.
std::size_t nextKept = 0;

// A linear search over at most 64 entries; on a hit, the coverage is copied out.
bool recentCoverage(const CoverageKey& key, std::vector<unsigned char>& a) {
    for (const KeptCoverage& k : keptCoverages())
        if (k.key == key) {
            a = k.a;
            return true;
        }
    return false;
}

void keepCoverage(const CoverageKey& key, const std::vector<unsigned char>& a) {
    if (a.size() > kKeptCoverageBytes) return;
    std::vector<KeptCoverage>& kept = keptCoverages();
    if (kept.size() < kKeptCoverages) {
        kept.push_back({key, a});
        return;
    }
    kept[nextKept] = {key, a};
    nextKept = (nextKept + 1) % kKeptCoverages;
}

void renderText(DC& dc, const std::shared_ptr<const Realized>& font, const unsigned char* text, int count,
                int64_t left, int64_t baseline) {
    const Realized& r = *font;
    if (!dc.bitmap) return;
    Bitmap& bm = *dc.bitmap;
    int64_t width = textWidth(r, text, count);
    // The cell runs from ascent above the baseline down through tmHeight.
    int64_t top = baseline - r.tm.tmAscent;
    // The opaque background covers the text cell and is filled even when the glyph box below turns
    // out empty.
    if (dc.bkMode == OPAQUE) fillBox(bm, left, top, left + width, top + r.tm.tmHeight, dc.bkColour);

    // Glyphs may reach past their cells; an em on every side is plenty.
    int64_t margin = static_cast<int64_t>(std::ceil(r.ppem * std::max(1.0, r.sx / r.sy))) + 2;
    int64_t x0 = std::max<int64_t>(0, left - margin), x1 = std::min<int64_t>(bm.width, left + width + margin);
    int64_t y0 = std::max<int64_t>(0, top - margin), y1 = std::min<int64_t>(bm.height, top + r.tm.tmHeight + margin);
    // The box clipped to the bitmap is empty, so there is nothing to ink.
    if (x0 >= x1 || y0 >= y1) return;
    Coverage cov{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), {}};
    const CoverageKey key{font, std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(count)),
                          left, baseline, cov.x0, cov.y0, cov.w, cov.h};
    // Coverage is rendered only on a miss and then kept, so the list never holds the same key
    // twice.
    if (!recentCoverage(key, cov.a)) {
        cov.a.assign(static_cast<size_t>(cov.w) * cov.h, 0);
        RenderSink sink(cov);
        emitText(r, text, count, static_cast<double>(left), static_cast<double>(baseline), sink);
        keepCoverage(key, cov.a);
    }

    const COLORREF c = dc.textColour;
    // mix rounds to nearest. Example: a = 128 blending 0 toward 255 gives (32640 + 127) / 255 =
    // 128.
    const int cr = GetRValue(c), cg = GetGValue(c), cb = GetBValue(c);
    for (int y = 0; y < cov.h; ++y) {
        const unsigned char* line = cov.a.data() + static_cast<size_t>(y) * cov.w;
        int by = cov.y0 + y;
        if (bm.bpp == 32) {
            // The row's inked run read and written in place: the same
            // colours as pixel by pixel.
            int first = 0, last = cov.w - 1;
            while (first < cov.w && !line[first]) ++first;
            if (first == cov.w) continue;
            while (!line[last]) --last;
            uint32_t* row = bm.rowRange32(by, cov.x0 + first, cov.x0 + last + 1);
            const uint32_t ink = toStore(c);
            for (int x = first; x <= last; ++x) {
                int a = line[x];
                if (!a) continue;
                uint32_t& p = row[cov.x0 + x];
                // Full coverage writes the stored ink directly without reading the pixel.
                if (a == 255) {
                    p = ink;
                    continue;
                }
                COLORREF d = fromStore(p);
                auto mix = [a](int old, int now) { return (old * (255 - a) + now * a + 127) / 255; };
                p = toStore(RGB(static_cast<BYTE>(mix(GetRValue(d), cr)), static_cast<BYTE>(mix(GetGValue(d), cg)),
                                static_cast<BYTE>(mix(GetBValue(d), cb))));
            }
            continue;
        }
        for (int x = 0; x < cov.w; ++x) {
            int a = line[x];
            if (!a) continue;
            int bx = cov.x0 + x;
            if (bm.bpp == 1) {
                // One-bit bitmaps take a pixel at coverage 128 or more and never blend.
                if (a >= 128) bm.set(bx, by, c);
                continue;
            }
            if (a == 255) {
                bm.set(bx, by, c);
                continue;
            }
            COLORREF d = bm.get(bx, by);
            auto mix = [a](int old, int now) { return (old * (255 - a) + now * a + 127) / 255; };
            bm.set(bx, by, RGB(static_cast<BYTE>(mix(GetRValue(d), cr)), static_cast<BYTE>(mix(GetGValue(d), cg)),
                               static_cast<BYTE>(mix(GetBValue(d), cb))));
        }
    }
}

// Width and height need only the selected font, not a bitmap.
BOOL extent(HDC h, const char* text, int count, SIZE* size) {
    try {
        DC* dc = dcFrom(h);
        if (!dc) return FALSE;
        if (!size || !validText(text, count)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const Realized* r = selectedFont(*dc);
        if (!r) return FALSE;
        size->cx = textWidth(*r, reinterpret_cast<const unsigned char*>(text), count);
        size->cy = r->tm.tmHeight;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

}  // namespace zolgdi

using namespace zolgdi;

ZOLAPI HFONT CreateFontIndirectA(const LOGFONTA* lf) {
    try {
        if (!lf) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto f = std::make_unique<Font>();
        f->logical = *lf;
        f->realized = realize(*lf);
        // A font that cannot be realized fails with ERROR_FILE_NOT_FOUND; any exception is
        // reported as ERROR_NOT_ENOUGH_MEMORY.
        if (!f->realized) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        return handleOf<HFONT>(registerObject(std::move(f)));
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

ZOLAPI HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, const char* faceName) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // At most LF_FACESIZE - 1 (31) bytes are copied into the zeroed struct, so the name stays
    // terminated.
    if (faceName) std::memcpy(lf.lfFaceName, faceName, strnlen(faceName, LF_FACESIZE - 1));
    return CreateFontIndirectA(&lf);
}

ZOLAPI BOOL GetTextMetricsA(HDC h, TEXTMETRICA* metrics) {
    DC* dc = dcFrom(h);
    if (!dc) return FALSE;
    if (!metrics) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Realized* r = selectedFont(*dc);
    if (!r) return FALSE;
    *metrics = r->tm;
    return TRUE;
}

ZOLAPI BOOL GetTextExtentPointA(HDC h, const char* text, int count, SIZE* size) {
    return extent(h, text, count, size);
}

ZOLAPI BOOL GetTextExtentPoint32A(HDC h, const char* text, int count, SIZE* size) {
    return extent(h, text, count, size);
}

// A null buffer returns the size needed, length plus one. Otherwise at most size - 1 bytes are
// copied, and the count copied is returned without the terminator. Example: a 10-character family
// with size 4 copies 3 and returns 3.
ZOLAPI int GetTextFaceA(HDC h, int size, char* name) {
    DC* dc = dcFrom(h);
    if (!dc) return 0;
    const Realized* r = selectedFont(*dc);
    if (!r) return 0;
    int len = static_cast<int>(r->family.size());
    if (!name) return len + 1;
    if (size <= 0) return 0;
    int n = std::min(len, size - 1);
    std::memcpy(name, r->family.data(), static_cast<size_t>(n));
    name[n] = '\0';
    return n;
}

ZOLAPI BOOL ZolGetFontInfo(HFONT font, ZolFontInfo* info) {
    Font* f = as<Font>(font, Kind::Font);
    if (!f || !f->realized || !info) return FALSE;
    const Realized& r = *f->realized;
    *info = ZolFontInfo{};
    std::strncpy(info->file, r.file.c_str(), sizeof info->file - 1);
    std::strncpy(info->family, r.family.c_str(), sizeof info->family - 1);
    info->faceIndex = r.faceIndex;
    info->pixelsPerEm = r.ppem;
    info->scaleX = r.sx;
    info->scaleY = r.sy;
    info->syntheticBold = r.embolden ? TRUE : FALSE;
    info->syntheticItalic = r.shear != 0 ? TRUE : FALSE;
    return TRUE;
}

ZOLAPI BOOL TextOutA(HDC h, int x, int y, const char* text, int count) {
    try {
        DC* dc = dcFrom(h);
        if (!dc || !validText(text, count)) return FALSE;
        const Realized* r = selectedFont(*dc);
        if (!r) return FALSE;
        // An empty string is accepted after the font check, but it neither draws nor moves the
        // position.
        if (count == 0) return TRUE;
        auto bytes = reinterpret_cast<const unsigned char*>(text);
        int64_t width = textWidth(*r, bytes, count);
        bool updateCp = dc->textAlign & TA_UPDATECP;
        int64_t px = updateCp ? dc->position.x : x, py = updateCp ? dc->position.y : y;
        int64_t left = px;
        // The TA_CENTER mask covers the left, right and center bits. Example: width 40 centred on
        // x = 100 gives left = 80.
        UINT horizontal = dc->textAlign & TA_CENTER;
        if (horizontal == TA_CENTER)
            left = px - width / 2;
        else if (horizontal == TA_RIGHT)
            left = px - width;
        int64_t baseline = py + r->tm.tmAscent;
        // The TA_BASELINE mask covers top, bottom and baseline; for top, the baseline sits one
        // ascent below y.
        UINT vertical = dc->textAlign & TA_BASELINE;
        if (vertical == TA_BASELINE)
            baseline = py;
        else if (vertical == TA_BOTTOM)
            baseline = py - r->tm.tmDescent;
        if (dc->pathState == PathState::Open)
            addTextToPath(*dc, *r, bytes, count, static_cast<double>(left), static_cast<double>(baseline));
        else
            renderText(*dc, dc->font->realized, bytes, count, left, baseline);
        if (updateCp) {
            // With left alignment, the position advances to the text's end; with right alignment,
            // it moves to its left edge; centred text leaves it in place. Example: TA_RIGHT at 100
            // with width 40 moves x to 60.
            int64_t nx = horizontal == TA_LEFT ? left + width : horizontal == TA_RIGHT ? left : px;
            dc->position.x = static_cast<LONG>(std::clamp<int64_t>(nx, INT32_MIN, INT32_MAX));
        }
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

/*
 * Turns a character of a GDI font into an outline made of cubic Bézier segments and fills it into
 * a bitmap. extractGlyphOutline records the path that TextOutA leaves in a memory DC,
 * outlineFromPath turns away paths of five points or fewer, and convertGlyphPath rewrites each
 * line as a cubic, closes each figure with one, and records figure spans and the bounding box in
 * arrays carved from one block of pages. fillOutline and fillOutlinePerspective scale, turn and
 * shift the points into workPoints, and fillPrepared replays them as a path. When frame caches
 * exist, extracted paths and filled bitmaps are kept there, keyed so that an equal request reuses
 * the earlier result.
 */
#include "glyph/outline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "glyph/frame_caches.h"
#include "glyph/internal.h"

namespace glyph {

namespace {

using detail::WorkMemory;

// These follow GDI's path point types: the close flag is bit 0, a move-to is 6.
constexpr uint8_t kClose = 1;
constexpr uint8_t kMoveTo = 6;

// Both tests ignore the close flag: 2 and 3 are lines; 6 and 7 are moves.
bool isLineTo(uint8_t t) { return (t & ~kClose) == 2; }
bool isMoveTo(uint8_t t) { return (t & 6) == 6; }

// Worked: (0,0) to (5,-3) gives (2,-1).
POINT midpoint(POINT from, POINT to) {
    // Integer halving, truncating toward zero, per coordinate.
    return POINT{from.x + (to.x - from.x) / 2, from.y + (to.y - from.y) / 2};
}

// Only forgets the arrays; the block must already have been released.
void clearArrays(GlyphOutline* o) {
    o->points = o->workPoints = o->sparePoints = nullptr;
    o->types = o->workTypes = nullptr;
    o->figurePointCounts = nullptr;
    o->figureExtra = nullptr;
    o->figureStarts = nullptr;
    o->pointCount = 0;
    o->figureCount = 0;
    o->pointCapacity = o->typeCapacity = 0;
    o->block = nullptr;
}

// Number of points the conversion writes, starting at input index `from`.
int64_t convertedCount(const uint8_t* types, int n, int from) {
    int64_t count = 0;
    for (int i = from; i < n; ++i) {
        count += isLineTo(types[i]) ? 3 : 1;
        if (types[i] & kClose) count += 3;
    }
    return count;
}

// Copies the outline's points and types into the fill arrays.
int prepareFill(GlyphOutline* o) {
    // Clamped to both capacities, so a stale or negative count copies nothing past the arrays.
    const int count = std::clamp(o->pointCount, 0, std::min(o->pointCapacity, o->typeCapacity));
    if (count > 0) {
        // workPoints is overwritten by the transform that follows; sparePoints keeps an untouched
        // copy.
        std::memcpy(o->workPoints, o->points, sizeof(POINT) * count);
        std::memcpy(o->sparePoints, o->points, sizeof(POINT) * count);
        // Close flags are dropped; each figure already ends on its own first point.
        for (int i = 0; i < count; ++i)
            o->workTypes[i] = static_cast<uint8_t>(o->types[i] & ~kClose);
    }
    return count;
}

float sizeFactor(float size) {
    // Font heights are whole pixels; the factor gives back the fraction.
    return size > 1.0f ? size / static_cast<float>(detail::trunc(size)) : 1.0f;
}

template <class T>
void appendBytes(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The key of a fill of `count` points into the bitmap selected into dc, or
// false when the fill cannot be kept: no caches, a store too large to be
// worth copying, or a bitmap not known to be blank (all one colour; the
// colour goes into the key). `view`: the bitmap's shape (its store is not
// written out here).
bool fillKey(HDC dc, const GlyphOutline* o, int count, ZolBitmapView* view, std::string* key) {
    // The key also holds the DC's pen, brush and fill mode, since the same points with another
    // brush give another bitmap.
    if (!detail::frameCaches() || count <= 0) return false;
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    COLORREF blank = 0;
    if (!bitmap || !ZolGetBitmapUniform(static_cast<HBITMAP>(bitmap), &blank)) return false;
    if (!ZolGetBitmapView(static_cast<HBITMAP>(bitmap), view) || view->height <= 0 ||
        view->stride <= 0 ||
        static_cast<size_t>(view->stride) * static_cast<size_t>(view->height) >
            detail::FrameCaches::kMaxFillStore)
        return false;
    // The pen's place matters only to a path that draws before its first
    // move; an outline's replay begins with one.
    POINT position{0, 0};
    if ((o->workTypes[0] & ~kClose) != kMoveTo) GetCurrentPositionEx(dc, &position);
    try {
        // 64 bytes cover the fixed fields ahead of the points and types.
        key->reserve(64 + static_cast<size_t>(count) * (sizeof(POINT) + 1));
        appendBytes(*key, view->width);
        appendBytes(*key, view->height);
        appendBytes(*key, view->stride);
        appendBytes(*key, view->bitsPerPixel);
        appendBytes(*key, blank);
        appendBytes(*key, GetPolyFillMode(dc));
        appendBytes(*key, GetCurrentObject(dc, OBJ_PEN));
        appendBytes(*key, GetCurrentObject(dc, OBJ_BRUSH));
        appendBytes(*key, position);
        appendBytes(*key, count);
        key->append(reinterpret_cast<const char*>(o->workPoints), sizeof(POINT) * count);
        key->append(reinterpret_cast<const char*>(o->workTypes), static_cast<size_t>(count));
    } catch (...) {
        return false;
    }
    return true;
}

void fillPrepared(HDC dc, GlyphOutline* o) {
    // Only the low 16 bits of the count have ever reached the replay.
    const int replay = static_cast<int16_t>(static_cast<uint16_t>(o->pointCount & 0xFFFF));
    const int count = std::min(replay, std::min(o->pointCapacity, o->typeCapacity));

    // Characters repeat within a frame, and the same points filled into the
    // same blank bitmap give the same bitmap: the fill is copied instead,
    // and once its coverage is kept too, not even copied (the reduction
    // that follows takes the coverage, or writes the store when it must).
    detail::FrameCaches* caches = detail::frameCaches();
    // Every fill clears the mark; only a fill found or kept below sets it again.
    if (caches) caches->clearMark();
    ZolBitmapView view{};
    std::string key;
    const bool keyed = fillKey(dc, o, count, &view, &key);
    HGDIOBJ bitmap = keyed ? GetCurrentObject(dc, OBJ_BITMAP) : nullptr;
    const size_t bytes = keyed ? static_cast<size_t>(view.stride) * view.height : 0;
    // A kept fill is reused only when its store has the current bitmap's size, and either its
    // coverage is already kept or its store can be written back into the bitmap.
    if (keyed)
        if (detail::CachedFill* kept = caches->findFill(key))
            if (const bool later = !kept->coverage.empty();
                kept->after.size() == bytes &&
                (later || detail::FrameCaches::writeStore(bitmap, *kept))) {
                // The replay leaves the pen at its last point.
                MoveToEx(dc, kept->position.x, kept->position.y, nullptr);
                caches->markFill(dc, bitmap, kept, later);
                return;
            }
    // The fill uses the DC's current pen and brush and leaves the pen at the path's last point.
    BeginPath(dc);
    playOutline(dc, o->workPoints, o->workTypes, count, 0);
    EndPath(dc);
    StrokeAndFillPath(dc);
    POINT after{0, 0};
    ZolBitmapBits bits{};
    // A new fill is kept only when the pen's place is known and the bitmap's bits have exactly the
    // size the key was made for.
    if (keyed && GetCurrentPositionEx(dc, &after) &&
        ZolGetBitmapBits(static_cast<HBITMAP>(bitmap), &bits) && bits.bits &&
        static_cast<size_t>(bits.stride) * static_cast<size_t>(bits.height) == bytes)
        if (detail::CachedFill* kept = caches->keepFill(
                std::move(key), static_cast<const uint8_t*>(bits.bits), bytes, after))
            caches->markFill(dc, bitmap, kept, false);
}

}  // namespace

// Carves the outline's arrays out of one block of pages.
bool allocateArrays(GlyphOutline* o, int pointCapacity, int typeCapacity, int figures) {
    // Layout: three point arrays, one 8-byte extra slot and two ints per figure (at least one),
    // then types and workTypes, each rounded up to 8 bytes. Worked: 100 points, 100 types, 2
    // figures: 2400 + 32 + 16 + 208 + 64 padding = 2704 bytes committed, all of them zero.
    const size_t pointBytes = static_cast<size_t>(pointCapacity) * sizeof(POINT);
    const size_t typeBytes = (static_cast<size_t>(typeCapacity) + 7) & ~size_t{7};
    const size_t figureSlots = static_cast<size_t>(std::max(figures, 1));
    const size_t total = 3 * pointBytes + 2 * typeBytes + figureSlots * (2 * sizeof(int) + 8) + 64;
    void* block = VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block) return false;
    auto* p = static_cast<uint8_t*>(block);
    o->block = block;
    o->points = reinterpret_cast<POINT*>(p);
    o->workPoints = reinterpret_cast<POINT*>(p + pointBytes);
    o->sparePoints = reinterpret_cast<POINT*>(p + 2 * pointBytes);
    p += 3 * pointBytes;
    o->figureExtra = reinterpret_cast<uint64_t*>(p);
    p += figureSlots * 8;
    o->figurePointCounts = reinterpret_cast<int*>(p);
    p += figureSlots * sizeof(int);
    o->figureStarts = reinterpret_cast<int*>(p);
    p += figureSlots * sizeof(int);
    o->types = p;
    o->workTypes = p + typeBytes;
    o->pointCapacity = pointCapacity;
    o->typeCapacity = typeCapacity;
    return true;
}

// Leaves the character, hasOutline and the box as they were.
void releaseGlyphOutline(GlyphOutline* outline) {
    if (!outline) return;
    if (outline->block) VirtualFree(outline->block, 0, MEM_RELEASE);
    clearArrays(outline);
}

int extractGlyphOutline(unsigned char character, HFONT font, GlyphOutline* outline) {
    if (!outline) return 0;
    // Old arrays go first, so every failing path below leaves the outline empty.
    releaseGlyphOutline(outline);
    outline->character = character;
    outline->hasOutline = 0;

    // The path depends on the font's logical fields and the character
    // alone; within a frame the same pair gives the same points.
    detail::FrameCaches* caches = detail::frameCaches();
    LOGFONTA logical{};
    // Without the logical font there is no key, and the path is built without the caches.
    if (caches && GetObjectA(font, sizeof logical, &logical) != static_cast<int>(sizeof logical))
        caches = nullptr;
    if (caches)
        if (const detail::CachedPath* kept = caches->findPath(logical, character)) {
            // Short kept paths pass no points; outlineFromPath then only records that there is no
            // outline.
            if (kept->count <= 5) return outlineFromPath(nullptr, nullptr, kept->count, outline);
            return outlineFromPath(kept->points.data(), kept->types.data(), kept->count, outline);
        }

    detail::DeviceContexts dcs;
    if (!dcs) return 0;
    HDC dc = dcs.memory();
    // The DC gets a small bitmap of the screen's format; only the recorded path is read, not
    // pixels.
    detail::Selection bitmap(dc, CreateCompatibleBitmap(dcs.screen(), 8, 8), true);
    detail::Selection selectedFont(dc, font, false);

    BeginPath(dc);
    MoveToEx(dc, 0, 0, nullptr);
    const char text = static_cast<char>(character);
    TextOutA(dc, 0, 0, &text, 1);
    EndPath(dc);

    const int n = GetPath(dc, nullptr, nullptr, 0);
    if (n <= 0) {
        // An empty path is kept too, so the same pair again returns 0 without touching GDI.
        if (caches) caches->keepPath(logical, character, 0, nullptr, nullptr);
        return 0;
    }
    // Too short to be an outline: decided before anything is read.
    if (n <= 5) {
        if (caches) caches->keepPath(logical, character, n, nullptr, nullptr);
        return outlineFromPath(nullptr, nullptr, n, outline);
    }
    // One block holds n points followed by n type bytes.
    WorkMemory input(detail::bytesFor(n, sizeof(POINT) + 1));
    if (!input) return 0;
    auto* in = input.as<POINT>();
    auto* inTypes = reinterpret_cast<uint8_t*>(in + n);
    const int got = GetPath(dc, in, inTypes, n);
    if (got <= 0) return 0;
    if (caches) caches->keepPath(logical, character, std::min(n, got), in, inTypes);
    return outlineFromPath(in, inTypes, std::min(n, got), outline);
}

int outlineFromPath(const POINT* points, const uint8_t* types, int count, GlyphOutline* outline) {
    if (!outline) return 0;
    if (count <= 0) {
        outline->hasOutline = 0;
        releaseGlyphOutline(outline);
        return 0;
    }
    // Short paths are plain rectangles (a hyphen, often an l): the text
    // fallback draws those.
    const int n = count < 5 ? 4 : count;
    outline->hasOutline = n > 5 ? 1 : 0;
    if (!outline->hasOutline) {
        releaseGlyphOutline(outline);
        return 0;
    }
    return convertGlyphPath(points, types, count, outline);
}

int convertGlyphPath(const POINT* in, const uint8_t* inTypes, int n, GlyphOutline* outline) {
    if (!outline || !in || !inTypes || n <= 0) return 0;
    releaseGlyphOutline(outline);
    // The first point is the pen's move to (0, 0); the character begins at
    // the next move-to.
    int from = n;
    for (int i = 1; i < n; ++i)
        if (isMoveTo(inTypes[i])) {
            from = i;
            break;
        }

    int64_t lineOrMove = 0, closes = 0;
    for (int i = 0; i < n; ++i) {
        if (isLineTo(inTypes[i]) || (inTypes[i] & ~kClose) == 6) ++lineOrMove;
        if (inTypes[i] & kClose) ++closes;
    }
    const int64_t needed = convertedCount(inTypes, n, from);
    // The capacities are generous estimates, never below the exact count the conversion writes.
    const int64_t pointCapacity = std::max<int64_t>(n + 3 * lineOrMove + 2 * closes + 64, needed);
    const int64_t typeCapacity = std::max<int64_t>(n + 3 * lineOrMove + 64, needed);
    int64_t figures = 0;
    for (int i = from; i < n; ++i)
        if (inTypes[i] & kClose) ++figures;
    // Refuses more than 16777216 points before the casts to int.
    if (pointCapacity > (1 << 24)) return 0;
    if (!allocateArrays(outline, static_cast<int>(pointCapacity), static_cast<int>(typeCapacity),
                        static_cast<int>(figures)))
        return 0;

    POINT* out = outline->points;
    uint8_t* outTypes = outline->types;
    int j = 0;
    int s = 0;
    for (int i = from; i < n; ++i) {
        const POINT p = in[i];
        const uint8_t t = inTypes[i];
        if (isLineTo(t)) {
            // A line is a cubic whose control points both sit at its middle.
            const POINT m = midpoint(in[i - 1], p);
            out[j] = m;
            outTypes[j++] = kOutlineBezier;
            out[j] = m;
            outTypes[j++] = kOutlineBezier;
            out[j] = p;
            outTypes[j++] = kOutlineBezier;
        } else {
            out[j] = p;
            outTypes[j++] = static_cast<uint8_t>(t & ~kClose);
        }
        // The figure is closed by a cubic back to its first output point s. Worked: move (0,0),
        // line (10,0), line (0,10) with close adds (0,5) twice and (0,0), ten points in all.
        if (t & kClose) {
            const POINT f = out[s];
            const POINT m = midpoint(f, p);
            out[j] = m;
            outTypes[j++] = kOutlineBezier;
            out[j] = m;
            outTypes[j++] = kOutlineBezier;
            out[j] = f;
            outTypes[j++] = kOutlineBezierClose;
            s = j;
        }
    }
    outline->pointCount = j;

    int figure = 0;
    int start = 0;
    // A figure runs from after the previous closing point up to and including the next one; points
    // after the last close belong to no figure.
    for (int k = 0; k < j; ++k) {
        if (!(outTypes[k] & kClose)) continue;
        outline->figureStarts[figure] = start;
        outline->figurePointCounts[figure] = k - start + 1;
        outline->figureExtra[figure] = 0;
        ++figure;
        start = k + 1;
    }
    outline->figureCount = figure;

    // The box covers every output point, midpoints included, in the font's unscaled pixels.
    if (j > 0) {
        int l = out[0].x, r = out[0].x, t = out[0].y, b = out[0].y;
        for (int k = 1; k < j; ++k) {
            l = std::min<int>(l, out[k].x);
            r = std::max<int>(r, out[k].x);
            t = std::min<int>(t, out[k].y);
            b = std::max<int>(b, out[k].y);
        }
        outline->boxLeft = l;
        outline->boxRight = r;
        outline->boxTop = t;
        outline->boxBottom = b;
    } else {
        outline->boxLeft = outline->boxRight = outline->boxTop = outline->boxBottom = 0;
    }
    return 1;
}

int playOutline(HDC dc, const POINT* points, const uint8_t* types, int count, int close) {
    if (!dc) return 0;
    // When GetVersion's top bit is clear, PolyDraw replays the types directly; otherwise the
    // points are replayed one call at a time.
    if ((GetVersion() & 0x80000000u) == 0) return PolyDraw(dc, points, types, count);
    return playOutlineByHand(dc, points, types, count, close);
}

int playOutlineByHand(HDC dc, const POINT* points, const uint8_t* types, int count, int close) {
    if (!dc) return 0;
    int figureStart = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t t = types[i];
        const uint8_t kind = static_cast<uint8_t>(t & ~kClose);
        if (kind == 6) {
            // With close set, the figure before each move-to is closed before the move.
            if (close) CloseFigure(dc);
            MoveToEx(dc, points[i].x, points[i].y, nullptr);
            figureStart = i;
        } else if (kind == 2) {
            LineTo(dc, points[i].x, points[i].y);
        } else if (kind == 4) {
            // A cubic missing any of its three points ends the replay.
            if (i + 2 >= count) break;
            PolyBezierTo(dc, points + i, 3);
            i += 2;
            t = types[i];
        }
        // The close flag is read from the last point of a cubic; the line back to the figure's
        // start has zero length when the figure already ends there.
        if (t & kClose) {
            LineTo(dc, points[figureStart].x, points[figureStart].y);
            CloseFigure(dc);
            figureStart = i + 1 < count ? i + 1 : figureStart;
        }
    }
    return 1;
}

void fillOutline(HDC dc, float size, float angle, GlyphOutline* outline, float offsetX,
                 float offsetY, int firstRow) {
    if (!dc || !outline) return;
    const int count = prepareFill(outline);
    const float k = sizeFactor(size);
    // The turn is about the centre of the scaled box.
    const float cx = k * static_cast<float>(outline->boxLeft + outline->boxRight) / 2.0f;
    const float cy = k * static_cast<float>(outline->boxTop + outline->boxBottom) / 2.0f;
    // Degrees to radians. Worked: at 90 degrees, a point one pixel right of the centre moves one
    // pixel below it.
    const float a = angle * 0.017453289f;
    const float ca = std::cos(a), sa = std::sin(a);
    for (int i = 0; i < count; ++i) {
        float x = k * static_cast<float>(outline->points[i].x);
        float y = k * static_cast<float>(outline->points[i].y);
        if (angle != 0.0f) {
            const float rx = cx + (x - cx) * ca - (y - cy) * sa;
            const float ry = cy + (x - cx) * sa + (y - cy) * ca;
            x = rx;
            y = ry;
        }
        // Adding 0.5 before truncating rounds non-negative values to the nearest pixel; firstRow
        // moves a band's first row to row 0 of its bitmap.
        outline->workPoints[i].x = detail::trunc(x + offsetX + 0.5f);
        outline->workPoints[i].y = detail::trunc(y + offsetY + 0.5f) - firstRow;
    }
    fillPrepared(dc, outline);
}

void fillOutlinePerspective(HDC dc, float size, float angle, GlyphOutline* outline, float offsetX,
                            float offsetY, int perspective, float horizontalScale, float tilt,
                            float extraAngle, int firstRow) {
    if (!dc || !outline) return;
    const int count = prepareFill(outline);
    const float k = sizeFactor(size);
    const float cx = k * static_cast<float>(outline->boxLeft + outline->boxRight) / 2.0f;
    const float cy = k * static_cast<float>(outline->boxTop + outline->boxBottom) / 2.0f;
    float a = angle * 0.017453289f;
    // extraAngle is in radians and added only with perspective.
    if (perspective) a += extraAngle;
    const float ca = std::cos(a), sa = std::sin(a);
    // Perspective narrows or widens by horizontalScale and shortens heights by cos(tilt), both
    // about the centre, before the turn.
    const float foreshorten = std::cos(tilt);
    for (int i = 0; i < count; ++i) {
        float dx = k * static_cast<float>(outline->points[i].x) - cx;
        float dy = k * static_cast<float>(outline->points[i].y) - cy;
        if (perspective) {
            dx *= horizontalScale;
            dy *= foreshorten;
        }
        outline->workPoints[i].x = detail::trunc(cx + dx * ca - dy * sa + offsetX + 0.5f);
        outline->workPoints[i].y =
            detail::trunc(cy + dx * sa + dy * ca + offsetY + 0.5f) - firstRow;
    }
    fillPrepared(dc, outline);
}

}  // namespace glyph

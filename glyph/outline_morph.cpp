#include "glyph/outline_morph.h"

#include <algorithm>
#include <cstring>

#include "glyph/internal.h"

namespace glyph {

namespace {

using detail::WorkMemory;

// One closed chain of cubic segments: 1 + 3k points, the last equal to the
// first. `marks` is the per-point work array of the splitter, never read here.
struct Contour {
    int count = 0;
    WorkMemory points;
    WorkMemory marks;
    POINT* p() const { return points.as<POINT>(); }
};

struct ContourList {
    int count = 0;
    WorkMemory block;  // `count` contours
    Contour* at(int i) const { return block.as<Contour>() + i; }
    ~ContourList() {
        for (int i = 0; i < count; ++i) at(i)->~Contour();
    }
};

bool allocateContours(ContourList& list, int count) {
    list.count = 0;
    if (count <= 0) return true;
    list.block = WorkMemory(detail::bytesFor(count, sizeof(Contour)));
    if (!list.block) return false;
    for (int i = 0; i < count; ++i) new (list.at(i)) Contour();
    list.count = count;
    return true;
}

bool allocateContour(Contour& c, int count, const POINT* from) {
    c.count = count;
    if (count <= 0) return true;
    c.points = WorkMemory(detail::bytesFor(count, sizeof(POINT)));
    c.marks = WorkMemory(detail::bytesFor(count, sizeof(uint16_t)));
    if (!c.points || !c.marks) return false;
    if (from) std::memcpy(c.p(), from, sizeof(POINT) * static_cast<size_t>(count));
    return true;
}

// Every point with the close bit ends a contour.
bool splitContours(const GlyphOutline& o, ContourList& list) {
    const int n = o.points && o.types ? std::max(o.pointCount, 0) : 0;
    int closes = 0;
    for (int i = 0; i < n; ++i)
        if (o.types[i] & 1) ++closes;
    if (!allocateContours(list, closes)) return false;
    int start = 0, k = 0;
    for (int i = 0; i < n && k < closes; ++i) {
        if (!(o.types[i] & 1)) continue;
        Contour& c = *list.at(k++);
        if (!allocateContour(c, i - start + 1, o.points + start)) return false;
        std::memset(c.marks.as(), 0xFF, c.marks.size());
        start = i + 1;
    }
    return true;
}

// Starts the contour at the on-curve point that is at or above and at or
// left of every earlier candidate, so that two glyphs' contours begin at
// comparable corners. The running best is kept in 16 bits.
bool normaliseStart(Contour& c) {
    const int n = c.count;
    if (n <= 0) return true;
    POINT* p = c.p();
    int16_t bestX = static_cast<int16_t>(p[0].x), bestY = static_cast<int16_t>(p[0].y);
    int f = 0;
    for (int k = 0; k < n; k += 3) {
        if (bestY >= p[k].y && bestX >= p[k].x) {
            bestX = static_cast<int16_t>(p[k].x);
            bestY = static_cast<int16_t>(p[k].y);
            f = k;
        }
    }
    if (f == 0) return true;
    WorkMemory rotated(detail::bytesFor(n, sizeof(POINT)));
    if (!rotated) return false;
    POINT* r = rotated.as<POINT>();
    int j = 0;
    for (int i = f; i < n; ++i) r[j++] = p[i];
    for (int i = 1; i < f && j < n; ++i) r[j++] = p[i];
    r[n - 1] = r[0];
    std::memcpy(p, r, sizeof(POINT) * static_cast<size_t>(n));
    return true;
}

bool splitAndNormalise(const GlyphOutline& o, ContourList& list) {
    if (!splitContours(o, list)) return false;
    for (int i = 0; i < list.count; ++i)
        if (!normaliseStart(*list.at(i))) return false;
    return true;
}

// Pads the shorter list with four-point contours sitting on the first point
// of the partner contour, so that a missing contour grows out of a point.
bool equalise(ContourList& shorter, const ContourList& longer) {
    ContourList padded;
    if (!allocateContours(padded, longer.count)) return false;
    for (int i = 0; i < longer.count; ++i) {
        Contour& c = *padded.at(i);
        if (i < shorter.count) {
            const Contour& s = *shorter.at(i);
            if (!allocateContour(c, s.count, s.p())) return false;
        } else {
            const Contour& g = *longer.at(i);
            const POINT origin = g.count > 0 ? g.p()[0] : POINT{0, 0};
            if (!allocateContour(c, 4, nullptr)) return false;
            for (int k = 0; k < 4; ++k) c.p()[k] = origin;
        }
    }
    std::swap(shorter.count, padded.count);
    std::swap(shorter.block, padded.block);
    return true;
}

// Point i of a contour; a contour too short to hold a segment (which the
// outline builder never makes) reads as its last point, or the origin.
POINT pointOf(const Contour& c, int i) {
    if (c.count <= 0) return POINT{0, 0};
    return c.p()[std::clamp(i, 0, c.count - 1)];
}

// t x b in single precision plus (1 - t) x a in double, truncated. The
// single-precision product can land a hair below an equal a (−3999.9999998
// for a = b = −4000), which truncation would turn into a step of one; a
// coordinate the two outlines share therefore stays where it is, so that a
// glyph morphing into itself never moves.
int mix(int a, int b, float t, double u) {
    if (a == b) return a;
    return detail::trunc(static_cast<double>(t * static_cast<float>(b)) + u * static_cast<double>(a));
}

bool interpolate(const Contour& a, const Contour& b, float t, double u, Contour& m) {
    const int n = std::max(a.count, b.count);
    if (!allocateContour(m, n, nullptr)) return false;
    if (n <= 3) return true;
    POINT* out = m.p();
    for (int s = 0; s < n - 3; s += 3) {
        const int sa = std::min(s, a.count - 4);
        const int sb = std::min(s, b.count - 4);
        for (int i = 0; i < 4; ++i) {
            const POINT pa = pointOf(a, sa + i);
            const POINT pb = pointOf(b, sb + i);
            out[s + i].x = mix(pa.x, pb.x, t, u);
            out[s + i].y = mix(pa.y, pb.y, t, u);
        }
    }
    return true;
}

// The morph's arrays in one block, as the outline builder keeps them: the
// points, the two work point buffers of count x 8 + 512 bytes, the types and
// the fill's type buffer of count + 64 bytes, one figure entry per contour.
bool allocateMorph(GlyphOutline* o, int count, int figures) {
    const int capacity = count + 64;
    const size_t pointBytes = static_cast<size_t>(capacity) * sizeof(POINT);
    const size_t typeBytes = (static_cast<size_t>(capacity) + 7) & ~size_t{7};
    const size_t figureSlots = static_cast<size_t>(std::max(figures, 1));
    const size_t total = 3 * pointBytes + 2 * typeBytes + figureSlots * (2 * sizeof(int) + 8);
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
    o->pointCapacity = capacity;
    o->typeCapacity = capacity;
    return true;
}

}  // namespace

int MorphOutlines(const GlyphOutline* first, const GlyphOutline* second, GlyphOutline* morph,
                  int numerator, int denominator) {
    if (!first || !second || !morph) return 0;
    releaseGlyphOutline(morph);
    morph->character = second->character;
    morph->hasOutline = 1;

    ContourList la, lb;
    if (!splitAndNormalise(*first, la) || !splitAndNormalise(*second, lb)) return 0;
    if (la.count < lb.count) {
        if (!equalise(la, lb)) return 0;
    } else {
        if (!equalise(lb, la)) return 0;
    }

    const int16_t num = static_cast<int16_t>(numerator);
    const int16_t den = static_cast<int16_t>(denominator);
    // A zero denominator would make every point NaN; it stands for the start.
    const float t = den != 0 ? static_cast<float>(static_cast<double>(num) / den) : 0.0f;
    const double u = 1.0 - static_cast<double>(t);

    const int contours = std::max(la.count, lb.count);
    ContourList lm;
    if (!allocateContours(lm, contours)) return 0;
    int64_t total = 0;
    for (int i = 0; i < contours; ++i) {
        const Contour& a = *la.at(std::min(i, la.count - 1));
        const Contour& b = *lb.at(std::min(i, lb.count - 1));
        if (!interpolate(a, b, t, u, *lm.at(i))) return 0;
        total += lm.at(i)->count;
    }
    if (total > (1 << 24)) return 0;

    if (!allocateMorph(morph, static_cast<int>(total), contours)) return 0;
    int j = 0;
    for (int i = 0; i < contours; ++i) {
        const Contour& m = *lm.at(i);
        if (m.count <= 0) continue;
        std::memcpy(morph->points + j, m.p(), sizeof(POINT) * static_cast<size_t>(m.count));
        std::memset(morph->types + j, kOutlineBezier, static_cast<size_t>(m.count));
        morph->types[j] = kOutlineMove;
        morph->types[j + m.count - 1] |= 1;
        morph->figureStarts[morph->figureCount] = j;
        morph->figurePointCounts[morph->figureCount] = m.count;
        morph->figureExtra[morph->figureCount] = 0;
        ++morph->figureCount;
        j += m.count;
    }
    morph->pointCount = j;

    if (j > 0) {
        int l = morph->points[0].x, r = l, top = morph->points[0].y, b = top;
        for (int k = 1; k < j; ++k) {
            l = std::min<int>(l, morph->points[k].x);
            r = std::max<int>(r, morph->points[k].x);
            top = std::min<int>(top, morph->points[k].y);
            b = std::max<int>(b, morph->points[k].y);
        }
        morph->boxLeft = l;
        morph->boxRight = r;
        morph->boxTop = top;
        morph->boxBottom = b;
    } else {
        morph->boxLeft = morph->boxRight = morph->boxTop = morph->boxBottom = 0;
    }
    return 1;
}

}  // namespace glyph

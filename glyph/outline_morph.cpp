#include "glyph/outline_morph.h"

#include <algorithm>
#include <cstring>

#include "glyph/internal.h"

namespace glyph {

namespace {

using detail::WorkMemory;

// One closed chain of cubic segments: 1 + 3k points, the last equal to the
// first. `marks` is the per-point work array of the splitter, never read
// here. Both live in the block of the list the contour belongs to.
struct Contour {
    int count = 0;
    POINT* points = nullptr;
    uint16_t* marks = nullptr;
    POINT* p() const { return points; }
};

// A list of contours in one block of pages: the contour records, then every
// contour's points, then every contour's marks.
struct ContourList {
    int count = 0;
    WorkMemory block;
    Contour* at(int i) const { return block.as<Contour>() + i; }

    // Room for contours of the given point counts; the points are left
    // zero.
    bool allocate(int contours, const int* pointCounts) {
        count = 0;
        block.reset();
        if (contours <= 0) return true;
        int64_t points = 0;
        for (int i = 0; i < contours; ++i) points += std::max(pointCounts[i], 0);
        const size_t headers = detail::bytesFor(contours, sizeof(Contour));
        const size_t pointBytes = points > 0 ? detail::bytesFor(points, sizeof(POINT)) : 0;
        const size_t markBytes = points > 0 ? detail::bytesFor(points, sizeof(uint16_t)) : 0;
        if (!headers || (points > 0 && (!pointBytes || !markBytes))) return false;
        block = WorkMemory(headers + pointBytes + markBytes);
        if (!block) return false;
        auto* pointArea = reinterpret_cast<POINT*>(block.as() + headers);
        auto* markArea = reinterpret_cast<uint16_t*>(block.as() + headers + pointBytes);
        for (int i = 0; i < contours; ++i) {
            Contour* c = new (at(i)) Contour();
            c->count = std::max(pointCounts[i], 0);
            c->points = pointArea;
            c->marks = markArea;
            pointArea += c->count;
            markArea += c->count;
        }
        count = contours;
        return true;
    }
};

// Every point with the close bit ends a contour.
bool splitContours(const GlyphOutline& o, ContourList& list) {
    const int n = o.points && o.types ? std::max(o.pointCount, 0) : 0;
    int closes = 0;
    for (int i = 0; i < n; ++i)
        if (o.types[i] & 1) ++closes;
    WorkMemory counts(detail::bytesFor(std::max(closes, 1), sizeof(int)));
    if (!counts) return false;
    int start = 0, k = 0;
    for (int i = 0; i < n && k < closes; ++i) {
        if (!(o.types[i] & 1)) continue;
        counts.as<int>()[k++] = i - start + 1;
        start = i + 1;
    }
    if (!list.allocate(closes, counts.as<int>())) return false;
    start = 0;
    k = 0;
    for (int i = 0; i < n && k < closes; ++i) {
        if (!(o.types[i] & 1)) continue;
        Contour& c = *list.at(k++);
        std::memcpy(c.points, o.points + start, sizeof(POINT) * static_cast<size_t>(c.count));
        std::memset(c.marks, 0xFF, sizeof(uint16_t) * static_cast<size_t>(c.count));
        start = i + 1;
    }
    return true;
}

// Starts the contour at the on-curve point that is at or above and at or
// left of every earlier candidate, so that two glyphs' contours begin at
// comparable corners. The running best is kept in 16 bits.
void normaliseStart(Contour& c) {
    const int n = c.count;
    if (n <= 0) return;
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
    if (f == 0) return;
    // The closing point repeats the first, so the chain p[0] .. p[n-2] is
    // one full turn: start it at p[f] and close it there again.
    std::rotate(p, p + f, p + n - 1);
    p[n - 1] = p[0];
}

bool splitAndNormalise(const GlyphOutline& o, ContourList& list) {
    if (!splitContours(o, list)) return false;
    for (int i = 0; i < list.count; ++i) normaliseStart(*list.at(i));
    return true;
}

// Pads the shorter list with four-point contours sitting on the first point
// of the partner contour, so that a missing contour grows out of a point.
bool equalise(ContourList& shorter, const ContourList& longer) {
    WorkMemory counts(detail::bytesFor(std::max(longer.count, 1), sizeof(int)));
    if (!counts) return false;
    for (int i = 0; i < longer.count; ++i)
        counts.as<int>()[i] = i < shorter.count ? shorter.at(i)->count : 4;
    ContourList padded;
    if (!padded.allocate(longer.count, counts.as<int>())) return false;
    for (int i = 0; i < longer.count; ++i) {
        Contour& c = *padded.at(i);
        if (i < shorter.count) {
            std::memcpy(c.points, shorter.at(i)->points,
                        sizeof(POINT) * static_cast<size_t>(c.count));
        } else {
            const Contour& g = *longer.at(i);
            const POINT origin = g.count > 0 ? g.p()[0] : POINT{0, 0};
            for (int k = 0; k < 4; ++k) c.points[k] = origin;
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
    return detail::trunc(static_cast<double>(t * static_cast<float>(b)) +
                         u * static_cast<double>(a));
}

// m has room for the larger of the two counts; its points start at (0, 0).
void interpolate(const Contour& a, const Contour& b, float t, double u, Contour& m) {
    const int n = m.count;
    if (n <= 3) return;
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
}

// The morph's arrays in one block, as the outline builder keeps them: the
// points, the two work point buffers of count x 8 + 512 bytes, the types and
// the fill's type buffer of count + 64 bytes, one figure entry per contour.
bool allocateMorph(GlyphOutline* o, int count, int figures) {
    const int capacity = count + 64;
    return allocateArrays(o, capacity, capacity, figures);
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
    WorkMemory counts(detail::bytesFor(std::max(contours, 1), sizeof(int)));
    if (!counts) return 0;
    int64_t total = 0;
    for (int i = 0; i < contours; ++i) {
        const int n = std::max(la.at(std::min(i, la.count - 1))->count,
                               lb.at(std::min(i, lb.count - 1))->count);
        counts.as<int>()[i] = n;
        total += n;
    }
    ContourList lm;
    if (!lm.allocate(contours, counts.as<int>())) return 0;
    for (int i = 0; i < contours; ++i)
        interpolate(*la.at(std::min(i, la.count - 1)), *lb.at(std::min(i, lb.count - 1)), t, u,
                    *lm.at(i));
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

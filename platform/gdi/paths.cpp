// The path bracket, the pen's lines and curves, and the fills of a path.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/gdi/internal.h"

namespace zolgdi {

namespace {

// Caps the path at 2^24 (16,777,216) points; add and addTextToPath throw std::length_error instead
// of growing past it, and the public calls turn that into FALSE.
constexpr size_t kMaxPathPoints = size_t(1) << 24;

// Points are recorded only while the path is Open; after EndPath (Closed) or with no path (None),
// drawing calls stroke straight into the bitmap.
bool inPath(const DC& dc) { return dc.pathState == PathState::Open; }

PointD toD(POINT p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

// A figure starts at the current position when something is drawn from it
// with no figure open.
void ensureFigure(DC& dc) {
    // A figure is still open when no MoveToEx is pending, the path has a point, and the last point
    // does not carry the close flag.
    bool open = !dc.pendingMove && !dc.types.empty() && !(dc.types.back() & PT_CLOSEFIGURE);
    if (open) return;
    // figureStart remembers where the figure's MOVETO sits, so closeFigure can send the position
    // back to it.
    dc.figureStart = dc.points.size();
    dc.points.push_back(dc.position);
    dc.types.push_back(PT_MOVETO);
    dc.pendingMove = false;
}

void add(DC& dc, POINT p, BYTE type) {
    // The check comes before both pushes, so points and types always stay the same length.
    if (dc.points.size() >= kMaxPathPoints) throw std::length_error("path too long");
    dc.points.push_back(p);
    dc.types.push_back(type);
}

// Lines drawn straight into the bitmap with the selected pen.
void strokeLine(DC& dc, const Polygon& line, bool closed) {
    // Nothing is drawn without a bitmap or a pen, or with a hollow pen, but callers still move the
    // current position.
    if (!dc.bitmap || !dc.pen || dc.pen->hollow) return;
    strokePolyline(*dc.bitmap, line, closed, dc.pen->width, dc.pen->colour);
}

// In a path the segment is only recorded; otherwise it is stroked from the current position. The
// position moves to p either way.
bool lineTo(DC& dc, POINT p) {
    if (inPath(dc)) {
        ensureFigure(dc);
        add(dc, p, PT_LINETO);
    } else {
        strokeLine(dc, {toD(dc.position), toD(p)}, false);
    }
    dc.position = p;
    return true;
}

// p holds three points: two control points, then the end point, which becomes the new position.
bool bezierTo(DC& dc, const POINT* p) {
    if (inPath(dc)) {
        ensureFigure(dc);
        for (int i = 0; i < 3; ++i) add(dc, p[i], PT_BEZIERTO);
    } else {
        // The polyline starts at the current position, the same start that flattenCubic is given;
        // figures() follows the same convention with l.back().
        Polygon line{toD(dc.position)};
        flattenCubic(line, toD(dc.position), toD(p[0]), toD(p[1]), toD(p[2]));
        strokeLine(dc, line, false);
    }
    dc.position = p[2];
    return true;
}

bool closeFigure(DC& dc) {
    // Fails outside a path, after a pending move (no figure is open), on an empty path, or when
    // figureStart no longer indexes a point. Closing an already closed figure succeeds again,
    // because setting the flag twice changes nothing.
    if (!inPath(dc) || dc.pendingMove || dc.types.empty() || dc.figureStart >= dc.points.size()) return false;
    dc.types.back() |= PT_CLOSEFIGURE;
    dc.position = dc.points[dc.figureStart];
    return true;
}

// The path's figures as polylines, curves flattened.
struct Figure {
    Polygon line;
    bool closed = false;
};

// A MOVETO starts a new polyline, and so does the first point even if it is not a MOVETO. A Bézier
// needs two more points after it, or its point is taken as a line point. After i += 2, the close
// test reads the curve's end point. Example: M, L, B, B, B|close gives one closed figure: the
// start, the line point and the flattened curve.
std::vector<Figure> figures(const DC& dc) {
    std::vector<Figure> out;
    const auto& pts = dc.points;
    const auto& types = dc.types;
    for (size_t i = 0; i < pts.size(); ++i) {
        BYTE t = types[i] & ~PT_CLOSEFIGURE;
        if (t == PT_MOVETO || out.empty()) {
            out.push_back({});
            out.back().line.push_back(toD(pts[i]));
        } else if (t == PT_BEZIERTO && i + 2 < pts.size()) {
            Polygon& l = out.back().line;
            flattenCubic(l, l.back(), toD(pts[i]), toD(pts[i + 1]), toD(pts[i + 2]));
            i += 2;
        } else {
            out.back().line.push_back(toD(pts[i]));
        }
        if (types[i] & PT_CLOSEFIGURE) out.back().closed = true;
    }
    return out;
}

void clearPath(DC& dc) {
    // None is neither Open nor Closed, so painting and GetPath fail until a new BeginPath and
    // EndPath.
    dc.pathState = PathState::None;
    dc.points.clear();
    dc.types.clear();
    dc.pendingMove = false;
    dc.figureStart = 0;
}

// Works only on a Closed path. The path is discarded after painting and also when an exception
// escapes, so every call ends with no path. With no bitmap, nothing is drawn but the path is still
// cleared and TRUE is returned.
BOOL paintPath(HDC h, bool fill, bool stroke) {
    try {
        DC* dc = dcFrom(h);
        if (!dc) return FALSE;
        if (dc->pathState != PathState::Closed) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (dc->bitmap) {
            std::vector<Figure> figs = figures(*dc);
            if (fill && dc->brush && !dc->brush->hollow) {
                // The lines move to the fill and back for the stroke; copies
                // of a large glyph's flattened curves cost more than the fill.
                std::vector<Polygon> polys;
                polys.reserve(figs.size());
                for (Figure& f : figs) polys.push_back(std::move(f.line));
                // WINDING selects the nonzero fill; ALTERNATE selects even-odd.
                fillPolygons(*dc->bitmap, polys, dc->fillMode == WINDING, dc->brush->colour);
                // The polylines are moved back into their figures so the stroke below still has
                // them.
                for (size_t i = 0; i < figs.size(); ++i) figs[i].line = std::move(polys[i]);
            }
            // Closed figures are stroked with their closing segment; open ones are not.
            if (stroke)
                for (const Figure& f : figs) strokeLine(*dc, f.line, f.closed);
        }
        clearPath(*dc);
        return TRUE;
    } catch (...) {
        // dc from the try block is out of scope here, so the context is looked up again to clear
        // the half-painted path.
        if (DC* dc = dcFrom(h)) clearPath(*dc);
        return FALSE;
    }
}

// Every PT_BEZIERTO must start a run of three Béziers, and the close flag may sit on any point.
// Example: L, B, B, B passes; L, B, B fails. A count of 0 passes without reading types.
bool validTypes(const BYTE* types, int count) {
    for (int i = 0; i < count; ++i) {
        BYTE t = types[i] & ~PT_CLOSEFIGURE;
        if (t == PT_BEZIERTO) {
            if (i + 2 >= count || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
                return false;
            i += 2;
        } else if (t != PT_LINETO && t != PT_MOVETO) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The glyph outline sink of a text call inside a path: integer points,
// curves as cubic Béziers, the closing line of a figure left implicit.
struct PathTextSink : OutlineSink {
    // points and types run in parallel. start is the index of the current figure's MOVETO. current
    // is the last point before rounding, which the conic conversion needs.
    std::vector<POINT> points;
    std::vector<BYTE> types;
    size_t start = 0;
    PointD current{0, 0};

    static POINT round(double x, double y) {
        // Rounds half up: 2.5 becomes 3 and -2.5 becomes -2. The clamp to ±2e9 keeps the cast to
        // LONG in range.
        auto r = [](double v) { return static_cast<LONG>(std::clamp(std::floor(v + 0.5), -2.0e9, 2.0e9)); };
        return {r(x), r(y)};
    }
    void moveTo(double x, double y) override {
        start = points.size();
        points.push_back(round(x, y));
        types.push_back(PT_MOVETO);
        current = {x, y};
    }
    void lineTo(double x, double y) override {
        points.push_back(round(x, y));
        types.push_back(PT_LINETO);
        current = {x, y};
    }
    void conicTo(double cx, double cy, double x, double y) override {
        // A quadratic becomes a cubic with its controls two thirds of the way from each end toward
        // the quadratic control. Example: from (0,0) with control (3,0) to (3,3), the cubic
        // controls are (2,0) and (3,1).
        cubicTo(current.x + 2.0 / 3.0 * (cx - current.x), current.y + 2.0 / 3.0 * (cy - current.y),
                x + 2.0 / 3.0 * (cx - x), y + 2.0 / 3.0 * (cy - y), x, y);
    }
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
        points.push_back(round(c1x, c1y));
        points.push_back(round(c2x, c2y));
        points.push_back(round(x, y));
        types.insert(types.end(), 3, PT_BEZIERTO);
        current = {x, y};
    }
    void closeFigure() override {
        // A figure with no points is ignored.
        if (points.size() <= start) return;
        POINT f = points[start];
        // A last line that only returns to the start is dropped, because the close flag implies
        // it.
        if (points.size() - start > 1 && types.back() == PT_LINETO && points.back().x == f.x &&
            points.back().y == f.y) {
            points.pop_back();
            types.pop_back();
        }
        // A figure reduced to its MOVETO is removed entirely rather than left as a lone point.
        if (points.size() - start <= 1) {
            points.resize(start);
            types.resize(start);
            return;
        }
        types.back() |= PT_CLOSEFIGURE;
    }
};

// Nothing is added when the text yields no outline. The length check happens before any change, so
// a throw leaves the path as it was; the +1 allows for the MOVETO of a pending move.
void addTextToPath(DC& dc, const Realized& r, const unsigned char* text, int count, double left,
                   double baseline) {
    PathTextSink sink;
    emitText(r, text, count, left, baseline, sink);
    if (sink.points.empty()) return;
    if (dc.points.size() + sink.points.size() + 1 > kMaxPathPoints) throw std::length_error("path too long");
    // A pending MoveToEx is written as a MOVETO, so the moved-to position stays in the path ahead
    // of the glyphs.
    if (dc.pendingMove) {
        dc.points.push_back(dc.position);
        dc.types.push_back(PT_MOVETO);
        dc.pendingMove = false;
    }
    // Each glyph figure is closed, so the pen's own figure is over too.
    size_t base = dc.points.size();
    dc.points.insert(dc.points.end(), sink.points.begin(), sink.points.end());
    dc.types.insert(dc.types.end(), sink.types.begin(), sink.types.end());
    // figureStart points at the last glyph figure. That figure is closed, so the next line or
    // curve starts a new figure from the current position.
    dc.figureStart = base + sink.start;
}

}  // namespace zolgdi

using namespace zolgdi;

// Any earlier path, open or closed, is discarded before recording starts.
ZOLAPI BOOL BeginPath(HDC h) {
    DC* dc = dcFrom(h);
    if (!dc) return FALSE;
    clearPath(*dc);
    dc->pathState = PathState::Open;
    return TRUE;
}

ZOLAPI BOOL EndPath(HDC h) {
    DC* dc = dcFrom(h);
    if (!dc) return FALSE;
    if (dc->pathState != PathState::Open) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->pathState = PathState::Closed;
    // Clearing the pending move keeps a trailing MoveToEx from affecting later figures.
    dc->pendingMove = false;
    return TRUE;
}

// Succeeds in any path state, including when there is no path.
ZOLAPI BOOL AbortPath(HDC h) {
    DC* dc = dcFrom(h);
    if (!dc) return FALSE;
    clearPath(*dc);
    return TRUE;
}

ZOLAPI BOOL MoveToEx(HDC h, int x, int y, POINT* previous) {
    DC* dc = dcFrom(h);
    if (!dc) return FALSE;
    if (previous) *previous = dc->position;
    dc->position = {x, y};
    // In a path, nothing is recorded yet; the pending move makes the next line or curve start a
    // new figure at this position.
    if (inPath(*dc)) dc->pendingMove = true;
    return TRUE;
}

ZOLAPI BOOL LineTo(HDC h, int x, int y) {
    try {
        DC* dc = dcFrom(h);
        // Exceptions, such as a path grown too long, come back as FALSE.
        return dc && lineTo(*dc, {x, y}) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

ZOLAPI BOOL PolyBezierTo(HDC h, const POINT* points, DWORD count) {
    try {
        DC* dc = dcFrom(h);
        if (!dc) return FALSE;
        // A null array fails even for a count of 0. A count that is not a multiple of three fails
        // before anything is drawn.
        if (!points || count % 3 != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // If a later triple throws, the triples already added stay in the path.
        for (DWORD i = 0; i < count; i += 3) bezierTo(*dc, points + i);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

ZOLAPI BOOL CloseFigure(HDC h) {
    DC* dc = dcFrom(h);
    if (!dc) return FALSE;
    if (!closeFigure(*dc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

ZOLAPI BOOL PolyDraw(HDC h, const POINT* points, const BYTE* types, int count) {
    try {
        DC* dc = dcFrom(h);
        if (!dc) return FALSE;
        // All types are checked before anything is drawn, so a bad array leaves the context
        // unchanged.
        if (count < 0 || (count > 0 && (!points || !types)) || !validTypes(types, count)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // start follows the last MOVETO. Outside a path, a close flag draws a line back to it;
        // before any MOVETO, it is the position at the start of the call.
        POINT start = dc->position;
        for (int i = 0; i < count; ++i) {
            BYTE t = types[i] & ~PT_CLOSEFIGURE;
            int last = i;
            if (t == PT_MOVETO) {
                dc->position = points[i];
                if (inPath(*dc)) dc->pendingMove = true;
                start = points[i];
            } else if (t == PT_LINETO) {
                lineTo(*dc, points[i]);
            } else {
                bezierTo(*dc, points + i);
                last = i + 2;
                i += 2;
            }
            // For a Bézier run, only the close flag on its third point is read.
            if (types[last] & PT_CLOSEFIGURE) {
                if (inPath(*dc)) {
                    closeFigure(*dc);
                } else {
                    lineTo(*dc, start);
                }
            }
        }
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

ZOLAPI BOOL GetCurrentPositionEx(HDC h, POINT* position) {
    DC* dc = dcFrom(h);
    if (!dc || !position) return FALSE;
    *position = dc->position;
    return TRUE;
}

// A count of 0 asks for the number of points. Otherwise the buffers must hold every point, and
// only a Closed path can be read.
ZOLAPI int GetPath(HDC h, POINT* points, BYTE* types, int count) {
    DC* dc = dcFrom(h);
    if (!dc) return -1;
    if (dc->pathState != PathState::Closed || count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // The cast is exact because a path never exceeds kMaxPathPoints.
    int n = static_cast<int>(dc->points.size());
    if (count == 0) return n;
    if (count < n || !points || !types) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    std::copy(dc->points.begin(), dc->points.end(), points);
    std::copy(dc->types.begin(), dc->types.end(), types);
    return n;
}

ZOLAPI BOOL StrokeAndFillPath(HDC h) { return paintPath(h, true, true); }
ZOLAPI BOOL FillPath(HDC h) { return paintPath(h, true, false); }
ZOLAPI BOOL StrokePath(HDC h) { return paintPath(h, false, true); }

// Returns the previous mode on success and 0 on failure, which is never a valid mode.
ZOLAPI int SetPolyFillMode(HDC h, int mode) {
    DC* dc = dcFrom(h);
    if (!dc) return 0;
    if (mode != ALTERNATE && mode != WINDING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int old = dc->fillMode;
    dc->fillMode = mode;
    return old;
}

ZOLAPI int GetPolyFillMode(HDC h) {
    DC* dc = dcFrom(h);
    return dc ? dc->fillMode : 0;
}

// The letter-by-letter effects of the typing effect: assembling, typing
// with flying letters, and the sweep of the direct assembling effects.
#include "effects/typing/typing_letters.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "glyph/font_setup.h"
#include "glyph/renderers.h"
#include "glyph/settings.h"

namespace typing {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// The flights turn by the renderers' own degree constant.
constexpr double kFlightRadians = 0.01745328888888889;

// Clamps v to [lo, hi]. A NaN v fails both comparisons and is returned as it is.
float limited(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

int32_t advanceOf(const LetterStage& stage, int32_t line, int32_t j) {
    return glyph::measureCharAdvance(stage.layoutWindow, line, j);
}

// kFlyChaos is chaotic both ways. kChaosAndDirectFly is chaotic only on the way in, and
// kDirectAndChaosFly only on the way out. directFlight mirrors this.
bool chaosFlight(int32_t t, bool flyingIn) {
    return flyingIn ? (t == kFlyChaos || t == kChaosAndDirectFly)
                    : (t == kFlyChaos || t == kDirectAndChaosFly);
}

}  // namespace

int32_t truncate(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int32_t>(v);
}

// Copies the frame and scene values the letter functions need, so they work from a stage alone.
LetterStage letterStage(const TypingFrame& f, const TypingScene& scene) {
    LetterStage s;
    s.scope = scene.frameScope;
    s.layoutWindow = scene.layoutWindow;
    s.W = f.imageWidth;
    s.H = f.imageHeight;
    s.pixelsPerRow = f.pixelsPerRow;
    s.pixels = f.pixels;
    s.leading = f.leading;
    s.effectStrength = f.effectStrength;
    s.effectSpeed = f.effectSpeed;
    s.rotationSpeed = f.rotationSpeed;
    s.perspectiveScale = f.perspectiveScale;
    s.typingEffect = f.typingEffect;
    return s;
}

float lineStartX(const glyph::LineEntry& entry, int32_t W) {
    const int32_t w = entry.width > W ? W + 25 : entry.width;
    switch (entry.justification) {
        case 1: return static_cast<float>(std::abs(truncate(static_cast<double>(W) - w)) / 2);
        case 2: return static_cast<float>(std::abs(truncate(static_cast<double>(W) - w)));
        default: return static_cast<float>(entry.left);
    }
}

// The scale is set on the frame scope only for this letter and reset to 1 afterwards, so later
// draws are unscaled. Without a scope the scale argument has no effect.
void drawLetter(const LetterStage& stage, int32_t line, int32_t j, int32_t cellWidth,
                int32_t lineHeight, float x, float y, int32_t inverted, float angle, float scale) {
    if (stage.scope) stage.scope->setCharScale(scale);
    glyph::drawChar(stage.image(), {.layoutWindow = stage.layoutWindow,
                                    .lineIndex = line,
                                    .charIndex = j,
                                    .cellWidth = cellWidth,
                                    .lineHeight = lineHeight,
                                    .x = x,
                                    .y = y,
                                    .inverted = inverted,
                                    .opacity = 1.0f,
                                    .angle = angle});
    if (stage.scope) stage.scope->setCharScale(1.0f);
}

// Same scale handling as drawLetter. The letter is drawn through the perspective renderer, never
// inverted, and squeezed horizontally by horizontalScale.
void drawLetterPerspective(const LetterStage& stage, int32_t line, int32_t j, int32_t cellWidth,
                           int32_t lineHeight, float x, float y, float angle, float scale,
                           float horizontalScale) {
    if (stage.scope) stage.scope->setCharScale(scale);
    glyph::drawCharPerspective(stage.image(),
                               {.layoutWindow = stage.layoutWindow,
                                .lineIndex = line,
                                .charIndex = j,
                                .cellWidth = cellWidth,
                                .lineHeight = lineHeight,
                                .x = x,
                                .y = y,
                                .inverted = 0,
                                .opacity = 1.0f,
                                .angle = angle},
                               {.unused = 0,
                                .perspective = 1,
                                .horizontalScale = horizontalScale,
                                .tilt = 0.0f,
                                .extraAngle = 0.0f});
    if (stage.scope) stage.scope->setCharScale(1.0f);
}

// Letter j is pushed along the direction j + 1 radians: x by W times strength, y by H times speed,
// both times u. So u = 0 leaves every letter in place. Example: j = 0, W = 800, strength 0.5, u =
// 1 gives dx = cos(1) * 400, about 216.
Scatter assembleScatter(const LetterStage& stage, int32_t j, float u) {
    Scatter s;
    const double turn = static_cast<double>(j) + 1.0;
    s.dx = static_cast<float>(std::cos(turn) * stage.W * stage.effectStrength * u);
    s.dy = static_cast<float>(std::sin(turn) * stage.H * stage.effectSpeed * u);
    s.angle = static_cast<float>((static_cast<double>(j) + 2.0) * stage.rotationSpeed * u);
    return s;
}

bool directFlight(int32_t t, bool flyingIn) {
    return flyingIn ? (t == kDirectFly || t == kDirectAndChaosFly)
                    : (t == kDirectFly || t == kChaosAndDirectFly);
}

// A direct flight spreads letters by how far s lies from the frame's middle, divided by a quarter
// of the frame. kDirectFly1 shifts by dist alone. A chaotic flight scales dist by cos(j), and
// kFlyChaos1 by |cos(j)|, which keeps the sign of dist times strength. Any other type gets no x
// offset.
float flightOffsetX(int32_t t, bool flyingIn, int32_t j, float s, float dist, float factor,
                    int32_t W, float quarter, float strength) {
    if (directFlight(t, flyingIn)) {
        // A frame narrower than 4 pixels has no quarter to divide by.
        if (quarter == 0.0f) return 0.0f;
        return static_cast<float>((s - static_cast<float>(W / 2)) * factor * strength * 0.1 /
                                  quarter);
    }
    if (t == kDirectFly1) return static_cast<float>(dist * strength * 0.1);
    if (chaosFlight(t, flyingIn))
        return static_cast<float>(std::cos(static_cast<double>(j)) * dist * strength * 0.1);
    if (t == kFlyChaos1)
        return static_cast<float>(std::fabs(std::cos(static_cast<double>(j))) * dist * strength *
                                  0.1);
    return 0.0f;
}

// Chaotic flights and kFlyChaos1 spread vertically by sin(j); every other flight drops straight by
// dist times speed.
float flightOffsetY(int32_t t, bool flyingIn, int32_t j, float dist, float speed) {
    if (chaosFlight(t, flyingIn) || t == kFlyChaos1)
        return static_cast<float>(std::sin(static_cast<double>(j)) * dist * speed * 0.1);
    return static_cast<float>(dist * speed * 0.1);
}

// Example: dist 200 with perspective scale 2 gives 1 + 0.4 = 1.4. The result is held within [0.01,
// 25].
float flightScale(float dist, float perspectiveScale) {
    return limited(static_cast<float>(1.0 + dist * perspectiveScale * 0.001), 0.01f, 25.0f);
}

// q runs from scattered (0) to assembled (1). Example: perspective scale 1 and q = 0.5 give a
// scale of 1.5 in mode 3 and 2.0 otherwise. Mode 3 also allows scales down to 0.01 instead of 0.1.
// At q = 1 every letter sits at its pen position at scale 1.
void assembleLine(const LetterStage& stage, int32_t mode, const LetterLine& line, float y,
                  float q) {
    const float u = 1.0f - q;
    float p = line.x0;
    for (int32_t j = 0; j < line.length; ++j) {
        const Scatter s = assembleScatter(stage, j, u);
        const float scale =
            mode == 3
                ? limited(static_cast<float>(1.0 + static_cast<double>(stage.perspectiveScale) * u),
                          0.01f, 25.0f)
                : limited(static_cast<float>(1.0 + 2.0 * u * stage.perspectiveScale), 0.1f, 25.0f);
        const int32_t advance = advanceOf(stage, line.index, j);
        drawLetter(stage, line.index, j, advance + 2, line.height, p + s.dx, y - s.dy, 0, s.angle,
                   scale);
        p += static_cast<float>(advance);
    }
}

// q is the typed share and r the erased share. Example: n = 10, q = 0.55, r = 0.2 give T = 5 and E
// = 2. Letters 2 to 4 stand in place, 0 and 1 fly out, and 5 to 9 fly in.
void typeLine(const LetterStage& stage, const LetterLine& line, float y, float q, float r,
              bool entering) {
    const int32_t n = line.length;
    const int32_t W = stage.W;
    const int32_t t = stage.typingEffect;
    const float nr = static_cast<float>(n) * r;
    const float nq = static_cast<float>(n) * q;
    const int32_t E = truncate(nr);
    const int32_t T = truncate(nq);

    // The erased letters are gone from the line: the pen starts after them.
    float p = line.x0;
    // The j < n test keeps the pen within the line when r reaches past 1.
    for (int32_t j = 0; j < E && j < n; ++j)
        p += static_cast<float>(advanceOf(stage, line.index, j));

    // They fly out, the last erased nearest, each placed from the pen.
    if (t >= kDirectFly && r < 1.0f && E > 0) {
        const float D = static_cast<float>(W / 16);
        const float quarter = static_cast<float>(W / 4);
        // With D a sixteenth of the frame, letter 0 starts farthest out and each later one is D
        // nearer. Example: W = 800 gives D = 50; with E = 2 and nr = 2.4, s = p + 70, so letter 0
        // flies at dist 70 and letter 1 at 20. All leaving letters are placed from the same pen p.
        float s = p + (nr - static_cast<float>(E)) * D + static_cast<float>(E - 1) * D;
        for (int32_t j = 0; j < E; ++j) {
            const float dist = s - p;
            // The factor 1 - E + j is 0 for the last erased letter and grows more negative for
            // earlier ones.
            const float dx = flightOffsetX(t, false, j, s, dist, static_cast<float>(1 - E + j), W,
                                           quarter, stage.effectStrength);
            const float dy = flightOffsetY(t, false, j, dist, stage.effectSpeed);
            const float angle = static_cast<float>(stage.rotationSpeed * dist * kFlightRadians);
            const int32_t advance = advanceOf(stage, line.index, j);
            drawLetter(stage, line.index, j, advance + 2, line.height, p + dx, y + dy, 0, angle,
                       flightScale(dist, stage.perspectiveScale));
            s -= D;
        }
    }

    // The typed letters in their places; the cursor is the newest one while
    // typing and the next to go while erasing.
    const int32_t cursor = entering ? T - 1 : E;
    for (int32_t j = E; j < T; ++j) {
        const int32_t advance = advanceOf(stage, line.index, j);
        const int32_t inverted = t == kTypingCursor && j == cursor ? 1 : 0;
        drawLetter(stage, line.index, j, advance + 2, line.height, p, y, inverted, 0.0f, 1.0f);
        p += static_cast<float>(advance);
    }

    // The letters still to come fly in, farther the later they come.
    if (t >= kDirectFly) {
        const float quarter = static_cast<float>(W / 4);
        // The first incoming letter starts a quarter frame past the pen less the typed fraction,
        // and each later one half a frame farther. Example: W = 800 and nq = 5.3 put it at p +
        // 140, then p + 540.
        float s = p + quarter * (1.0f - (nq - static_cast<float>(T)));
        int32_t k = 1;
        // Starting at the larger of E and T keeps letters already erased from being flown in again
        // once erasing passes typing.
        for (int32_t j = E > T ? E : T; j < n; ++j, ++k) {
            const float dist = s - p;
            const float dx = flightOffsetX(t, true, j, s, dist, static_cast<float>(k), W, quarter,
                                           stage.effectStrength);
            const float dy = flightOffsetY(t, true, j, dist, stage.effectSpeed);
            // Unlike the outgoing flight, the incoming angle is also multiplied by the frame
            // width.
            const float angle = static_cast<float>(static_cast<double>(W) * dist *
                                                   stage.rotationSpeed * kFlightRadians);
            const int32_t advance = advanceOf(stage, line.index, j);
            drawLetter(stage, line.index, j, advance + 1, line.height, p + dx, y + dy, 0, angle,
                       flightScale(dist, stage.perspectiveScale));
            s += static_cast<float>(W / 2);
        }
    }
}

// Moves each endpoint outside the frame back along its ray from the centre onto the border. It
// tries the vertical edge first and falls back to the horizontal edge when that crossing lies
// outside 0..H. Example: W = 800, H = 600, centre (400, 300), point (1200, 300) gives t = 0.5, so
// the point becomes (800, 300).
Segment clipSegmentToFrame(Segment segment, float cx, float cy, int32_t W, int32_t H) {
    auto clip = [&](SweepPoint& p) {
        const double x = p.x, y = p.y;
        if (x >= 0 && x <= W && y >= 0 && y <= H) return;
        if (x < 0 || x > W) {
            const double edge = x < 0 ? 0.0 : static_cast<double>(W);
            const double t = (edge - cx) / (x - cx);
            const double ye = cy + t * (y - cy);
            if (ye >= 0 && ye <= H) {
                p = {static_cast<float>(edge), static_cast<float>(ye)};
                return;
            }
        }
        const double edge = y < 0 ? 0.0 : static_cast<double>(H);
        if (y == cy) {  // level with the centre: only the vertical edges can hold it
            p = {static_cast<float>(x < 0 ? 0.0 : static_cast<double>(W)), p.y};
            return;
        }
        const double t = (edge - cy) / (y - cy);
        p = {static_cast<float>(cx + t * (x - cx)), static_cast<float>(edge)};
    };
    clip(segment.a);
    clip(segment.b);
    return segment;
}

// c is the cross product of a→b with a→p. On or behind the line (c ≤ 0), d is that non-positive
// value and xc, yc keep their defaults. Otherwise d is the perpendicular distance, and (xc, yc) is
// the point of the line at p's height, or at p's x for a horizontal line.
SweepDistance sweepDistance(SweepPoint p, SweepPoint a, SweepPoint b) {
    SweepDistance out;
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float c = (p.x - a.x) * ey - (p.y - a.y) * ex;
    if (c <= 0.0f) {
        out.d = c;
        return out;
    }
    const float root = std::sqrt(ex * ex + ey * ey);
    out.d = root == 0.0f ? 0.0f : std::fabs(ey * (p.x - a.x) - ex * (p.y - a.y)) / root;
    if (std::fabs(ex) < 0.0001f) {
        out.yc = p.y;
        out.xc = a.x;
    } else if (std::fabs(ey) < 0.0001f) {
        out.xc = p.x;
        out.yc = a.y;
    } else {
        out.yc = p.y;
        out.xc = (p.y - a.y) * ex / ey + a.x;
    }
    return out;
}

// Builds a chord 2W long through the frame centre at the given angle and clips it to the frame. S
// then moves from chord.a at q = 0 to chord.b at q = 1, and the sweep line crosses S at right
// angles with half-length W. Example: direction 0, W = 800, H = 600 clips to (800, 300)..(0, 300),
// length 800, and q = 0.25 puts S at (600, 300).
Sweep sweepAt(float directionDegrees, float q, int32_t W, int32_t H) {
    Sweep sweep;
    sweep.theta = directionDegrees * kRadiansPerDegree;
    const float cx = static_cast<float>(W / 2), cy = static_cast<float>(H / 2);
    const double c = std::cos(sweep.theta), s = std::sin(sweep.theta);
    Segment chord{{static_cast<float>(cx + W * c), static_cast<float>(cy + W * s)},
                  {static_cast<float>(cx - W * c), static_cast<float>(cy - W * s)}};
    chord = clipSegmentToFrame(chord, cx, cy, W, H);
    const float lx = chord.b.x - chord.a.x, ly = chord.b.y - chord.a.y;
    sweep.length = std::sqrt(lx * lx + ly * ly);
    const SweepPoint S{chord.b.x * q + chord.a.x * (1.0f - q),
                       chord.b.y * q + chord.a.y * (1.0f - q)};
    const double across = sweep.theta + kPi / 2;
    const float ax = static_cast<float>(W * std::cos(across)),
                ay = static_cast<float>(W * std::sin(across));
    sweep.a = {S.x + ax, S.y + ay};
    sweep.b = {S.x - ax, S.y - ay};
    return sweep;
}

// The angle is wrapped by integer truncation, so a negative angle stays negative. A value within
// 10 degrees of an axis is pushed 25 degrees on: 95 becomes 120. Only the first axis that matches
// counts.
float nextDirectionForLine(float direction, int32_t line) {
    const float a = static_cast<float>(direction + line * 333.13333 + 3333.0);
    float turned = a - static_cast<float>(360 * (truncate(a) / 360));
    for (const float axis : {0.0f, 90.0f, 180.0f, 270.0f, 360.0f}) {
        if (std::fabs(turned - axis) < 10.0f) {
            turned += 25.0f;
            break;
        }
    }
    return turned;
}

namespace {

// The tilt of a letter riding the sweep line: the direction folded into
// [-45, 45] degrees about the nearest axis.
float sweepTilt(float direction) {
    // Example: direction 100 gives d = 10, m = 0 and a tilt of -10. Direction 200 gives d = 110, m
    // = 1, folds to 20 and keeps its sign.
    const float d = direction - 90.0f;
    const float t1 = d - static_cast<float>(360 * (truncate(d) / 360));
    const int32_t m = truncate(t1) / 90;
    float tau = t1 - static_cast<float>(90 * m);
    if (tau > 45.0f) tau = 90.0f - tau;
    if (tau < -45.0f) tau = -90.0f - tau;
    if (!(m == 1 || m == -1 || m == 3 || m == -3)) tau = -tau;
    return tau;
}

}  // namespace

// Mode 12 gives each line its own sweep direction; other modes share one sweep. At q = 0 no letter
// is drawn, yet y still advances line by line.
void assembleDirect(const LetterStage& stage, int32_t mode, float q, const LetterLine* lines,
                    int32_t count, float y, float yl) {
    float direction = glyph::glyphSettings().directionAngle;
    Sweep sweep;
    if (mode != 12) sweep = sweepAt(direction, q, stage.W, stage.H);
    for (int32_t k = 0; k < count; ++k) {
        const LetterLine& line = lines[k];
        // Stops at the first line whose bottom would pass yl. Written negated, the test also stops
        // on a NaN y.
        if (!(y <= yl - static_cast<float>(line.height))) break;
        if (mode == 12) {
            direction = nextDirectionForLine(direction, line.index);
            sweep = sweepAt(direction, q, stage.W, stage.H);
        }
        if (q > 0.0f) {
            const float tilt = sweepTilt(direction);
            float p = line.x0;
            for (int32_t j = 0; j < line.length; ++j) {
                const int32_t advance = advanceOf(stage, line.index, j);
                const SweepDistance sd = sweepDistance({p, y}, sweep.a, sweep.b);
                // Letters on or behind the sweep line are already assembled and are drawn plainly
                // in place.
                if (sd.d <= 0.0f) {
                    drawLetter(stage, line.index, j, advance + 2, line.height, p, y, 0, 0.0f, 1.0f);
                } else {
                    // rho is the letter's distance past the sweep as a share of the clipped chord.
                    // A zero-length chord gives 0.
                    const float rho = sweep.length > 0.0f ? sd.d / sweep.length : 0.0f;
                    if (mode == 10) {
                        // Adding ten times the line index gives each line its own scatter pattern.
                        const double kappa = static_cast<double>(j) + 10.0 * line.index + 1.0;
                        const float x = static_cast<float>(p + std::cos(kappa) * stage.W * rho *
                                                                   stage.effectStrength);
                        const float ly = static_cast<float>(y - std::sin(kappa) * stage.H * rho *
                                                                    stage.effectSpeed);
                        const float angle =
                            static_cast<float>((j + 2.0) * rho * stage.rotationSpeed);
                        const float scale =
                            limited(rho * stage.perspectiveScale + 1.0f, 0.01f, 25.0f);
                        drawLetter(stage, line.index, j, advance + 2, line.height, x, ly, 0, angle,
                                   scale);
                    } else {
                        // The letter rides a circle about its point on the sweep line. The radius
                        // shrinks to 0 as rho approaches 1, and phi turns with rho. The offset is
                        // rotated by theta + pi into frame coordinates.
                        const float phi = static_cast<float>(rho * stage.rotationSpeed * kPi);
                        const float R = static_cast<float>((1.0f - rho) * stage.W *
                                                           std::fabs(stage.effectStrength) *
                                                           0.13333333333333333);
                        const float sx = R * std::sin(phi);
                        const float sy = (R * std::cos(phi) - R) * 0.5f;
                        float c = 0.0f;
                        if (R != 0.0f) {
                            // This works out to (1 - cos phi) / 2, between 0 and 1, so the scale
                            // peaks at 1 + perspectiveScale / 3 when phi is pi.
                            c = 1.0f - (sy + R) / R;
                            if (c < 0.0f) c = 0.0f;
                        }
                        const double turned = sweep.theta + kPi;
                        const float X = static_cast<float>(sd.xc + std::cos(turned) * sx -
                                                           std::sin(turned) * sy);
                        const float Y = static_cast<float>(sd.yc + std::sin(turned) * sx +
                                                           std::cos(turned) * sy);
                        // The tilt eases in over the first 0.04 of rho: at 0.04 it reaches the
                        // full tilt, since 0.04 * 25 = 1.
                        const float tau = rho <= 0.04f ? rho * tilt * 25.0f : tilt;
                        const float scale = static_cast<float>(1.0 + c * stage.perspectiveScale *
                                                                         0.3333333333333333);
                        drawLetterPerspective(stage, line.index, j, advance + 2, line.height, X, Y,
                                              tau, scale, std::cos(phi));
                    }
                }
                p += static_cast<float>(advance);
            }
        }
        // Every line advances y by its height times the leading, whether or not its letters were
        // drawn.
        y = static_cast<float>(y + line.height * stage.leading);
    }
}

}  // namespace typing

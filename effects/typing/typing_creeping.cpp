// "Creeping Line" choices 1 to 10: the lines run one after another in a
// single row from right to left, their bottoms on one level, the row centred
// vertically. With choices 2 to 10 a centred line is a headline: a slot of
// its own at least a frame wide, in which it enters, holds in the middle and
// leaves with the treatments the choice names.
#include "effects/typing/typing_creeping.h"

#include <initializer_list>

#include "glyph/font_setup.h"
#include "glyph/line_renderer.h"

namespace {

constexpr int32_t kCentred = 1;
// Lines further than this past the left edge are drawn from here with a
// skip, so the line renderer does not place letters nobody sees.
constexpr float kLeftMargin = -40.0f;

bool isHeadlineChoice(int32_t v) { return v >= 2 && v <= 10; }
bool isOneOf(int32_t v, std::initializer_list<int32_t> set) {
    for (int32_t s : set)
        if (v == s) return true;
    return false;
}

struct Row {
    const TypingFrame& f;
    const TypingScene& scene;
    CreepingCanvas& canvas;
    float s = 0.0f;  // "Space Size" in pixels
    float d = 0.0f;  // "Delay" in pixels
    int32_t hT = 0;
    int32_t y = 0;
    float pos = 0.0f;
    int32_t invertHeadline = 0;

    const glyph::LineEntry& entry(int32_t i) const { return scene.lineTable[i]; }
    bool centred(int32_t i) const { return entry(i).justification == kCentred; }
    // The part of the row that line i takes.
    float share(int32_t i) const {
        const glyph::LineEntry& e = entry(i);
        if (isHeadlineChoice(f.runningEffect) && e.justification == kCentred) {
            const int32_t widest = e.width > f.imageWidth ? e.width : f.imageWidth;
            return static_cast<float>(widest) + 2.0f * s + d;
        }
        return static_cast<float>(e.width);
    }
    float lineTop(int32_t i) const { return static_cast<float>(y + hT - entry(i).height); }

    float headline(int32_t c, float shareStart);
    void typeHeadline(int32_t c, float x, float q, float speed, float strength);
    void run(int32_t c, float x);
};

void fillTable(const TypingFrame& f, const TypingScene& scene) {
    const LibraryFunctions& lib = *scene.library;
    const HideRichDocument doc = scene.document;
    auto query = [doc](LineQueryFn q, int32_t line) { return q ? q(doc, line) : 0; };
    for (int32_t i = 0; i < f.lineCount; ++i) {
        glyph::LineEntry& e = scene.lineTable[i];
        e.width = query(lib.GetWidthLineHideRich, i);
        e.height = query(lib.GetHeightLineHideRich, i);
        e.top = query(lib.GetTopLineHideRich, i);
        e.justification = lib.GetJustifyLineHideRich ? lib.GetJustifyLineHideRich(doc, i) : -1;
        e.left = query(lib.GetLeftLineHideRich, i);
    }
}

// A headline in its slot: e is how far the row has moved into the slot. It
// creeps, fades or types in until M1, holds in the middle until M2 and
// creeps, fades or erases out; the row goes on at the slot's right end.
float Row::headline(int32_t c, float shareStart) {
    const int32_t W = f.imageWidth;
    const int32_t v = f.runningEffect;
    const int32_t w = entry(c).width;
    const float m = static_cast<float>(w > W ? w : W);
    const float e = pos - shareStart;
    const float M1 = m / 2.0f + s + d / 2.0f;
    const float M2 = m / 2.0f + s + d;
    const float D2 = m / 2.0f + s;

    float o = 1.0f;
    float x = 0.0f;
    bool letters = false;
    float q = 0.0f;
    float speed = f.effectSpeed, strength = f.effectStrength;
    if (e <= M1) {
        if (isOneOf(v, {4, 5, 10})) {
            o = creeping::limited(static_cast<float>(e * f.effectSpeed / M1), 0.0f, 1.0f);
        } else if (isOneOf(v, {6, 8, 9})) {
            letters = true;
            q = e / M1;
        } else if (isOneOf(v, {2, 3, 7})) {
            x = static_cast<float>(W) * (1.0f - e / M1);
        }
    } else if (e < M2) {
        // Holding: the whole line in the middle.
    } else {
        const float g = e - M2;
        if (isOneOf(v, {3, 5, 9})) {
            o = creeping::limited(static_cast<float>(1.0f - 2.0f * g * f.effectSpeed / D2), 0.0f,
                                  1.0f);
        } else if (isOneOf(v, {7, 8, 10})) {
            // Erasing is typing backwards: the letters leave from the end
            // and fly off to the other side.
            letters = true;
            q = 1.0f - 2.0f * g / D2;
            speed = -speed;
            strength = -strength;
        } else if (isOneOf(v, {2, 4, 6})) {
            x = -static_cast<float>(W) * g / D2;
        }
    }
    if (w <= W) x += static_cast<float>((W - w) / 2);

    if (letters) {
        typeHeadline(c, x, q, speed, strength);
    } else {
        float skip = 0.0f;
        if (x < kLeftMargin) {
            skip = -(x + 40.0f);
            x = kLeftMargin;
        }
        if (m - skip + 1.0f > 0.0f) canvas.line(c, lineTop(c), x, skip, invertHeadline, o);
    }
    return share(c) - e;
}

// The headline typed up to the fraction q: the typed letters in place, the
// cursor letter inverted with "Cursor", the rest flying in from the right.
void Row::typeHeadline(int32_t c, float x, float q, float speed, float strength) {
    const int32_t W = f.imageWidth;
    const int32_t t = f.typingEffect;
    const LibraryFunctions& lib = *scene.library;
    const int32_t n = lib.GetLengthLineHideRich ? lib.GetLengthLineHideRich(scene.document, c) : 0;
    const int32_t h = entry(c).height;
    const float top = lineTop(c);
    float p = x;
    if (t >= 3) p = static_cast<float>(typing::truncate(p));
    const int32_t T = typing::truncate(static_cast<float>(n) * q);

    for (int32_t j = 0; j < T && j < n; ++j) {
        const int32_t a = canvas.advance(c, j);
        canvas.letter(c, j, a + 2, h, p, top, t == 2 && j == T - 1 ? 1 : 0, 0.0f, 1.0f);
        p += static_cast<float>(a);
    }
    if (t < 3 || !(q >= 0.0f)) return;

    const float Q = static_cast<float>(W >> 2);
    float fl = p + Q * (1.0f - (static_cast<float>(n) * q - static_cast<float>(T)));
    int32_t k = 1;
    for (int32_t j = T < 0 ? 0 : T; j < n; ++j, ++k) {
        const int32_t a = canvas.advance(c, j);
        const float dist = fl - p;
        const float dx =
            typing::flightOffsetX(t, true, j, fl, dist, static_cast<float>(k), W, Q, strength);
        const float dy = typing::flightOffsetY(t, true, j, dist, speed);
        const float angle = static_cast<float>(f.rotationSpeed * dist * 0.01745328888888889);
        canvas.letter(c, j, a + 2, h, p + dx, top + dy, 0, angle,
                      typing::flightScale(dist, f.perspectiveScale));
        fl += static_cast<float>(W >> 1);
    }
}

// The row from line c at x, until it passes the right edge or meets a
// headline that is not the current line.
void Row::run(int32_t c, float x) {
    const int32_t W = f.imageWidth;
    const bool headlines = isHeadlineChoice(f.runningEffect);
    for (int32_t i = c; i < f.lineCount && x < static_cast<float>(W); ++i) {
        const glyph::LineEntry& e = entry(i);
        const bool isCentred = e.justification == kCentred;
        if (d > 0.0f && headlines && isCentred) break;
        const int32_t invertLine = invertHeadline && isCentred ? 1 : 0;
        if (!isCentred) invertHeadline = 0;
        float drawX = x;
        float skip = 0.0f;
        if (d == 0.0f && headlines && isCentred) {
            // Without a delay a headline only gets its wide slot, centred in it.
            const float b = static_cast<float>(e.width > W ? e.width : W) + 2.0f * s;
            drawX = x + (b - static_cast<float>(e.width)) / 2.0f;
            x += b;
        } else {
            if (x < kLeftMargin) {
                skip = -(x + 40.0f);
                drawX = kLeftMargin;
            }
            const float rest = static_cast<float>(e.width) - skip;
            const float widest = static_cast<float>(W + 65);
            x = drawX + (rest < widest ? rest : widest);
        }
        canvas.line(i, lineTop(i), drawX, skip, invertLine, 1.0f);
    }
}

}  // namespace

namespace creeping {

float travelled(const TypingFrame& f, float length) {
    if (f.scrollControl == 1) return f.phase * length;
    if (length == 0.0f) length = 1.0f;
    return limited(f.scrollSum, 0.0f, length);
}

int32_t rowTop(int32_t imageHeight, int32_t tallest) {
    const int32_t y = (imageHeight - tallest) >> 1;
    return y < 0 ? 0 : y;
}

float limited(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

}  // namespace creeping

GlyphCanvas::GlyphCanvas(const TypingFrame& frame, const TypingScene& scene)
    : frame_(frame), scene_(scene), stage_(typing::letterStage(frame, scene)) {}

void GlyphCanvas::line(int32_t lineIndex, float y, float x, float skip, int32_t invertLine,
                       float opacity) {
    glyph::drawLine(stage_.image(), {.layoutWindow = scene_.layoutWindow,
                                     .lineIndex = lineIndex,
                                     .y = y,
                                     .x = x,
                                     .skip = skip,
                                     .invertAfterTab = frame_.invertParagraph,
                                     .invertLine = invertLine,
                                     .randomInvertMode = frame_.randomInvertMode,
                                     .density = frame_.density,
                                     .opacity = opacity,
                                     .slope = frame_.printSize});
}

void GlyphCanvas::letter(int32_t lineIndex, int32_t charIndex, int32_t cellWidth,
                         int32_t lineHeight, float x, float y, int32_t inverted, float angle,
                         float scale) {
    typing::drawLetter(stage_, lineIndex, charIndex, cellWidth, lineHeight, x, y, inverted, angle,
                       scale);
}

int32_t GlyphCanvas::advance(int32_t lineIndex, int32_t charIndex) {
    return glyph::measureCharAdvance(scene_.layoutWindow, lineIndex, charIndex);
}

void RunCreepingRow(const TypingFrame& f, const TypingScene& scene, CreepingCanvas& canvas) {
    const int32_t W = f.imageWidth;
    const int32_t n = f.lineCount;
    const int32_t v = f.runningEffect;
    if (n <= 0 || !scene.lineTable || !scene.library) return;
    fillTable(f, scene);

    Row row{f, scene, canvas};
    row.s = f.spacePx;
    row.d = f.delayPx;
    row.invertHeadline = f.invertHeadline;
    float L = static_cast<float>(W);
    for (int32_t i = 0; i < n; ++i) {
        L += row.share(i);
        if (scene.lineTable[i].height > row.hT) row.hT = scene.lineTable[i].height;
    }
    row.y = creeping::rowTop(f.imageHeight, row.hT);
    row.pos = creeping::travelled(f, L);

    // The current line: the one whose share holds the travelled distance.
    // Choice 1 starts off the right edge, the headline choices with the
    // first share at the left edge.
    int32_t c = 0;
    float x;
    float shareStart = 0.0f;
    if (v == 1 && row.pos <= static_cast<float>(W)) {
        x = static_cast<float>(W) - row.pos;
    } else {
        float a = v == 1 ? static_cast<float>(W) : 0.0f;
        while (c < n && a <= row.pos) {
            a += row.share(c);
            ++c;
        }
        if (c > 0) --c;
        shareStart = a - row.share(c);
        x = shareStart - row.pos;
    }

    if (isHeadlineChoice(v) && row.d > 0.0f && row.centred(c)) {
        x = row.headline(c, shareStart);
        ++c;
    }
    row.run(c, x);
}

void DrawCreepingLine(const TypingFrame& frame, const TypingScene& scene) {
    GlyphCanvas canvas(frame, scene);
    if (frame.runningEffect >= 1 && frame.runningEffect <= 10)
        RunCreepingRow(frame, scene, canvas);
    else if (frame.runningEffect >= 11 && frame.runningEffect <= 26)
        RunOneLineAtATime(frame, scene, canvas);
}

// "Creeping Line" choices 11 to 26: one line at a time, vertically centred.
// Each line enters (creeping, fading in, typed or assembled), stands still
// for the delay and leaves (creeping, fading out, erased or disassembled);
// then the next line comes. A line's time is its width plus the delay.
#include <initializer_list>

#include "effects/typing/typing_creeping.h"

namespace {

constexpr int32_t kCentred = 1;
constexpr float kLeftMargin = -40.0f;

enum class Mode { WholeLine, Typing, Assembling };

bool isOneOf(int32_t v, std::initializer_list<int32_t> set) {
    for (int32_t s : set)
        if (v == s) return true;
    return false;
}

struct OneLine {
    const TypingFrame& f;
    const TypingScene& scene;
    CreepingCanvas& canvas;
    int32_t c = 0;     // the current line
    int32_t n = 0;     // its letters
    int32_t h = 0;     // its height
    float top = 0.0f;  // its top: bottoms of all lines on one level
    float x = 0.0f;

    void assemble(float q);
    void typeAndErase(float q, float r);
};

// Letters fly in from their places scattered by the effect's strength and
// speed, turning and scaled, and settle as q reaches 1.
void OneLine::assemble(float q) {
    const typing::LetterStage stage = typing::letterStage(f, scene);
    const float u = 1.0f - q;
    const float scale =
        creeping::limited(static_cast<float>(1.0 + 2.0 * u * f.perspectiveScale), 0.1f, 25.0f);
    float p = x;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t a = canvas.advance(c, j);
        const typing::Scatter s = typing::assembleScatter(stage, j, u);
        canvas.letter(c, j, a + 2, h, p + s.dx, top - s.dy, 0, s.angle, scale);
        p += static_cast<float>(a);
    }
}

// The line typed up to the fraction q and erased from the front up to the
// fraction r: erased letters fly off, typed ones stand, the cursor letter
// is inverted with "Cursor", untyped ones fly in.
void OneLine::typeAndErase(float q, float r) {
    const int32_t W = f.imageWidth;
    const int32_t t = f.typingEffect;
    // Past the end of its time the fraction exceeds 1; letters beyond the
    // line's own belong to the lines after it and are never this line's.
    int32_t E = typing::truncate(static_cast<float>(n) * r);
    if (E > n) E = n;
    const int32_t T = typing::truncate(static_cast<float>(n) * q);
    const float Q = static_cast<float>(W >> 2);
    const float half = static_cast<float>(W >> 1);
    const float strength = f.effectStrength, speed = f.effectSpeed;
    float p = x;

    for (int32_t j = 0; j < E; ++j) {
        const int32_t a = canvas.advance(c, j);
        p += static_cast<float>(a == 0 ? 10 : a);
    }

    if (t >= 3 && E > 0) {
        float fl = p + Q * (1.0f - (static_cast<float>(n) * r - static_cast<float>(E)));
        for (int32_t j = 0; j < E; ++j) {
            const int32_t a = canvas.advance(c, j);
            const float dist = fl - p;
            const float dx = typing::flightOffsetX(t, false, j, fl, dist,
                                                   static_cast<float>(1 - E + j), W, Q, strength);
            const float dy = typing::flightOffsetY(t, false, j, dist, speed);
            const float angle = static_cast<float>(f.rotationSpeed * dist * 0.01745328888888889);
            canvas.letter(c, j, a + 2, h, p + dx, top - dy, 0, angle,
                          typing::flightScale(dist, f.perspectiveScale));
            fl -= half;
        }
    }

    for (int32_t j = E; j < T; ++j) {
        const int32_t a = canvas.advance(c, j);
        canvas.letter(c, j, a + 2, h, p, top, t == 2 && j == T - 1 ? 1 : 0, 0.0f, 1.0f);
        p += static_cast<float>(a);
    }

    if (t >= 3) {
        float fl = p + Q * (1.0f - (static_cast<float>(n) * q - static_cast<float>(T)));
        int32_t k = 1;
        for (int32_t j = E > T ? E : T; j < n; ++j, ++k) {
            const int32_t a = canvas.advance(c, j);
            const float dist = fl - p;
            float dx =
                typing::flightOffsetX(t, true, j, fl, dist, static_cast<float>(k), W, Q, strength);
            // "Fly Chaos 1" places the incoming letters on whole pixels.
            if (t == typing::kFlyChaos1) dx = static_cast<float>(typing::truncate(dx));
            const float dy = typing::flightOffsetY(t, true, j, dist, speed);
            const float angle = static_cast<float>(f.rotationSpeed * dist * 0.01745328888888889);
            canvas.letter(c, j, a + 2, h, p + dx, top + dy, 0, angle,
                          typing::flightScale(dist, f.perspectiveScale));
            fl += half;
        }
    }
}

}  // namespace

void RunOneLineAtATime(const TypingFrame& f, const TypingScene& scene, CreepingCanvas& canvas) {
    const int32_t W = f.imageWidth;
    const int32_t count = f.lineCount;
    const int32_t v = f.runningEffect;
    const float d = f.delayPx;
    if (count <= 0 || !scene.lineTable || !scene.library) return;
    const LibraryFunctions& lib = *scene.library;
    const HideRichDocument doc = scene.document;

    // Each line's time, its width plus the delay, in the width slot.
    float L = static_cast<float>(W);
    int32_t hT = 0;
    for (int32_t i = 0; i < count; ++i) {
        glyph::LineEntry& e = scene.lineTable[i];
        e.justification = lib.GetJustifyLineHideRich ? lib.GetJustifyLineHideRich(doc, i) : -1;
        e.height = lib.GetHeightLineHideRich ? lib.GetHeightLineHideRich(doc, i) : 0;
        const int32_t w = lib.GetWidthLineHideRich ? lib.GetWidthLineHideRich(doc, i) : 0;
        e.width = typing::truncate(static_cast<float>(w) + d);
        const float own = static_cast<float>(e.width);
        if (e.justification == kCentred)
            L += own > static_cast<float>(W) + d ? own : static_cast<float>(W) + d;
        else
            L += own;
        if (e.height > hT) hT = e.height;
    }
    const int32_t y = creeping::rowTop(f.imageHeight, hT);
    const float pos = creeping::travelled(f, L);

    OneLine line{f, scene, canvas};
    float a = 0.0f;
    int32_t c = 0;
    for (int32_t i = 0; i < count && a <= pos; ++i) {
        a += static_cast<float>(scene.lineTable[i].width);
        c = i;
    }
    int32_t s = scene.lineTable[c].width;
    const float start = a - static_cast<float>(s);
    const float e = pos - start;
    if (s == 0) s = 1;
    const float wd = static_cast<float>(s) - d;
    const bool centred = scene.lineTable[c].justification == kCentred;

    // A line as long as the delay alone (an empty line) has no time to
    // enter or leave: it counts as standing.
    auto part = [wd](float length) { return wd != 0.0f ? 2.0f * length / wd : 0.0f; };

    float x = 0.0f, o = 1.0f, q = 1.0f, r = 0.0f;
    Mode mode = Mode::WholeLine;
    if (e <= wd / 2.0f) {
        if (isOneOf(v, {11, 12, 17, 22})) {
            x = wd != 0.0f ? static_cast<float>(W) - 2.0f * static_cast<float>(W) * e / wd
                           : static_cast<float>(W);
        } else if (isOneOf(v, {13, 14, 19, 24})) {
            o = wd != 0.0f ? creeping::limited(2.0f * e * f.effectSpeed / wd, 0.0f, 1.0f) : 1.0f;
        } else if (isOneOf(v, {15, 16, 18, 25})) {
            mode = Mode::Typing;
            q = wd != 0.0f ? 2.0f * e / wd : e;
            r = 0.0f;
        } else if (isOneOf(v, {20, 21, 23, 26})) {
            mode = Mode::Assembling;
            q = wd != 0.0f ? 2.0f * e / wd : e;
        }
    } else if (e < (static_cast<float>(s) + d) / 2.0f) {
        // Holding: the whole line still.
    } else {
        const float g = e - (static_cast<float>(s) + d) / 2.0f;
        if (isOneOf(v, {12, 14, 18, 23})) {
            o = wd != 0.0f ? creeping::limited(1.0f - 2.0f * g * f.effectSpeed / wd, 0.0f, 1.0f)
                           : 1.0f;
        } else if (isOneOf(v, {15, 17, 19, 26})) {
            mode = Mode::Typing;
            q = 1.0f;
            r = part(g);
        } else if (isOneOf(v, {20, 22, 24, 25})) {
            mode = Mode::Assembling;
            q = 1.0f - part(g);
        } else if (isOneOf(v, {11, 13, 16, 21})) {
            x = -static_cast<float>(W) * part(g);
        }
    }
    if (centred && static_cast<float>(s) <= static_cast<float>(W) + d)
        x += (static_cast<float>(W) - static_cast<float>(s) + d) / 2.0f;

    line.c = c;
    line.h = scene.lineTable[c].height;
    line.top = static_cast<float>(y + hT - line.h);
    line.n = lib.GetLengthLineHideRich ? lib.GetLengthLineHideRich(doc, c) : 0;
    switch (mode) {
        case Mode::WholeLine: {
            float skip = 0.0f;
            if (x < kLeftMargin) {
                skip = static_cast<float>(typing::truncate(-(x + 40.0f)));
                x = kLeftMargin;
            }
            if (static_cast<float>(s) - d - skip + 1.0f <= 0.0f) return;
            canvas.line(c, line.top, x, skip, f.invertHeadline && centred ? 1 : 0, o);
            break;
        }
        case Mode::Assembling:
            line.x = centred ? (static_cast<float>(W) - static_cast<float>(s) + d) / 2.0f : 0.0f;
            line.assemble(q);
            break;
        case Mode::Typing:
            line.x = x;
            line.typeAndErase(q, r);
            break;
    }
}

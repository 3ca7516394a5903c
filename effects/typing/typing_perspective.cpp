// "Perspective Scrolling": the lines of the text one after another along
// the way from "Second Point" to "First Point", each drawn whole and
// centred on its point of the way, scaled by a perspective law that makes
// it grow as it comes, and faded in the far part of the way. At most
// "Numbers of Lines" + 1 lines are on the way at once; the line that has
// arrived fades out at the first point.
#include <algorithm>
#include <cmath>

#include "effects/typing/typing.h"
#include "effects/typing/typing_letters.h"
#include "effects/typing/typing_pages.h"
#include "glyph/line_renderer.h"

namespace typing {

namespace {

float limited(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

PerspectivePlan perspectivePlan(const TypingFrame& fr, const glyph::LineEntry* table, float T) {
    PerspectivePlan plan;
    const int32_t n = fr.lineCount, N = fr.perspectiveLines;
    const int32_t W = fr.imageWidth, H = fr.imageHeight;

    float phase = fr.phase;
    if (fr.scrollControl != 1) {
        float L = static_cast<float>(H) + T;
        if (L == 0.0f) L = 1.0f;
        phase = limited(fr.scrollSum, 0.0f, L) / L;
    }

    // The front of the way in line units: negative while the first line has
    // not yet got near the first point.
    const float F = static_cast<float>(n + N + 1) * phase - static_cast<float>(N);
    int32_t lo = 0, hi = 0;
    float f = 0.0f;
    if (F >= 0.0f) {
        const int32_t k = truncate(F);
        lo = k > 0 ? k : 0;
        hi = static_cast<int64_t>(lo) + N < n - 1 ? lo + N : n - 1;
        f = F - static_cast<float>(k);
    } else {
        lo = 0;
        hi = truncate(std::min(static_cast<float>(N) + F, static_cast<float>(n - 1)));
        f = F - static_cast<float>(truncate(F)) + 1.0f;
    }
    if (f > 1.0f) f = 1.0f;
    int32_t count = hi - lo + 1;
    if (F < 0.0f) count = truncate(static_cast<float>(count) - F);
    plan.count = count;

    const float p1x = static_cast<float>(fr.firstPointX), p1y = static_cast<float>(fr.firstPointY);
    const int32_t dyi = fr.secondPointY - fr.firstPointY, dxi = fr.secondPointX - fr.firstPointX;
    const float dy = static_cast<float>(dyi), dx = static_cast<float>(dxi);
    const float Hf = static_cast<float>(H);
    const float z = fr.transparencyZone;

    if (N > 0 && phase < 1.0f && lo <= hi) {
        int32_t c = count;
        for (int32_t idx = hi; idx >= lo; --idx, --c) {
            const int32_t r = idx - lo;
            float d = static_cast<float>(c) - f;
            if (F < 0.0f) d += 1.0f;
            const float t =
                1.0f - d / static_cast<float>(N + 1);  // 0 at the second point, 1 at the first
            const float u = 1.0f - t;
            const float D = std::sqrt(Hf * Hf + dy * dy);
            float s = 1.0f;
            if (!(u * Hf <= 1.0f)) s = 1.0f / ((fr.perspective / Hf) * (u * D * Hf / D) + 1.0f);
            float y;
            if (fr.parabola) {
                s = s * s * s * s;
                y = (1.0f - t * t) * dy + p1y;
            } else {
                y = (dy * u - dy) * s + dy + p1y;
            }
            PerspectiveLine line;
            line.line = idx;
            line.y = y;
            line.charScale = s * fr.addScale;
            line.x =
                (static_cast<float>(W) - static_cast<float>(table[idx].width) * line.charScale) *
                    0.5f +
                std::fabs(u) * dx + p1x;
            float v;
            if (dyi != 0)
                v = std::fabs(y - p1y) / dy;
            else if (lo != hi)
                v = static_cast<float>(r) / static_cast<float>(hi - lo);
            else
                v = phase == 0.0f ? 0.0f : f;
            line.opacity = 1.0f;
            if (v > 1.0f - z && z > 0.0f)
                line.opacity = limited(1.0f - (v - (1.0f - z)) / z, 0.0f, 1.0f);
            plan.lines.push_back(line);
        }
    }

    // The line that has arrived fades out at the first point.
    if (F >= 0.0f && lo >= 1 && lo <= n) {
        PerspectiveLine line;
        line.line = lo - 1;
        line.leaving = true;
        line.y = p1y;
        line.charScale = fr.addScale;
        line.x =
            (static_cast<float>(W) - static_cast<float>(table[lo - 1].width) * line.charScale) *
                0.5f +
            p1x;
        float o = 1.0f - 2.0f * f;
        if (o < 0.2f) o = 0.0f;
        if (o > 1.0f) o = 1.0f;
        line.opacity = o;
        plan.lines.push_back(line);
    }
    return plan;
}

}  // namespace typing

void DrawPerspectiveScrolling(const TypingFrame& fr, const TypingScene& scene) {
    const LibraryFunctions& lib = *scene.library;
    const HideRichDocument doc = scene.document;
    const int32_t n = fr.lineCount, N = fr.perspectiveLines;
    auto query = [doc](LineQueryFn q, int32_t line) { return q ? q(doc, line) : 0; };

    float T = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        glyph::LineEntry& e = scene.lineTable[i];
        e.width = query(lib.GetWidthLineHideRich, i);
        e.height = query(lib.GetHeightLineHideRich, i);
        e.left = query(lib.GetLeftLineHideRich, i);
        e.justification = lib.GetJustifyLineHideRich ? lib.GetJustifyLineHideRich(doc, i) : -1;
        T += static_cast<float>(e.height);
    }

    const typing::PerspectivePlan plan = typing::perspectivePlan(fr, scene.lineTable, T);
    const glyph::OutputImage image{fr.pixels, fr.imageWidth, fr.imageHeight, fr.pixelsPerRow};
    const int32_t scaleWithoutMove = glyph::glyphSettings().jitter.scaleWithoutMove;
    PF_InData* in = scene.in_data;
    int32_t drawn = 0;
    for (const typing::PerspectiveLine& line : plan.lines) {
        // The answer is not looked at: an abort request does not stop the frame.
        if (!line.leaving && in && in->inter.progress)
            (void)in->inter.progress(in->effect_ref, N, N - plan.count + drawn);
        // "Scale without move" for the call: the letters grow from the
        // line's unscaled baseline, so the line keeps the y of its way.
        if (scene.frameScope) {
            scene.frameScope->setScaleWithoutMove(1);
            scene.frameScope->setCharScale(line.charScale);
        }
        glyph::drawLine(image, {.layoutWindow = scene.layoutWindow,
                                .lineIndex = line.line,
                                .y = line.y,
                                .x = line.x,
                                .skip = 0.0f,
                                .invertAfterTab = 0,
                                .invertLine = 0,
                                .randomInvertMode = 0,
                                .density = 0.0,
                                .opacity = line.opacity,
                                .slope = 1.0f});
        if (scene.frameScope) {
            scene.frameScope->setScaleWithoutMove(scaleWithoutMove);
            scene.frameScope->setCharScale(1.0f);
        }
        ++drawn;
    }
}

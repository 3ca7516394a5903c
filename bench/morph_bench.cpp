// The morphing effect's costs: the outline morph of one glyph pair, and
// whole 1920 x 1080 frames of about 300 characters half-way through
// "Morphing All" and "Scrolling", through the host core, the plug-in and
// the library (both documents are laid out anew on every frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "glyph/outline.h"
#include "glyph/outline_morph.h"
#include "host/core/handles.h"
#include "host/core/session.h"
#include "platform/gdi/gdi.h"

namespace {

// The face name must fit lfFaceName's 32 bytes, including the null.
HFONT face(const char* name, int pixels) {
    LOGFONTA lf{};
    lf.lfHeight = -pixels;
    std::strcpy(lf.lfFaceName, name);
    return CreateFontIndirectA(&lf);
}

// "a" into "g" at the 4x path's size of a 52-pixel letter.
void BM_MorphOutlines(benchmark::State& state) {
    // 208 pixels is 52 × 4.
    HFONT arial = face("Arial", 208), times = face("Times New Roman", 208);
    glyph::GlyphOutline a, g;
    glyph::extractGlyphOutline('a', arial, &a);
    glyph::extractGlyphOutline('g', times, &g);
    int n = 0;
    for (auto _ : state) {
        glyph::GlyphOutline m;
        // The step runs 0 through 1000 of 1000 and wraps, so the timing covers both ends and every
        // step between.
        benchmark::DoNotOptimize(glyph::MorphOutlines(&a, &g, &m, n++ % 1001, 1000));
        glyph::releaseGlyphOutline(&m);
    }
    state.SetItemsProcessed(state.iterations());
    // Point totals of both source outlines, to relate the time to the work.
    state.counters["points"] = a.pointCount + g.pointCount;
    glyph::releaseGlyphOutline(&a);
    glyph::releaseGlyphOutline(&g);
    DeleteObject(arial);
    DeleteObject(times);
}
BENCHMARK(BM_MorphOutlines);

// About 300 characters in eight lines of each text, the second in another
// face, size and colour.
std::string text(bool second) {
    const char* words[] = {"Quillarine", "morphing", "glyphs", "scrolling", "outline", "credits", "typing"};
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                      "{\\colortbl;\\red250\\green250\\blue250;\\red255\\green200\\blue0;}";
    for (int line = 0; line < 8; ++line) {
        // The second text is Times New Roman at 32 points in colour 2 (255, 200, 0). The first is
        // Arial at 28 points in colour 1 (250, 250, 250).
        rtf += second ? "\\pard\\qc\\f1\\fs64\\cf2 " : "\\pard\\qc\\f0\\fs56\\cf1 ";
        std::string words37;
        for (int w = 0; words37.size() < 37; ++w) words37 += std::string(words[(line + w + (second ? 3 : 0)) % 7]) + " ";
        rtf += words37.substr(0, 37) + "\\par ";
    }
    return rtf + "}";
}

struct MorphFrame {
    std::unique_ptr<zolhost::Session> session;
    std::vector<uint8_t> pixels;
    PF_LayerDef world{};

    explicit MorphFrame(const char* type) {
        zolhost::Composition comp;
        comp.width = 1920;
        comp.height = 1080;
        session = zolhost::newSession("morphing", comp);
        zolhost::applyAssignments(*session, {std::string("Effect Type=") + type, "Scrolling Control=By Phase",
                                             "Phase=0.5", "Kerning Type=By First Text"});
        const std::string first = text(false), second = text(true);
        std::vector<uint8_t> old;
        session->instance->flatten(old);
        // The record is a 12-byte header followed by both RTF texts back to back: the first text's
        // length at byte 0, the second's at 4, and bytes 8 to 11 zero.
        std::vector<uint8_t> record(12 + first.size() + second.size(), 0);
        const int32_t a = static_cast<int32_t>(first.size()), b = static_cast<int32_t>(second.size());
        std::memcpy(record.data(), &a, 4);
        std::memcpy(record.data() + 4, &b, 4);
        std::memcpy(record.data() + 12, first.data(), first.size());
        std::memcpy(record.data() + 12 + first.size(), second.data(), second.size());
        session->instance->resetup(zolhost::handles::newHostHandle(record));
        pixels.assign(1920 * 1080 * 4, 0);
        // Row bytes are 1920 × 4, with no padding between rows.
        world = PF_LayerDef{1920, 1080, 1920 * 4, reinterpret_cast<PF_Pixel*>(pixels.data())};
    }
    PF_Err render(PF_Quality quality) {
        zolhost::CallOptions o;
        o.quality = quality;
        o.output = &world;
        return session->instance->send(PF_Cmd_RENDER, o);
    }
};

void frame(benchmark::State& state, const char* type, PF_Quality quality) {
    MorphFrame f(type);
    // The first render lays out and checks the frame outside the timing. A failure skips the
    // benchmark instead of timing error returns.
    if (f.render(quality) != PF_Err_NONE) {
        state.SkipWithError("the morphing effect did not render");
        return;
    }
    for (auto _ : state) {
        // Errors here are not checked; only the untimed first render is.
        f.render(quality);
        benchmark::DoNotOptimize(f.pixels.data());
    }
    // Iterations turned into a per-second rate, i.e. frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MorphingAllFrame4x(benchmark::State& state) { frame(state, "Morphing All", PF_Quality_HI); }
void BM_MorphingAllFrameDirect(benchmark::State& state) { frame(state, "Morphing All", PF_Quality_LO); }
void BM_ScrollingFrame4x(benchmark::State& state) { frame(state, "Scrolling", PF_Quality_HI); }
void BM_ScrollingFrameDirect(benchmark::State& state) { frame(state, "Scrolling", PF_Quality_LO); }
BENCHMARK(BM_MorphingAllFrame4x)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MorphingAllFrameDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrollingFrame4x)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrollingFrameDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Whole 1920 x 1080 frames of "Pages Scrolling" and "Perspective Scrolling"
// through the host core, the plug-in and the library, in the middle of
// their animation with about a thousand characters on the frame, on the 4x
// path. Run on one core: taskset -c 0 build-rel/bin/pages_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/core/handles.h"
#include "host/core/session.h"

namespace {

// Lines of about `width` characters in Arial at `halfPoints`, alternating
// centred and left-aligned, `lines` of them.
std::string creditLines(int lines, size_t width, int halfPoints, size_t& characters) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                      "{\\colortbl;\\red250\\green250\\blue250;\\red255\\green200\\blue0;}";
    const char* words[] = {"Quillarine", "typing", "pages", "glyphs", "credits", "perspective", "letters"};
    characters = 0;
    for (int line = 0; line < lines; ++line) {
        rtf += line % 4 == 0 ? "\\pard\\qc\\f1\\cf2" : "\\pard\\ql\\f0\\cf1";
        rtf += "\\fs" + std::to_string(halfPoints) + " ";
        std::string text;
        for (int w = 0; text.size() < width; ++w) text += std::string(words[(line + w) % 7]) + " ";
        characters += text.size();
        rtf += text + "\\par ";
    }
    return rtf + "}";
}

struct Frame1080 {
    std::unique_ptr<zolhost::Session> session;
    std::vector<uint8_t> pixels;
    PF_LayerDef world{};

    Frame1080(const std::string& rtf, const std::vector<std::string>& assignments) {
        zolhost::Composition comp;
        comp.width = 1920;
        comp.height = 1080;
        session = zolhost::newSession("typing", comp);
        zolhost::applyAssignments(*session, assignments);
        std::vector<uint8_t> record(24 + rtf.size(), 0);
        const int32_t n = static_cast<int32_t>(rtf.size());
        std::memcpy(record.data(), &n, 4);
        std::memcpy(record.data() + 24, rtf.data(), rtf.size());
        session->instance->resetup(zolhost::handles::newHostHandle(record));
        pixels.assign(1920 * 1080 * 4, 0);
        world = PF_LayerDef{1920, 1080, 1920 * 4, reinterpret_cast<PF_Pixel*>(pixels.data())};
    }
    PF_Err render() {
        zolhost::CallOptions o;
        o.quality = PF_Quality_HI;  // the oversampled path; "Hight Quality" off: 4x
        o.output = &world;
        return session->instance->send(PF_Cmd_RENDER, o);
    }
    int64_t ink() const {
        int64_t s = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) s += pixels[i] != 0;
        return s;
    }
};

void run(benchmark::State& state, const std::string& rtf, size_t characters, std::vector<std::string> assignments) {
    Frame1080 f(rtf, assignments);
    if (f.render() != PF_Err_NONE || f.ink() == 0) {  // lays the document out once, as the cache would
        state.SkipWithError("the frame drew nothing");
        return;
    }
    for (auto _ : state) {
        f.render();
        benchmark::DoNotOptimize(f.pixels.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["characters"] = static_cast<double>(characters);
}

// A page of 28 lines of 36 characters at 28 points (37-pixel lines): about
// a thousand characters, the first page of two, at f = 0.3 of its slot
// (phase 0.1).
void pages(benchmark::State& state, const char* first, const char* typing = "None") {
    size_t characters = 0;
    const std::string rtf = creditLines(56, 36, 56, characters);
    run(state, rtf, characters / 2,
        {"Effect Type=Pages Scrolling", "Scrolling Control=By Phase", "Phase=0.1",
         std::string("First Scrolling Effect=") + first, std::string("Typing Effects=") + typing,
         "Strength of Effect=0.5", "Speed of Effect=0.5", "Rotation Speed=1", "Perspective Scale=0.5"});
}

void BM_PagesStaticScreen(benchmark::State& state) { pages(state, "Static Screen"); }
void BM_PagesFadeInAll(benchmark::State& state) { pages(state, "Fade In All"); }
void BM_PagesPrintByLines(benchmark::State& state) { pages(state, "Print By Lines"); }
void BM_PagesTypeByLetterDirectFly(benchmark::State& state) { pages(state, "Type By Letter", "Direct Fly"); }
void BM_PagesAssembleAll(benchmark::State& state) { pages(state, "Assemble All"); }
void BM_PagesAssembleTurnDirect(benchmark::State& state) { pages(state, "Assemble Turn Direct"); }

// Twenty lines of 50 characters on the way at once, half way through.
void BM_Perspective(benchmark::State& state) {
    size_t characters = 0;
    const std::string rtf = creditLines(60, 50, 48, characters);
    run(state, rtf, characters / 3,
        {"Effect Type=Perspective Scrolling", "Scrolling Control=By Phase", "Phase=0.5", "Numbers of Lines=20",
         "Transparency Zone=0.3"});
}

BENCHMARK(BM_PagesStaticScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagesFadeInAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagesPrintByLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagesTypeByLetterDirectFly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagesAssembleAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagesAssembleTurnDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Perspective)->Unit(benchmark::kMillisecond);

}  // namespace

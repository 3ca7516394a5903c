// Whole frames of "Creeping Line" through the host core, the plug-in and the
// library, at 1920 x 1080 on the 4x path: the running row of a news ticker
// (short lines one after another across the frame) and a one-line-at-a-time
// choice in the middle of typing a line with flying letters.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/core/handles.h"
#include "host/core/session.h"

namespace {

// Twelve short lines, every fourth one a centred headline.
std::string tickerText() {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                      "{\\colortbl;\\red250\\green250\\blue250;\\red255\\green200\\blue0;}";
    const char* items[] = {"Markets rise on kerning news +++", "Light serifs, scattered ligatures +++",
                           "Home team wins 3 : 2 +++", "Glyph outlines filled four times over +++"};
    for (int line = 0; line < 12; ++line) {
        if (line % 4 == 0)
            rtf += "\\pard\\qc\\f0\\b\\fs72\\cf2 HEADLINE " + std::to_string(line / 4 + 1) + "\\b0\\par ";
        else
            rtf += std::string("\\pard\\ql\\f1\\fs64\\cf1 ") + items[line % 4] + "\\par ";
    }
    return rtf + "}";
}

struct CreepingFixture {
    std::unique_ptr<zolhost::Session> session;
    std::vector<uint8_t> pixels;
    PF_LayerDef world{};

    explicit CreepingFixture(const std::vector<std::string>& assignments) {
        zolhost::Composition comp;
        comp.width = 1920;
        comp.height = 1080;
        session = zolhost::newSession("typing", comp);
        std::vector<std::string> all = {"Effect Type=Creeping Line", "Scrolling Control=By Phase",
                                        "Hight Quality of Antialiasing=off"};
        all.insert(all.end(), assignments.begin(), assignments.end());
        zolhost::applyAssignments(*session, all);
        const std::string text = tickerText();
        std::vector<uint8_t> old;
        session->instance->flatten(old);
        std::vector<uint8_t> record(24 + text.size(), 0);
        const int32_t n = static_cast<int32_t>(text.size());
        std::memcpy(record.data(), &n, 4);
        std::memcpy(record.data() + 24, text.data(), text.size());
        session->instance->resetup(zolhost::handles::newHostHandle(record));
        pixels.assign(1920 * 1080 * 4, 0);
        world = PF_LayerDef{1920, 1080, 1920 * 4, reinterpret_cast<PF_Pixel*>(pixels.data())};
    }
    PF_Err render() {
        zolhost::CallOptions o;
        o.quality = PF_Quality_HI;
        o.output = &world;
        return session->instance->send(PF_Cmd_RENDER, o);
    }
    int64_t ink() const {
        int64_t sum = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) sum += pixels[i];
        return sum;
    }
};

void creepingFrame(benchmark::State& state, const std::vector<std::string>& assignments) {
    CreepingFixture f(assignments);
    // The first frame lays the document out, as the cache would; a frame
    // without ink would measure nothing.
    if (f.render() != PF_Err_NONE || f.ink() == 0) {
        state.SkipWithError("the creeping line drew nothing");
        return;
    }
    for (auto _ : state) {
        f.render();
        benchmark::DoNotOptimize(f.pixels.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The row across the whole frame: plain lines running, a headline among them.
void BM_CreepingRow4x(benchmark::State& state) {
    creepingFrame(state, {"Running Effect=Creeping Line", "Phase=0.35"});
}
// "Type & Erase All Lines" with "Direct Fly": a line half typed, the rest of
// its letters flying in, each letter drawn on its own.
void BM_TypeAndEraseAllLines4x(benchmark::State& state) {
    creepingFrame(state, {"Running Effect=Type & Erase All Lines", "Typing Effects=Direct Fly", "Delay=50",
                          "Phase=0.057"});
}
BENCHMARK(BM_CreepingRow4x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeAndEraseAllLines4x)->Unit(benchmark::kMillisecond);

}  // namespace

// Whole frames of the digitalizer through the host core, the plug-in and
// the library: a 1920 x 1080 frame of 8 x 14 cells (240 x 77 symbols) over
// a 1080p input, reported in frames per second of the process's own time
// (CPU time: on a shared machine the wall clock also counts the others).
// One thread, as the host renders; pin it to one core with taskset.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/core/edit.h"
#include "host/core/handles.h"
#include "host/core/session.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kCellWidth = 8, kCellHeight = 14;

// Reads a native-order 32-bit word from the session's sequence data at the given byte offset. It
// gives 0 when the data is too short.
int32_t recordWord(zolhost::Session& s, size_t offset) {
    std::vector<uint8_t> b = zolhost::handles::bytes(s.instance->sequenceData());
    int32_t v = 0;
    if (b.size() >= offset + 4) std::memcpy(&v, b.data() + offset, 4);
    return v;
}

struct DigitalizerFixture {
    std::unique_ptr<zolhost::Session> session;
    std::vector<uint8_t> out, in;
    PF_LayerDef output{}, input{};

    DigitalizerFixture(bool tenDigits, const std::vector<std::string>& switches) {
        zolhost::Composition comp;
        comp.width = kWidth;
        comp.height = kHeight;
        session = zolhost::newSession("digitalizer", comp);
        // The edit script goes to a temporary file named by the process id, so parallel runs do
        // not collide. The file is removed once the edit is applied.
        if (tenDigits) {
            const std::string path = (std::filesystem::temp_directory_path() /
                                      ("digitalizer_bench_" + std::to_string(::getpid()) + ".json"))
                                         .string();
            std::ofstream(path) << R"([{"select": [0, -1]}, {"type": ""}, {"click": "Add123"}, {"click": "Ok"}])";
            zolhost::editWithScript(*session, path);
            std::filesystem::remove(path);
        }
        // Tracking and leaving bring the table's cell to 8 x 14.
        std::vector<std::string> values = switches;
        // The assignments add the difference that brings each word up to the cell size: if the
        // word at offset 0 is 6, Tracking=2 makes the width 8.
        values.push_back("Tracking=" + std::to_string(kCellWidth - recordWord(*session, 0)));
        values.push_back("Leaving=" + std::to_string(kCellHeight - recordWord(*session, 4)));
        zolhost::applyAssignments(*session, values);

        out.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
        in.assign(out.size(), 0);
        // Opaque diagonal colour ramps with rings: every brightness occurs.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Byte 0 is 255, and it is the pixel's alpha, since PF_Pixel's first field is
                // alpha. Byte 3 wraps modulo 256, which draws the rings. At a corner,
                // (960²+540²)/512 = 2369 becomes 65.
                uint8_t* p = in.data() + 4 * (static_cast<size_t>(y) * kWidth + x);
                const int dx = x - kWidth / 2, dy = y - kHeight / 2;
                p[0] = 255;
                p[1] = static_cast<uint8_t>(x * 255 / kWidth);
                p[2] = static_cast<uint8_t>(y * 255 / kHeight);
                p[3] = static_cast<uint8_t>((dx * dx + dy * dy) / 512);
            }
        output = PF_LayerDef{kWidth, kHeight, kWidth * 4, reinterpret_cast<PF_Pixel*>(out.data())};
        input = PF_LayerDef{kWidth, kHeight, kWidth * 4, reinterpret_cast<PF_Pixel*>(in.data())};
    }
    // Unlike the creeping benchmark, quality stays at CallOptions' default.
    PF_Err render() {
        zolhost::CallOptions o;
        o.output = &output;
        o.input = &input;
        return session->instance->send(PF_Cmd_RENDER, o);
    }
};

// One render runs before timing, and a failure skips the benchmark instead of timing error
// returns.
void digitalizerFrame(benchmark::State& state, bool tenDigits, const std::vector<std::string>& switches) {
    DigitalizerFixture f(tenDigits, switches);
    if (f.render() != PF_Err_NONE) {
        state.SkipWithError("the digitalizer did not render");
        return;
    }
    for (auto _ : state) {
        f.render();
        benchmark::DoNotOptimize(f.out.data());
    }
    // kIsRate divides the iteration count by the measured time, giving frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // This reports 240 x 77 = 18480 cells, since 1080/14 truncates to 77.
    state.counters["cells"] = (kWidth / kCellWidth) * (kHeight / kCellHeight);
}

// These four switches are applied together on top of the tracking and leaving assignments.
const std::vector<std::string> kAllSwitches = {"Mistake Intensive=1", "Excitation Matrix Intensive=1",
                                               "Mistake Color=1", "Excitation Matrix Color=1"};

void BM_Digitalizer1080pDefaultSymbols(benchmark::State& state) { digitalizerFrame(state, false, {}); }
void BM_Digitalizer1080pDefaultSymbolsAllSwitches(benchmark::State& state) {
    digitalizerFrame(state, false, kAllSwitches);
}
void BM_Digitalizer1080pTenDigits(benchmark::State& state) { digitalizerFrame(state, true, {}); }
void BM_Digitalizer1080pTenDigitsAllSwitches(benchmark::State& state) { digitalizerFrame(state, true, kAllSwitches); }
// Each variant is reported in milliseconds per frame beside its fps counter.
BENCHMARK(BM_Digitalizer1080pDefaultSymbols)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Digitalizer1080pDefaultSymbolsAllSwitches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Digitalizer1080pTenDigits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Digitalizer1080pTenDigitsAllSwitches)->Unit(benchmark::kMillisecond);

}  // namespace

// The glyph engine's costs: outline extraction, both coverage paths, the
// blends and the line renderer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "glyph/blend.h"
#include "glyph/coverage.h"
#include "glyph/font_setup.h"
#include "glyph/line_renderer.h"
#include "glyph/outline.h"
#include "glyph/settings.h"
#include "platform/gdi/gdi.h"
#include "platform/richedit/richedit.h"

namespace {

// Builds an Arial font whose character height is `pixels`. The negative lfHeight asks GDI to match
// character height rather than cell height, and every other LOGFONT field stays zero. The caller
// owns the HFONT and deletes it.
HFONT arial(int pixels) {
    LOGFONTA lf{};
    lf.lfHeight = -pixels;
    std::strcpy(lf.lfFaceName, "Arial");
    return CreateFontIndirectA(&lf);
}

// 36 characters; `sizeof kText - 1` leaves out the terminating null wherever the benchmarks cycle
// or count characters.
const char kText[] = "Sphinx of black quartz, judge my vow";

void BM_ExtractGlyphOutline(benchmark::State& state) {
    HFONT font = arial(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        glyph::GlyphOutline o;
        // Cycles through the text so successive iterations extract different letters: iteration 40
        // takes kText[40 % 36], the 'n' at index 4.
        benchmark::DoNotOptimize(glyph::extractGlyphOutline(kText[i % (sizeof kText - 1)], font, &o));
        // Releasing each outline inside the loop keeps memory flat, so allocation and release are
        // timed along with extraction.
        glyph::releaseGlyphOutline(&o);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    DeleteObject(font);
}
BENCHMARK(BM_ExtractGlyphOutline)->Arg(13)->Arg(52)->Arg(104);

// A letter filled once into a work bitmap D times its output size, then
// reduced to coverage and blended, as the oversampled path does per letter.
void coverage(benchmark::State& state, int D) {
    glyph::GlyphRenderSettings& s = glyph::detail::writableGlyphSettings();
    // Resets the shared settings to their defaults first, so fields left by another benchmark,
    // such as a line table, do not carry over.
    s = glyph::GlyphRenderSettings{};
    s.highQuality = true;
    s.oversampling = D;
    glyph::buildNibbleCountTable();
    const int px = static_cast<int>(state.range(0));
    // The letter is made D times the output size, so 13 pixels on the 8x path fills the work
    // bitmap with a 104-pixel 'g'.
    HFONT font = arial(px * D);
    glyph::GlyphOutline o;
    glyph::extractGlyphOutline('g', font, &o);
    // The work bitmap is the glyph box plus 16 pixels in each dimension. Offsetting the outline by
    // -boxLeft and -boxTop puts the box's corner at the origin.
    const int w = (o.boxRight - o.boxLeft) + 16, h = (o.boxBottom - o.boxTop) + 16;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // The letter is filled black on white once, before timing, so the loop measures only reduction
    // and blending of an unchanging bitmap.
    glyph::fillOutline(dc, static_cast<float>(px * D), 0.0f, &o, -o.boxLeft, -o.boxTop);
    // The frame is w/D + 4 pixels on each side, four bytes per pixel, leaving room for the
    // one-pixel destination offset. For example, w = 120 at D = 4 gives 34 columns.
    std::vector<uint8_t> frame(static_cast<size_t>(w / D + 4) * (h / D + 4) * 4);
    const glyph::OutputImage image{frame.data(), w / D + 4, h / D + 4, w / D + 4};
    for (auto _ : state) {
        glyph::rasterizeGlyphBitmap(image, {.dc = dc, .width = w, .height = h, .destX = 1, .destY = 1, .colour = RGB(200, 30, 30)});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    // The work-bitmap samples read per iteration, so the 4x and 8x costs can be compared per
    // sample.
    state.counters["samples"] = static_cast<double>(w) * h;
    // The original brush and bitmap are selected back before the bitmap and DC are deleted, so
    // nothing is deleted while still selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    glyph::releaseGlyphOutline(&o);
    DeleteObject(font);
}
void BM_Coverage4x(benchmark::State& state) { coverage(state, 4); }
void BM_Coverage8x(benchmark::State& state) { coverage(state, 8); }
BENCHMARK(BM_Coverage4x)->Arg(13)->Arg(32)->Arg(96);
BENCHMARK(BM_Coverage8x)->Arg(13)->Arg(32)->Arg(96);

// A megapixel of coverage values through each blend.
template <class Blend>
void blendPixels(benchmark::State& state, Blend&& blend) {
    // 2^20 pixels at four bytes each, with one coverage byte per pixel.
    std::vector<uint8_t> pixels(1 << 20 << 2);
    std::vector<uint8_t> coverage(1 << 20);
    for (size_t i = 0; i < coverage.size(); ++i) {
        // Truncating i * 37 to a byte gives neighbouring pixels widely different coverage across 0
        // to 255. Only the first byte of each pixel is seeded; the other three start at zero.
        coverage[i] = static_cast<uint8_t>(i * 37);
        pixels[4 * i] = static_cast<uint8_t>(i * 11);
    }
    for (auto _ : state) {
        // The pixels are never reset, so every pass after the first blends over the previous
        // results.
        for (size_t i = 0; i < coverage.size(); ++i) blend(&pixels[4 * i], coverage[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(coverage.size()));
}
void BM_BlendCoverage(benchmark::State& state) {
    // Argument 0 times full opacity and argument 1 half opacity.
    const float o = state.range(0) ? 0.5f : 1.0f;
    blendPixels(state, [o](uint8_t* p, int a) { glyph::blendCoverage(p, a, o, RGB(9, 99, 199), 1); });
}
void BM_BlendAlphaWeighted(benchmark::State& state) {
    const float o = state.range(0) ? 0.5f : 1.0f;
    blendPixels(state, [o](uint8_t* p, int a) { glyph::blendAlphaWeighted(p, a, o, RGB(9, 99, 199)); });
}
void BM_BlendFallbackUpright(benchmark::State& state) {
    blendPixels(state, [](uint8_t* p, int a) { glyph::blendFallbackUpright(p, a, 1.0f, RGB(9, 99, 199)); });
}
BENCHMARK(BM_BlendCoverage)->Arg(0)->Arg(1);
BENCHMARK(BM_BlendAlphaWeighted)->Arg(0)->Arg(1);
BENCHMARK(BM_BlendFallbackUpright);

struct Source {
    std::string text;
    size_t at = 0;
};
// The EDITSTREAM callback hands out up to `size` bytes from `at` and advances it. Once the text is
// used up it reports 0 bytes transferred, which ends the stream.
DWORD readSource(UINT_PTR cookie, BYTE* buffer, LONG size, LONG* transferred) {
    auto* s = reinterpret_cast<Source*>(cookie);
    const size_t n = std::min<size_t>(static_cast<size_t>(size), s->text.size() - s->at);
    std::memcpy(buffer, s->text.data() + s->at, n);
    s->at += n;
    *transferred = static_cast<LONG>(n);
    return 0;
}

// One line of 36 characters of Liberation Serif at 20 points (27 pixels),
// drawn by the line renderer on the path of the argument: 0 direct, 4, 8.
void BM_DrawLine(benchmark::State& state) {
    ZolRegisterRichEditClass();
    HWND window = CreateWindowExA(0, RICHEDIT_CLASSA, "", 0, 0, 0, 1920, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    // \fs counts half-points, so \fs40 is 20 points.
    Source source{std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs40 ") + kText + "}"};
    EDITSTREAM stream{reinterpret_cast<UINT_PTR>(&source), 0, readSource};
    // The line is laid into the rich edit window once, before timing.
    SendMessageA(window, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));

    glyph::GlyphRenderSettings& s = glyph::detail::writableGlyphSettings();
    s = glyph::GlyphRenderSettings{};
    // Argument 0 selects the direct path; 4 and 8 turn on high quality at that oversampling.
    s.highQuality = state.range(0) != 0;
    s.oversampling = state.range(0) == 8 ? 8 : 4;
    glyph::buildNibbleCountTable();
    glyph::LineEntry line{700, 40, 0, 0, 0, 0, 40};
    s.lineTable = &line;
    s.lineCount = 1;
    const int W = 800, H = 60;
    std::vector<uint8_t> frame(static_cast<size_t>(W) * H * 4);
    for (auto _ : state) {
        // Clearing the frame each pass makes every draw blend onto zeros instead of onto the last
        // draw.
        std::memset(frame.data(), 0, frame.size());
        glyph::drawLine(glyph::OutputImage{frame.data(), W, H, W}, {.layoutWindow = window, .lineIndex = 0, .y = 5.0f, .x = 10.0f, .skip = 0.0f, .invertAfterTab = 0, .invertLine = 0, .randomInvertMode = 0, .density = 0.0, .opacity = 1.0f, .slope = 1.0f});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sizeof kText - 1));
    // lineTable points at the local `line`, so it is cleared before `line` goes out of scope.
    s.lineTable = nullptr;
    DestroyWindow(window);
}
BENCHMARK(BM_DrawLine)->Arg(0)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

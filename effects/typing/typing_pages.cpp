// "Pages Scrolling": the laid-out text cut into pages of one frame height,
// shown one after another. Each page has a time slot; in its first half
// the page enters with the first scrolling effect, in its second half it
// leaves with the second. Whole-page effects fade, run or assemble the
// page; line effects show its lines one after another, and the current
// line is faded, printed, typed or assembled letter by letter.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "effects/typing/typing.h"
#include "effects/typing/typing_letters.h"
#include "effects/typing/typing_pages.h"
#include "glyph/line_renderer.h"

namespace typing {

namespace {

float limited(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Effects that show the page line by line while it enters.
bool enteringByLines(int32_t a) { return a >= kTypeByLines && a <= kAssembleLines; }

}  // namespace

int32_t nextPageStart(const glyph::LineEntry* table, int32_t n, int32_t from, int32_t H,
                      double leading) {
    int32_t running = 0;
    for (int32_t i = from; i < n; ++i) {
        const int32_t h = truncate(table[i].height * leading);
        // The line that makes the page reach H starts the next page. The
        // first line of a page always stays on it, or a line as tall as the
        // frame would start page after page.
        if (running > 0 && static_cast<int64_t>(running) + h >= H) return i;
        running =
            static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(running) + h, INT32_MAX));
    }
    return n;
}

PageState pageState(const TypingFrame& fr, const glyph::LineEntry* table, float T) {
    PageState st;
    const int32_t n = fr.lineCount, H = fr.imageHeight;
    const int32_t a = fr.firstEffect, b = fr.secondEffect;

    // Pagination: the page starts, and the breaks between them.
    std::vector<int32_t> starts{0};
    for (int32_t s = nextPageStart(table, n, 0, H, fr.leading); s < n;
         s = nextPageStart(table, n, s, H, fr.leading))
        starts.push_back(s);
    const int32_t breaks = static_cast<int32_t>(starts.size()) - 1;
    st.pages = breaks > 0 ? breaks : 1;

    // Timing: one slot per page, and one more after a text without breaks.
    float progress = fr.phase;
    if (fr.scrollControl != 1) {
        const float length = T == 0.0f ? 1.0f : T;
        progress = limited(fr.scrollSum, 0.0f, T) / length;
    }
    const float g = static_cast<float>(st.pages + 1) * progress;
    st.page = truncate(g);
    st.f = g - static_cast<float>(st.page);
    if (progress >= 1.0f) {
        st.page = st.pages;
        st.f = 1.0f;
    }
    if (st.page < 0) st.page = 0;
    st.l0 = st.page <= breaks ? starts[static_cast<size_t>(st.page)] : n;
    st.l1 = n;
    const auto pageLines = [&] { return nextPageStart(table, n, st.l0, H, fr.leading) - st.l0; };

    st.o = 1.0f;
    st.yo = 0;
    st.yl = static_cast<float>(H);
    const float f = st.f;
    if (f <= 0.5f) {
        const float sa = fr.firstSpeed;
        if (enteringByLines(a) || b == kPrintByLines) {
            st.c = pageLines();
            const float e = limited(2.0f * f * sa, 0.0f, 1.0f);
            const float shown = e * static_cast<float>(st.c);
            const int32_t m = truncate(shown);
            st.l1 = st.l0 + m;
            st.q = shown - static_cast<float>(m);
            st.r = 0.0f;
            if (a == kAssembleLines) st.mode = 2;
            if (a == kTypeByLetter) st.mode = 1;
        }
        switch (a) {
            case kFadeAll: st.o = std::max(2.0f * f * sa, 0.0f); break;
            case kAssembleAll:
                st.q = std::min(2.0f * f * sa, 1.0f);
                st.mode = 3;
                break;
            case kAssembleDirect:
            case kAssembleTurnDirect:
            case kAssembleAllDirects:
                st.q = std::min(2.0f * f * sa, 1.0f);
                st.mode = a;
                break;
            case kRunAll: {
                const float e = limited(2.0f * f * sa, 0.0f, 1.0f);
                st.yo = truncate((1.0f - e) * static_cast<float>(H));
                break;
            }
            default: break;
        }
    } else {
        const float sb = fr.secondSpeed;
        const float left = 2.0f * (f - 0.5f) * sb;
        if (a == kPrintByLines || enteringByLines(b)) {
            st.c = pageLines();
            const float e = limited(1.0f - left, 0.0f, 1.0f);
            const float shown = e * static_cast<float>(st.c);
            const int32_t m = truncate(shown);
            st.l1 = st.l0 + m;
            st.q = 1.0f;
            st.r = 1.0f - (shown - static_cast<float>(m));
            if (b == kAssembleLines) {
                st.mode = 2;
                st.q = 1.0f - st.r;
                st.r = 0.0f;
            }
            if (b == kTypeByLetter) st.mode = 1;
        }
        switch (b) {
            case kFadeAll: st.o = std::max(1.0f - left, 0.0f); break;
            case kRunAll: {
                const float e = limited(left, 0.0f, 1.0f);
                st.yo = truncate(-e * static_cast<float>(H));
                st.yl = static_cast<float>(H + st.yo);
                break;
            }
            case kAssembleAll:
                st.q = limited(1.0f - left, 0.0f, 1.0f);
                st.mode = 3;
                break;
            case kAssembleDirect:
            case kAssembleTurnDirect:
            case kAssembleAllDirects:
                st.q = limited(1.0f - left, 0.0f, 1.0f);
                st.mode = b;
                break;
            default: break;
        }
    }
    return st;
}

}  // namespace typing

namespace {

using typing::LetterLine;
using typing::PageState;

void reportProgress(const TypingScene& scene, int32_t current, int32_t total) {
    PF_InData* in = scene.in_data;
    // The answer is not looked at: an abort request does not stop the frame.
    if (in && in->inter.progress) (void)in->inter.progress(in->effect_ref, current, total);
}

// x of a whole line: the left indent, centred or right-aligned (a line
// wider than the frame counting as W + 25 wide); any other justification
// keeps the previous line's x.
float wholeLineX(const glyph::LineEntry& e, int32_t W, float previous) {
    if (e.justification == 0 || e.justification == 1 || e.justification == 2)
        return typing::lineStartX(e, W);
    return previous;
}

}  // namespace

void DrawPagesScrolling(const TypingFrame& fr, const TypingScene& scene) {
    using namespace typing;
    const LibraryFunctions& lib = *scene.library;
    const HideRichDocument doc = scene.document;
    const int32_t W = fr.imageWidth, H = fr.imageHeight, n = fr.lineCount;
    glyph::LineEntry* table = scene.lineTable;
    auto query = [doc](LineQueryFn q, int32_t line) { return q ? q(doc, line) : 0; };

    float T = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        glyph::LineEntry& e = table[i];
        e.width = query(lib.GetWidthLineHideRich, i);
        e.height = query(lib.GetHeightLineHideRich, i);
        e.top = query(lib.GetTopLineHideRich, i);
        if (fr.leading != 1.0) e.top = typing::truncate(e.top * fr.leading);
        e.left = query(lib.GetLeftLineHideRich, i);
        e.justification = lib.GetJustifyLineHideRich ? lib.GetJustifyLineHideRich(doc, i) : -1;
        T = static_cast<float>(T + e.height * fr.leading);
    }

    const PageState st = typing::pageState(fr, table, T);
    const typing::LetterStage stage = typing::letterStage(fr, scene);
    auto letterLine = [&](int32_t i) {
        LetterLine line;
        line.index = i;
        line.length = query(lib.GetLengthLineHideRich, i);
        line.height = table[i].height;
        line.x0 = typing::lineStartX(table[i], W);
        return line;
    };
    const int32_t a = fr.firstEffect, b = fr.secondEffect;
    const bool entering = st.f <= 0.5f;

    float y = static_cast<float>(st.yo);
    int32_t lc = st.l0;
    float tested = st.f;  // the time the current line's effects look at
    float x = 0.0f;
    int32_t headline = fr.invertHeadline;

    if (st.mode == 12 || ((st.mode == 10 || st.mode == 11) && st.q < 1.0f)) {
        std::vector<LetterLine> lines;
        for (int32_t i = st.l0; i < st.l1 && i < n; ++i) lines.push_back(letterLine(i));
        typing::assembleDirect(stage, st.mode, st.q, lines.data(),
                               static_cast<int32_t>(lines.size()), y, st.yl);
    } else {
        int32_t i = st.l0;
        for (; i < st.l1 && i < n && y <= st.yl - static_cast<float>(table[i].height); ++i) {
            const glyph::LineEntry& e = table[i];
            reportProgress(scene, typing::truncate(y), H);
            if (st.mode == 3 && st.q < 1.0f) {
                if (st.q > 0.0f) typing::assembleLine(stage, 3, letterLine(i), y, st.q);
                tested = st.q;
            } else {
                x = wholeLineX(e, W, x);
                const int32_t invertLine = headline && e.justification == 1 ? 1 : 0;
                if (e.justification != 1) headline = 0;
                glyph::drawLine(stage.image(), {.layoutWindow = scene.layoutWindow,
                                                .lineIndex = i,
                                                .y = y,
                                                .x = x,
                                                .skip = 0.0f,
                                                .invertAfterTab = fr.invertParagraph,
                                                .invertLine = invertLine,
                                                .randomInvertMode = fr.randomInvertMode,
                                                .density = fr.density,
                                                .opacity = st.o,
                                                .slope = fr.printSize});
            }
            y = static_cast<float>(y + e.height * fr.leading);
        }
        lc = i;
    }

    // The current line: faded or printed in, or typed or assembled letter
    // by letter.
    if (lc >= n) return;
    const bool fading = ((a == kPrintByLines || a == kFadeByLines) && tested <= 0.5f) ||
                        ((b == kPrintByLines || b == kFadeByLines) && tested >= 0.5f);
    if (fading) {
        const glyph::LineEntry& e = table[lc];
        float opacity = tested < 0.5f ? st.q : 1.0f - st.r;
        const bool printing =
            (a == kPrintByLines && tested <= 0.5f) || (b == kPrintByLines && tested >= 0.5f);
        // A negative opacity uncovers the line across instead of fading it.
        if (printing) opacity = -opacity;
        x = wholeLineX(e, W, x);
        const int32_t invertLine = headline && e.justification == 1 ? 1 : 0;
        glyph::drawLine(stage.image(), {.layoutWindow = scene.layoutWindow,
                                        .lineIndex = lc,
                                        .y = y,
                                        .x = x,
                                        .skip = 0.0f,
                                        .invertAfterTab = fr.invertParagraph,
                                        .invertLine = invertLine,
                                        .randomInvertMode = fr.randomInvertMode,
                                        .density = fr.density,
                                        .opacity = opacity,
                                        .slope = fr.printSize});
        y = static_cast<float>(y + e.height * fr.leading);
        ++lc;
        if (lc >= n) return;
    }
    if (st.mode == 1)
        typing::typeLine(stage, letterLine(lc), y, st.q, st.r, entering);
    else if (st.mode == 2 && st.q > 0.0f)
        typing::assembleLine(stage, 2, letterLine(lc), y, st.q);
}

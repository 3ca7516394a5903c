// Frames of "ZOL Digitalizer" rendered by the host core through the real
// plug-in and library: the input layer redrawn as a grid of symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/core/edit.h"
#include "host/core/handles.h"
#include "host/core/session.h"
#include "tests/glyph/support.h"

namespace {

using glyphtest::Frame;

// An input layer of 4-byte pixels, alpha first, with a row length of its
// own that may be longer than its width.
struct Layer {
    Layer(int w, int h, int extraPixelsPerRow = 0)
        : width(w), height(h), pixelsPerRow(w + extraPixelsPerRow),
          bytes(static_cast<size_t>(pixelsPerRow) * h * 4, 0) {}
    uint8_t* at(int x, int y) { return bytes.data() + 4 * (static_cast<size_t>(y) * pixelsPerRow + x); }
    void fill(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = at(x, y);
                p[0] = a, p[1] = r, p[2] = g, p[3] = b;
            }
    }
    PF_LayerDef def() {
        return PF_LayerDef{width, height, pixelsPerRow * 4, reinterpret_cast<PF_Pixel*>(bytes.data())};
    }
    int width, height, pixelsPerRow;
    std::vector<uint8_t> bytes;
};

class DigitalizerRender {
public:
    explicit DigitalizerRender(int width = 160, int height = 96) {
        zolhost::Composition comp;
        comp.width = width;
        comp.height = height;
        comp.duration = 10;
        session_ = zolhost::newSession("digitalizer", comp);
    }

    zolhost::Instance& instance() { return *session_->instance; }
    void set(const std::vector<std::string>& assignments) { zolhost::applyAssignments(*session_, assignments); }

    // The ten digits as the whole set: an empty set opened in the
    // symbol-set dialog, then "Add 0,1,...,9", as `zolhost edit` works it.
    void useTenDigits() {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("digitalizer_render_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string empty = (folder / "empty.rtf").string(), script = (folder / "script.json").string();
        std::ofstream(empty) << "{\\rtf1 }";
        std::ofstream(script) << R"([{"click": "Open"}, {"answer": {"file": ")" << empty
                              << R"("}}, {"click": "Add123"}, {"click": "Ok"}])";
        const zolhost::EditOutcome outcome = zolhost::editWithScript(*session_, script);
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(outcome.changed);
    }

    int32_t symbolCount() { return recordWord(8); }
    int32_t recordWord(size_t offset) {
        std::vector<uint8_t> b = zolhost::handles::bytes(instance().sequenceData());
        int32_t v = 0;
        if (b.size() >= offset + 4) std::memcpy(&v, b.data() + offset, 4);
        return v;
    }

    // One frame; the world starts filled with garbage, which the effect
    // must clear.
    Frame frame(Layer* input, bool half = false) {
        const zolhost::Composition& c = instance().composition();
        const int w = half ? c.width / 2 : c.width, h = half ? c.height / 2 : c.height;
        Frame f(w, h);
        std::fill(f.bytes.begin(), f.bytes.end(), uint8_t{0xCD});
        PF_LayerDef world{w, h, w * 4, reinterpret_cast<PF_Pixel*>(f.bytes.data())};
        PF_LayerDef layer{};
        if (input) layer = input->def();
        zolhost::CallOptions o;
        if (half) o.downsampleX = o.downsampleY = PF_RationalScale{1, 2};
        o.output = &world;
        o.input = input ? &layer : nullptr;
        lastResult = instance().send(PF_Cmd_RENDER, o);
        return f;
    }

    PF_Err lastResult = PF_Err_NONE;

private:
    std::unique_ptr<zolhost::Session> session_;
};

void save(const Frame& f, const std::string& name) { glyphtest::writePng(f, glyphtest::outputPath(name)); }

bool allZero(const Frame& f) {
    for (uint8_t b : f.bytes)
        if (b) return false;
    return true;
}

// The 4-byte pixels of one rectangle of the frame, row by row.
std::vector<uint8_t> block(const Frame& f, int x0, int y0, int w, int h) {
    std::vector<uint8_t> out;
    for (int y = y0; y < y0 + h; ++y) {
        const uint8_t* p = f.bytes.data() + 4 * (static_cast<size_t>(y) * f.pixelsPerRow + x0);
        out.insert(out.end(), p, p + 4 * w);
    }
    return out;
}
// Which pixels of the rectangle hold ink at all.
std::vector<bool> inkMask(const Frame& f, int x0, int y0, int w, int h) {
    std::vector<bool> out;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            out.push_back(f.bytes[4 * (static_cast<size_t>(y) * f.pixelsPerRow + x)] != 0);
    return out;
}

// The smallest shift along x (or y) that maps the ink of the frame's first
// half onto itself, within `limit`; 0 when none does. (The last, partial
// cells of a frame stay empty, so the whole frame never maps onto itself.)
int inkPeriod(const Frame& f, bool across, int limit) {
    auto ink = [&f](int x, int y) { return f.bytes[4 * (static_cast<size_t>(y) * f.pixelsPerRow + x)] != 0; };
    const int w = across ? f.width / 2 : f.width, h = across ? f.height : f.height / 2;
    for (int d = 1; d <= limit; ++d) {
        bool same = true, any = false;
        for (int y = 0; y < h && same; ++y)
            for (int x = 0; x < w; ++x) {
                const bool a = ink(x, y);
                any = any || a;
                if (a != (across ? ink(x + d, y) : ink(x, y + d))) {
                    same = false;
                    break;
                }
            }
        if (same && any) return d;
    }
    return 0;
}

// The default set: a space and a "0" in 14-pixel Arial, measured into a
// cell as wide and as high as the "0".
struct DefaultCell {
    int width, height;
};
DefaultCell defaultCell(DigitalizerRender& r) { return {r.recordWord(0), r.recordWord(4)}; }

// ---------------------------------------------------------------- the two ends of "Offset"

struct InputCase {
    const char* name;
    uint8_t a, r, g, b;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class OffsetEnds : public ::testing::TestWithParam<InputCase> {};

TEST_P(OffsetEnds, MinusOneLeavesTheFrameTransparent) {
    const InputCase& c = GetParam();
    DigitalizerRender r;
    Layer in(160, 96);
    in.fill(c.a, c.r, c.g, c.b);
    r.set({"Offset=-1"});
    const Frame f = r.frame(&in);
    ASSERT_EQ(r.lastResult, PF_Err_NONE);
    EXPECT_TRUE(allZero(f));
}

TEST_P(OffsetEnds, PlusOnePutsTheDensestSymbolInEveryCell) {
    const InputCase& c = GetParam();
    DigitalizerRender r;
    const DefaultCell cell = defaultCell(r);
    Layer in(160, 96);
    in.fill(c.a, c.r, c.g, c.b);
    r.set({"Offset=1"});
    const Frame f = r.frame(&in);
    ASSERT_EQ(r.lastResult, PF_Err_NONE);
    const int columns = f.width / cell.width, rows = f.height / cell.height;
    ASSERT_GT(columns, 2);
    ASSERT_GT(rows, 2);
    // Every cell shows the same "0", in the input's colour where it is
    // opaque.
    const std::vector<bool> first = inkMask(f, 0, 0, cell.width, cell.height);
    EXPECT_NE(std::count(first.begin(), first.end(), true), 0);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            EXPECT_EQ(inkMask(f, j * cell.width, i * cell.height, cell.width, cell.height), first)
                << "cell " << i << ", " << j;
    if (c.a == 255) {
        for (size_t p = 0; p < f.bytes.size(); p += 4)
            if (f.bytes[p]) {
                EXPECT_EQ(f.bytes[p + 1], c.r);
                EXPECT_EQ(f.bytes[p + 2], c.g);
                EXPECT_EQ(f.bytes[p + 3], c.b);
            }
    }
    // Nothing beyond the last whole cell.
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            if (x >= columns * cell.width || y >= rows * cell.height) {
                ASSERT_EQ(f.bytes[4 * (static_cast<size_t>(y) * f.pixelsPerRow + x)], 0) << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, OffsetEnds,
                         ::testing::Values(InputCase{"White", 255, 255, 255, 255},
                                           InputCase{"Black", 255, 0, 0, 0},
                                           InputCase{"Orange", 255, 250, 120, 10},
                                           InputCase{"HalfTransparentGrey", 128, 128, 128, 128}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DigitalizerRender, PlusOneDrawsTheDenseSymbolOverATransparentLayerInvisibly) {
    // A transparent cell still gets the densest symbol, in alpha 0.
    DigitalizerRender r;
    Layer in(160, 96);
    in.fill(0, 200, 100, 50);
    r.set({"Offset=1"});
    const Frame f = r.frame(&in);
    int alpha = 0, coloured = 0;
    for (size_t p = 0; p < f.bytes.size(); p += 4) {
        alpha += f.bytes[p];
        coloured += f.bytes[p + 1] == 200;
    }
    EXPECT_EQ(alpha, 0);
    EXPECT_GT(coloured, 0);
}

// ---------------------------------------------------------------- brightness of transparent cells

TEST(DigitalizerRender, AFullyTransparentCellHasBrightnessZero) {
    // White but fully transparent: brightness 0 picks the space, which
    // leaves every byte as cleared. Any brightness above 0 would pick the
    // "0" and write the cell's colour.
    DigitalizerRender r;
    Layer in(160, 96);
    in.fill(0, 255, 255, 255);
    EXPECT_TRUE(allZero(r.frame(&in)));
    // The same white, barely opaque, is bright enough for the "0".
    in.fill(8, 255, 255, 255);
    EXPECT_FALSE(allZero(r.frame(&in)));
}

TEST(DigitalizerRender, WithoutAnInputLayerTheFrameIsTransparent) {
    DigitalizerRender r;
    const Frame f = r.frame(nullptr);
    EXPECT_EQ(r.lastResult, PF_Err_NONE);
    EXPECT_TRUE(allZero(f));
}

// ---------------------------------------------------------------- the matrices

TEST(DigitalizerRender, UniformGreyWithBothMatricesRepeatsFourByFourColourAndTwoByTwoSymbols) {
    DigitalizerRender r(256, 192);
    r.useTenDigits();
    ASSERT_EQ(r.symbolCount(), 10);
    const DefaultCell cell = defaultCell(r);
    Layer in(256, 192);
    in.fill(255, 140, 140, 140);
    r.set({"Excitation Matrix Intensive=1", "Excitation Matrix Color=1"});
    const Frame both = r.frame(&in);
    ASSERT_EQ(r.lastResult, PF_Err_NONE);
    save(both, "digitalizer_grey_matrices.png");
    // The symbols alone, every cell opaque: the colour matrix lowers the
    // alpha of some cells, which thins their faintest edge pixels away.
    r.set({"Excitation Matrix Color=0"});
    const Frame symbolsOnly = r.frame(&in);
    const int columns = both.width / cell.width, rows = both.height / cell.height;
    ASSERT_GE(columns, 8);
    ASSERT_GE(rows, 8);

    std::set<std::vector<bool>> symbols;
    std::set<std::vector<uint8_t>> cells;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const int x = j * cell.width, y = i * cell.height;
            const std::vector<bool> mask = inkMask(symbolsOnly, x, y, cell.width, cell.height);
            symbols.insert(mask);
            EXPECT_EQ(mask, inkMask(symbolsOnly, (j % 2) * cell.width, (i % 2) * cell.height, cell.width, cell.height))
                << "symbol of cell " << i << ", " << j;
            const std::vector<uint8_t> pixels = block(both, x, y, cell.width, cell.height);
            cells.insert(pixels);
            EXPECT_EQ(pixels, block(both, (j % 4) * cell.width, (i % 4) * cell.height, cell.width, cell.height))
                << "cell " << i << ", " << j;
        }
    // Really a pattern: more than one symbol, and sixteen different cells
    // (the colour pattern does not repeat within four cells).
    EXPECT_GT(symbols.size(), 1u);
    EXPECT_EQ(cells.size(), 16u);
}

TEST(DigitalizerRender, ColourMatrixAloneShadesAGreyThroughSixteenCells) {
    // With "Offset" +1 every cell shows the densest symbol: only the colour
    // changes, and it repeats every four cells both ways.
    DigitalizerRender r(256, 192);
    const DefaultCell cell = defaultCell(r);
    Layer in(256, 192);
    in.fill(255, 100, 100, 100);
    r.set({"Offset=1", "Excitation Matrix Color=1"});
    const Frame f = r.frame(&in);
    std::set<int> reds;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const std::vector<uint8_t> b = block(f, j * cell.width, i * cell.height, cell.width, cell.height);
            for (size_t p = 0; p < b.size(); p += 4)
                if (b[p]) {
                    reds.insert(b[p + 1]);
                    break;
                }
        }
    // 100 + 32 x the sixteen entries: sixteen different values.
    EXPECT_EQ(reds.size(), 16u);
    EXPECT_EQ(*reds.begin(), 100 - 16);
    EXPECT_EQ(*reds.rbegin(), 100 + 14);
}

// ---------------------------------------------------------------- error spreading

TEST(DigitalizerRender, MistakeSwitchesChangeTheFrameAndStayInsideIt) {
    DigitalizerRender r(200, 120);
    r.useTenDigits();
    Layer in(200, 120);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            uint8_t* p = in.at(x, y);
            p[0] = 255, p[1] = static_cast<uint8_t>(x), p[2] = static_cast<uint8_t>(y * 2), p[3] = 90;
        }
    const Frame plain = r.frame(&in);
    for (const char* which : {"Mistake Intensive", "Mistake Color"}) {
        r.set({"Mistake Intensive=0", "Mistake Color=0", std::string(which) + "=1"});
        const Frame f = r.frame(&in);
        EXPECT_EQ(r.lastResult, PF_Err_NONE);
        EXPECT_NE(f.bytes, plain.bytes) << which;
    }
}

// A set of two symbols, "." weighing 0.5 and "#" weighing 1, each in a
// 10 x 10 cell of 10-pixel Arial, and an input of three grey columns, one
// per cell: 211 (brightness 0.827), 119 (0.467) and 75 (0.294).
struct TwoSymbols {
    DigitalizerRender r{30, 30};
    Layer in{30, 30};

    TwoSymbols() {
        std::vector<uint8_t> record(12 + 2 * 74, 0);
        const int32_t header[3] = {10, 10, 2};
        std::memcpy(record.data(), header, sizeof header);
        const struct {
            float coverage;
            char symbol;
        } symbols[2] = {{0.5f, '.'}, {1.0f, '#'}};
        for (int n = 0; n < 2; ++n) {
            uint8_t* e = record.data() + 12 + 74 * n;
            const int32_t size[2] = {10, 10};
            std::memcpy(e, &symbols[n].coverage, 4);
            std::memcpy(e + 4, size, 8);
            e[12] = static_cast<uint8_t>(symbols[n].symbol);
            LOGFONTA lf{};
            lf.lfHeight = 10;
            lf.lfWeight = FW_NORMAL;
            lf.lfQuality = PROOF_QUALITY;
            std::strcpy(lf.lfFaceName, "Arial");
            std::memcpy(e + 14, &lf, sizeof lf);
        }
        std::vector<uint8_t> flat;
        EXPECT_EQ(r.instance().flatten(flat), PF_Err_NONE);
        EXPECT_EQ(r.instance().resetup(zolhost::handles::newHostHandle(record)), PF_Err_NONE);
        const uint8_t grey[3] = {211, 119, 75};
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                uint8_t* p = in.at(x, y);
                p[0] = 255, p[1] = p[2] = p[3] = grey[x / 10];
            }
    }

    // '#', '.' or ' ' for each cell, row by row, told by its ink.
    std::string symbols(const Frame& f, const Frame& reference) {
        const std::vector<bool> hash = inkMask(reference, 0, 0, 10, 10), dot = inkMask(reference, 10, 0, 10, 10);
        std::string out;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const std::vector<bool> m = inkMask(f, 10 * j, 10 * i, 10, 10);
                out += m == hash ? '#' : m == dot ? '.' : '?';
            }
        return out;
    }
    // The red of each cell's ink, row by row.
    std::vector<int> reds(const Frame& f) {
        std::vector<int> out;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const std::vector<uint8_t> b = block(f, 10 * j, 10 * i, 10, 10);
                int red = -1;
                for (size_t p = 0; p < b.size() && red < 0; p += 4)
                    if (b[p]) red = b[p + 1];
                out.push_back(red);
            }
        return out;
    }
};

TEST(DigitalizerRender, MistakeIntensivePassesTheLastCellsErrorOnOverwritingWhatWasThere) {
    TwoSymbols s;
    const Frame plain = s.r.frame(&s.in);
    ASSERT_EQ(s.symbols(plain, plain), "#..#..#..");
    s.r.set({"Mistake Intensive=1"});
    // The middle column gets 0.375 x (1 - 0.827) more, 0.531, and takes the
    // "#"; that being the last symbol, its error 1 - 0.531 lifts the third
    // column only to 0.470. Each cell takes the error its left neighbour
    // wrote last (a row's first cell the row above's last one): summed up
    // with the errors of the row above, the second row's third cell would
    // pass 0.5 and take the "#".
    const Frame f = s.r.frame(&s.in);
    save(f, "digitalizer_mistake_intensive.png");
    EXPECT_EQ(s.symbols(f, plain), "##.##.##.");
}

TEST(DigitalizerRender, MistakeColorPassesTheErrorInWholeStepsOverwritingWhatWasThere) {
    TwoSymbols s;
    const Frame plain = s.r.frame(&s.in);
    EXPECT_EQ(s.reds(plain), (std::vector<int>{211, 119, 75, 211, 119, 75, 211, 119, 75}));
    s.r.set({"Mistake Color=1"});
    const Frame f = s.r.frame(&s.in);
    EXPECT_EQ(s.symbols(f, plain), "#..#..#..");
    // 119 + whole part of 95.625 x (1 - 0.827) = 135; 75 + 95.625 x (0.5 -
    // 0.467) = 78; each row's first cell takes the third cell's 95.625 x
    // (0.5 - 0.294) = 19 from the row above, not that and the 16 its upper
    // neighbour wrote before.
    EXPECT_EQ(s.reds(f), (std::vector<int>{211, 135, 78, 230, 135, 78, 230, 135, 78}));
}

// ---------------------------------------------------------------- resolution

TEST(DigitalizerRender, AtHalfResolutionCellsAndSymbolsAreHalfAsLarge) {
    DigitalizerRender r(320, 192);
    Layer full(320, 192), half(160, 96);
    full.fill(255, 255, 255, 255);
    half.fill(255, 255, 255, 255);
    r.set({"Offset=1"});
    const Frame big = r.frame(&full);
    const Frame small = r.frame(&half, true);
    ASSERT_EQ(small.width, 160);
    save(big, "digitalizer_full.png");
    save(small, "digitalizer_half.png");
    const int bigPitchX = inkPeriod(big, true, 40), bigPitchY = inkPeriod(big, false, 40);
    const int smallPitchX = inkPeriod(small, true, 40), smallPitchY = inkPeriod(small, false, 40);
    ASSERT_GT(smallPitchX, 0);
    ASSERT_GT(smallPitchY, 0);
    // Halved and truncated: a 7-pixel cell becomes 3 pixels.
    EXPECT_EQ(smallPitchX, bigPitchX / 2);
    EXPECT_EQ(smallPitchY, bigPitchY / 2);
    // The symbol of the first cell: its ink box is half as large, give or
    // take a pixel of rounding.
    int l1, t1, r1, b1, l2, t2, r2, b2;
    Frame firstBig(bigPitchX, bigPitchY), firstSmall(smallPitchX, smallPitchY);
    firstBig.bytes = block(big, 0, 0, bigPitchX, bigPitchY);
    firstSmall.bytes = block(small, 0, 0, smallPitchX, smallPitchY);
    ASSERT_TRUE(firstBig.inkBox(l1, t1, r1, b1));
    ASSERT_TRUE(firstSmall.inkBox(l2, t2, r2, b2));
    EXPECT_NEAR((r1 - l1 + 1) / 2.0, r2 - l2 + 1, 1.0);
    EXPECT_NEAR((b1 - t1 + 1) / 2.0, b2 - t2 + 1, 1.0);
}

TEST(DigitalizerRender, ScaleFontsAndSpacingMakeTheCellsLarger) {
    DigitalizerRender r(320, 192);
    const DefaultCell cell = defaultCell(r);
    Layer in(320, 192);
    in.fill(255, 255, 255, 255);
    r.set({"Offset=1"});
    EXPECT_EQ(inkPeriod(r.frame(&in), true, 60), cell.width);
    r.set({"Scale Fonts=2"});
    EXPECT_EQ(inkPeriod(r.frame(&in), true, 60), 2 * cell.width);
    r.set({"Scale Fonts=1", "Tracking=3", "Leaving=5"});
    const Frame spaced = r.frame(&in);
    EXPECT_EQ(inkPeriod(spaced, true, 60), cell.width + 3);
    EXPECT_EQ(inkPeriod(spaced, false, 60), cell.height + 5);
}

// ---------------------------------------------------------------- the input layer

TEST(DigitalizerRender, TheInputIsReadWithItsOwnRowLength) {
    DigitalizerRender r;
    Layer tight(160, 96), padded(160, 96, 37);
    for (Layer* l : {&tight, &padded})
        for (int y = 0; y < l->height; ++y)
            for (int x = 0; x < l->width; ++x) {
                uint8_t* p = l->at(x, y);
                p[0] = 255, p[1] = static_cast<uint8_t>(x + y), p[2] = static_cast<uint8_t>(3 * x), p[3] = 40;
            }
    // The padding is noise that must never be read.
    for (int y = 0; y < padded.height; ++y)
        for (int x = padded.width; x < padded.pixelsPerRow; ++x) std::memset(padded.at(x, y), 0xFF, 4);
    const Frame a = r.frame(&tight);
    const Frame b = r.frame(&padded);
    EXPECT_FALSE(allZero(a));
    EXPECT_EQ(a.bytes, b.bytes);
}

TEST(DigitalizerRender, AnInputSmallerThanTheFrameCountsAsTransparentBeyondItsEdge) {
    // The sanitizer sees any read past the smaller layer's pixels.
    DigitalizerRender r;
    const DefaultCell cell = defaultCell(r);
    Layer small(50, 30);
    small.fill(255, 255, 255, 255);
    const Frame f = r.frame(&small);
    ASSERT_EQ(r.lastResult, PF_Err_NONE);
    // Cells wholly inside the layer show the "0"; cells wholly beyond it
    // are dark and get the space.
    const std::vector<bool> first = inkMask(f, 0, 0, cell.width, cell.height);
    EXPECT_NE(std::count(first.begin(), first.end(), true), 0);
    for (int y = 2 * 30; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) ASSERT_EQ(f.bytes[4 * (static_cast<size_t>(y) * f.pixelsPerRow + x)], 0);
    for (int y = 0; y < f.height; ++y)
        for (int x = 50 + 2 * cell.width; x < f.width; ++x)
            ASSERT_EQ(f.bytes[4 * (static_cast<size_t>(y) * f.pixelsPerRow + x)], 0);
}

TEST(DigitalizerRender, AnInputWhoseRowsAreShorterThanItsWidthIsNotRead) {
    // A world that claims fewer bytes a row than its pixels need cannot be
    // walked safely: the frame comes out as without an input.
    DigitalizerRender r;
    Layer in(160, 96);
    in.fill(255, 255, 255, 255);
    PF_LayerDef broken = in.def();
    broken.rowbytes = 4 * 100;
    const zolhost::Composition& c = r.instance().composition();
    Frame f(c.width, c.height);
    std::fill(f.bytes.begin(), f.bytes.end(), uint8_t{0xCD});
    PF_LayerDef world{c.width, c.height, c.width * 4, reinterpret_cast<PF_Pixel*>(f.bytes.data())};
    zolhost::CallOptions o;
    o.output = &world;
    o.input = &broken;
    EXPECT_EQ(r.instance().send(PF_Cmd_RENDER, o), PF_Err_NONE);
    EXPECT_TRUE(allZero(f));
}

TEST(DigitalizerRender, SymbolsReplaceTheFramePixelsNotBlendWithThem) {
    // The frame the host hands over is full of garbage: what is not a
    // symbol's ink is cleared, and ink holds the cell's colour exactly.
    DigitalizerRender r;
    Layer in(160, 96);
    in.fill(255, 10, 200, 30);
    const Frame f = r.frame(&in);
    bool any = false;
    for (size_t p = 0; p < f.bytes.size(); p += 4) {
        if (!f.bytes[p]) {
            EXPECT_EQ(f.bytes[p + 1] | f.bytes[p + 2] | f.bytes[p + 3], 0);
            continue;
        }
        any = true;
        EXPECT_EQ(f.bytes[p + 1], 10);
        EXPECT_EQ(f.bytes[p + 2], 200);
        EXPECT_EQ(f.bytes[p + 3], 30);
    }
    EXPECT_TRUE(any);
}

// ---------------------------------------------------------------- damaged records

TEST(DigitalizerRender, ARecordClaimingMoreSymbolsThanItHoldsDrawsThoseItHas) {
    DigitalizerRender r;
    std::vector<uint8_t> record = zolhost::handles::bytes(r.instance().sequenceData());
    ASSERT_EQ(record.size(), 160u);
    const int32_t many = 1 << 28;
    std::memcpy(record.data() + 8, &many, 4);
    std::vector<uint8_t> flat;
    ASSERT_EQ(r.instance().flatten(flat), PF_Err_NONE);
    ASSERT_EQ(r.instance().resetup(zolhost::handles::newHostHandle(record)), PF_Err_NONE);
    Layer in(160, 96);
    in.fill(255, 255, 255, 255);
    const Frame f = r.frame(&in);
    EXPECT_EQ(r.lastResult, PF_Err_NONE);
    EXPECT_FALSE(allZero(f));
}

TEST(DigitalizerRender, AnEmptySetLeavesTheFrameTransparent) {
    DigitalizerRender r;
    std::vector<uint8_t> record(12, 0);
    const int32_t one = 1;
    std::memcpy(record.data(), &one, 4);
    std::memcpy(record.data() + 4, &one, 4);
    std::vector<uint8_t> flat;
    ASSERT_EQ(r.instance().flatten(flat), PF_Err_NONE);
    ASSERT_EQ(r.instance().resetup(zolhost::handles::newHostHandle(record)), PF_Err_NONE);
    Layer in(160, 96);
    in.fill(255, 255, 255, 255);
    r.set({"Offset=1"});
    const Frame f = r.frame(&in);
    EXPECT_EQ(r.lastResult, PF_Err_NONE);
    EXPECT_TRUE(allZero(f));
}

// A symbol larger than its cell cannot come from the edit; drawn, each cell
// would fill and read a bitmap of the symbol's garbage size (a fuzzer's
// 117-byte record took 78 s for one 64x36 frame). The render refuses it at
// once, leaves the frame transparent and says why.
struct DamagedTable {
    const char* name;
    int32_t cellWidth, cellHeight, symbolWidth, symbolHeight;
    const char* why;
};

class DamagedTables : public ::testing::TestWithParam<DamagedTable> {};

TEST_P(DamagedTables, AreRefusedWithAReasonAndATransparentFrame) {
    const DamagedTable& c = GetParam();
    DigitalizerRender r(64, 36);
    std::vector<uint8_t> record = zolhost::handles::bytes(r.instance().sequenceData());
    ASSERT_EQ(record.size(), 160u);
    const int32_t words[] = {c.cellWidth, c.cellHeight};
    std::memcpy(record.data(), words, sizeof words);
    // The second of the two entries gets the size.
    const int32_t size[] = {c.symbolWidth, c.symbolHeight};
    std::memcpy(record.data() + 12 + 74 + 4, size, sizeof size);
    std::vector<uint8_t> flat;
    ASSERT_EQ(r.instance().flatten(flat), PF_Err_NONE);
    ASSERT_EQ(r.instance().resetup(zolhost::handles::newHostHandle(record)), PF_Err_NONE);
    Layer in(64, 36);
    in.fill(255, 255, 255, 255);
    r.set({"Offset=1"});
    const Frame f = r.frame(&in);
    EXPECT_EQ(r.lastResult, PF_Err_INTERNAL);
    EXPECT_TRUE(allZero(f));
    EXPECT_NE(r.instance().lastMessage().find("the symbol set is damaged: "), std::string::npos)
        << r.instance().lastMessage();
    EXPECT_NE(r.instance().lastMessage().find(c.why), std::string::npos) << r.instance().lastMessage();
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedTables,
    ::testing::Values(DamagedTable{"Wider", 7, 16, 1854, 16, "symbol 2 is 1854x16 pixels, outside its cell of 7x16"},
                      DamagedTable{"Taller", 8, 16, 8, 3584, "symbol 2 is 8x3584 pixels, outside its cell of 8x16"},
                      DamagedTable{"Negative", 8, 16, -3, 16, "symbol 2 is -3x16 pixels"},
                      DamagedTable{"NoCell", 8, 0, 8, 0, "its cell of 8x0 pixels is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fuzzer's record itself, as the project reader would never pass it on
// but another host might.
TEST(DigitalizerRender, TheFuzzersOversizedSymbolRecordIsRefused) {
    std::ifstream file(std::string(DIGITALIZER_FIXTURES) + "/oversized_symbol_record.bin", std::ios::binary);
    const std::vector<uint8_t> record((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(record.size(), 117u);
    DigitalizerRender r(64, 36);
    std::vector<uint8_t> flat;
    ASSERT_EQ(r.instance().flatten(flat), PF_Err_NONE);
    ASSERT_EQ(r.instance().resetup(zolhost::handles::newHostHandle(record)), PF_Err_NONE);
    Layer in(64, 36);
    in.fill(255, 255, 255, 255);
    const Frame f = r.frame(&in);
    EXPECT_EQ(r.lastResult, PF_Err_INTERNAL);
    EXPECT_TRUE(allZero(f));
}

}  // namespace

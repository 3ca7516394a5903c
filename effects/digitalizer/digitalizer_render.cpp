// The digitalizer's render: the input layer cut into equal cells, each cell
// redrawn as the symbol whose ink coverage matches its brightness, in the
// cell's average colour, on a transparent frame. Error spreading
// ("Mistake") and ordered dithering ("Excitation Matrix") refine the choice.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effects/digitalizer/digitalizer.h"
#include "framework/render_frame.h"
#include "framework/sequence_data.h"
#include "platform/gdi/gdi.h"

namespace {

using namespace digitalizer;

// 2 x 2 pattern added to the brightness, 4 x 4 pattern (times 32) added to
// the colour and alpha, indexed [row][column].
constexpr float kBrightnessMatrix[2][2] = {{-0.5f, 0.0f}, {0.5f, -0.25f}};
constexpr float kColorMatrix[4][4] = {{-0.5f, 0.0f, -0.375f, 0.125f},
                                      {0.25f, -0.25f, 0.375f, -0.125f},
                                      {-0.3125f, 0.1875f, -0.4375f, 0.0625f},
                                      {0.4375f, -0.0625f, 0.3125f, -0.1875f}};

// 1/255 as the byte scales are written, in single precision like every
// intermediate of a cell: a white cell is then exactly brightness 1.
constexpr float kByteScale = 0.003921569f;

// The whole part, toward zero, held inside the 32-bit range: a damaged
// record or an extreme scale must not make the conversion undefined. Sizes
// this large leave no cell in any frame anyway.
int32_t wholePart(double v) {
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

int32_t clampByte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

struct Symbol {
    float coverage = 0;
    int32_t width = 0;
    int32_t height = 0;
    char character = 0;
    LOGFONTA font{};
};

struct SymbolTable {
    int32_t cellWidth = 1;
    int32_t cellHeight = 1;
    std::vector<Symbol> symbols;  // ascending coverage, as the edit left them
};

// The cell is the largest symbol, at least 1 x 1, whenever the edit made the
// table. A table that breaks this is damaged, and drawing it would be
// unbounded: each cell draws its symbol into a bitmap of the symbol's own
// size, so a garbage size of thousands of pixels per cell turns one small
// frame into minutes of work. Says what is wrong, or nothing.
std::string tableDamage(const SymbolTable& t) {
    char why[160] = "";
    if (t.cellWidth < 1 || t.cellHeight < 1) {
        std::snprintf(why, sizeof why, "its cell of %dx%d pixels is empty",
                      static_cast<int>(t.cellWidth), static_cast<int>(t.cellHeight));
        return why;
    }
    for (size_t n = 0; n < t.symbols.size(); ++n) {
        const Symbol& s = t.symbols[n];
        if (s.width < 0 || s.height < 0 || s.width > t.cellWidth || s.height > t.cellHeight) {
            std::snprintf(why, sizeof why, "symbol %zu is %dx%d pixels, outside its cell of %dx%d",
                          n + 1, static_cast<int>(s.width), static_cast<int>(s.height),
                          static_cast<int>(t.cellWidth), static_cast<int>(t.cellHeight));
            return why;
        }
    }
    return {};
}

// The table as the record holds it; a record that claims more entries than
// it has keeps those it really holds.
SymbolTable readTable(const LockedRecord& record) {
    SymbolTable t;
    t.cellWidth = record.load32(offsetof(SymbolSetRecord, cellWidth));
    t.cellHeight = record.load32(offsetof(SymbolSetRecord, cellHeight));
    const int32_t count = StoredSymbolCount(record);
    t.symbols.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = record.bytes() + kSymbolEntriesOffset +
                           static_cast<size_t>(i) * StoredSymbolLayout::size;
        Symbol& s = t.symbols[static_cast<size_t>(i)];
        std::memcpy(&s.coverage, e + StoredSymbolLayout::coverage, 4);
        s.width = LoadLE32(e + StoredSymbolLayout::width);
        s.height = LoadLE32(e + StoredSymbolLayout::height);
        s.character = static_cast<char>(e[StoredSymbolLayout::symbol]);
        std::memcpy(&s.font, e + StoredSymbolLayout::font, sizeof s.font);
    }
    return t;
}

// Work memory of one frame from the page allocator, zero-filled.
template <class T>
class Plane {
public:
    Plane() = default;
    bool allocate(size_t count) {
        data_ = static_cast<T*>(
            VirtualAlloc(nullptr, count * sizeof(T), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (data_) std::memset(data_, 0, count * sizeof(T));
        return data_ != nullptr;
    }
    ~Plane() {
        if (data_) VirtualFree(data_, 0, MEM_RELEASE);
    }
    Plane(const Plane&) = delete;
    Plane& operator=(const Plane&) = delete;
    T& operator[](size_t i) { return data_[i]; }

private:
    T* data_ = nullptr;
};

// The input layer as the cells read it. Pixels beyond the layer's own width
// and height (a layer smaller than the frame) are never read: they add
// nothing to a cell's sums, as pixels outside the frame do.
struct InputLayer {
    const uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int64_t rowBytes = 0;

    explicit InputLayer(const PF_LayerDef& ld) {
        if (!ld.data || ld.width <= 0 || ld.height <= 0 ||
            ld.rowbytes < 4 * static_cast<int64_t>(ld.width))
            return;
        data = reinterpret_cast<const uint8_t*>(ld.data);
        width = ld.width;
        height = ld.height;
        rowBytes = ld.rowbytes;
    }
};

struct CellAverage {
    float brightness = 0;
    int32_t red = 0, green = 0, blue = 0, alpha = 0;
};

// Sums over the cell's pixels, divided by the whole cell: pixels beyond a
// smaller input layer count as transparent.
CellAverage averageCell(const InputLayer& in, int32_t x0, int32_t y0, int32_t t, int32_t h,
                        int32_t frameWidth, int32_t frameHeight) {
    int64_t sumV = 0, sumA = 0, sumR = 0, sumG = 0, sumB = 0;
    const int32_t xEnd = std::min({x0 + t, frameWidth, in.width});
    const int32_t yEnd = std::min({y0 + h, frameHeight, in.height});
    for (int32_t y = y0; y < yEnd && x0 < xEnd; ++y) {
        const uint8_t* p = in.data + y * in.rowBytes + 4 * static_cast<int64_t>(x0);
        for (int32_t x = x0; x < xEnd; ++x, p += 4) {
            const int32_t a = p[0], r = p[1], g = p[2], b = p[3];
            int32_t v = std::max({r, g, b});
            if (a < 255) v = static_cast<int32_t>(static_cast<float>(v * a) * kByteScale);
            sumV += v;
            sumA += a;
            sumR += r;
            sumG += g;
            sumB += b;
        }
    }
    const float area = static_cast<float>(t) * static_cast<float>(h);
    CellAverage c;
    c.brightness = static_cast<float>(sumV) / area * kByteScale;
    c.red = wholePart(static_cast<float>(sumR) / area);
    c.green = wholePart(static_cast<float>(sumG) / area);
    c.blue = wholePart(static_cast<float>(sumB) / area);
    c.alpha = std::min(wholePart(static_cast<float>(sumA) / area), 255);
    return c;
}

// Reads the bitmap selected into a DC as GetPixel would, straight from its
// store when the platform offers one.
class BitmapReader {
public:
    BitmapReader(HDC dc, HBITMAP bitmap) : dc_(dc) {
        if (ZolGetBitmapBits(bitmap, &bits_) && bits_.bits && bits_.bitsPerPixel == 32)
            direct_ = true;
    }
    // The red byte of pixel (x, y), inside the bitmap.
    int red(int x, int y) const {
        if (!direct_) {
            const COLORREF c = GetPixel(dc_, x, y);
            return c == CLR_INVALID ? 255 : GetRValue(c);
        }
        const auto* row =
            static_cast<const uint8_t*>(bits_.bits) + static_cast<ptrdiff_t>(y) * bits_.stride;
        return static_cast<int>((reinterpret_cast<const uint32_t*>(row)[x] >> 16) & 0xFFu);
    }

private:
    HDC dc_;
    ZolBitmapBits bits_{};
    bool direct_ = false;
};

struct OutputFrame {
    uint8_t* data;
    int32_t width, height;
    int64_t rowBytes;
};

struct CellColour {
    int32_t red, green, blue, alpha;
};

// The symbol drawn black on its own white bitmap at the cell's scale, then
// written centred into the cell in the cell's colour: every inked pixel
// replaces the frame's pixel.
void drawSymbol(HDC screen, HDC memory, const Symbol& s, float cellScale, int32_t cellX,
                int32_t cellY, int32_t t, int32_t h, const CellColour& colour,
                const OutputFrame& out) {
    const int32_t sw = wholePart(s.width * cellScale);
    const int32_t sh = wholePart(s.height * cellScale);
    if (sw <= 0 || sh <= 0) return;
    HBITMAP bitmap = CreateCompatibleBitmap(screen, sw, sh);
    if (!bitmap) return;
    LOGFONTA lf = s.font;
    lf.lfHeight = wholePart(lf.lfHeight * cellScale);
    HFONT font = CreateFontIndirectA(&lf);
    if (!font) {
        DeleteObject(bitmap);
        return;
    }
    HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
    HGDIOBJ previousFont = SelectObject(memory, font);
    RECT all{0, 0, sw, sh};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TextOutA(memory, 0, 0, &s.character, 1);

    // The halves round toward minus infinity.
    const int64_t x0 = cellX + static_cast<int64_t>(std::floor((t - static_cast<double>(sw)) / 2));
    const int64_t y0 = cellY + static_cast<int64_t>(std::floor((h - static_cast<double>(sh)) / 2));
    const BitmapReader pixels(memory, bitmap);
    const int32_t yFrom = static_cast<int32_t>(std::max<int64_t>(0, -y0));
    const int32_t yTo = static_cast<int32_t>(std::min<int64_t>(sh, out.height - y0));
    const int32_t xFrom = static_cast<int32_t>(std::max<int64_t>(0, -x0));
    const int32_t xTo = static_cast<int32_t>(std::min<int64_t>(sw, out.width - x0));
    for (int32_t y = yFrom; y < yTo; ++y) {
        uint8_t* row = out.data + (y0 + y) * out.rowBytes;
        for (int32_t x = xFrom; x < xTo; ++x) {
            const int c = pixels.red(x, y);
            if (c == 255) continue;
            int32_t a = 255 - c;
            if (colour.alpha != 255) {
                const float scaled =
                    static_cast<float>(colour.alpha) * kByteScale * static_cast<float>(255 - c);
                a = std::min(static_cast<int32_t>(scaled), 255);
            }
            uint8_t* p = row + 4 * (x0 + x);
            p[0] = static_cast<uint8_t>(a);
            p[1] = static_cast<uint8_t>(colour.red);
            p[2] = static_cast<uint8_t>(colour.green);
            p[3] = static_cast<uint8_t>(colour.blue);
        }
    }

    if (previousFont) SelectObject(memory, previousFont);
    if (previousBitmap) SelectObject(memory, previousBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
}

struct Switches {
    bool mistakeIntensive, matrixIntensive, mistakeColor, matrixColor;
};

}  // namespace

PF_Err RenderDigitalizer(PF_InData* in_data, PF_OutData* out_data, PF_ParamList params,
                         PF_LayerDef* output) {
    if (!in_data || !params || !output || !output->data || output->width <= 0 ||
        output->height <= 0 || output->rowbytes < 4 * static_cast<int64_t>(output->width))
        return PF_Err_BAD_CALLBACK_PARAM;
    const OutputFrame out{reinterpret_cast<uint8_t*>(output->data), output->width, output->height,
                          output->rowbytes};
    ClearOutput(*output);
    if (!in_data->sequence_data) return PF_Err_NONE;

    const double scaleFonts = FloatValue(params, kScaleFonts);
    const double offset = FloatValue(params, kOffset);
    const double leaving = FloatValue(params, kLeaving);
    const double tracking = FloatValue(params, kTracking);
    const Switches on{CheckboxValue(params, kMistakeIntensive) != 0,
                      CheckboxValue(params, kExcitationMatrixIntensive) != 0,
                      CheckboxValue(params, kMistakeColor) != 0,
                      CheckboxValue(params, kExcitationMatrixColor) != 0};
    const float cellScale =
        static_cast<float>(RenderScaleFor(out.width, in_data->width) * scaleFonts);
    const InputLayer input(ParamAt(params, kInputLayer).ld);

    LockedRecord record(in_data, in_data->sequence_data);
    const SymbolTable table = readTable(record);
    if (table.symbols.empty()) return PF_Err_NONE;
    if (const std::string why = tableDamage(table); !why.empty()) {
        // The frame stays transparent and the host hears why, rather than
        // taking an empty frame for a finished one.
        if (out_data)
            std::snprintf(out_data->return_msg, sizeof out_data->return_msg,
                          "the symbol set is damaged: %s; edit the symbols to build it anew",
                          why.c_str());
        return PF_Err_INTERNAL;
    }
    const int32_t t = std::max(wholePart(wholePart(table.cellWidth + tracking) * cellScale), 2);
    const int32_t h = std::max(wholePart(wholePart(table.cellHeight + leaving) * cellScale), 2);
    const int32_t columns = out.width / t, rows = out.height / h;
    if (columns <= 0 || rows <= 0) return PF_Err_NONE;

    const size_t planeSize = (static_cast<size_t>(columns) + 1) * (static_cast<size_t>(rows) + 1);
    Plane<float> brightnessError;
    Plane<int32_t> redError, greenError, blueError;
    if (on.mistakeIntensive && !brightnessError.allocate(planeSize)) return PF_Err_OUT_OF_MEMORY;
    if (on.mistakeColor && (!redError.allocate(planeSize) || !greenError.allocate(planeSize) ||
                            !blueError.allocate(planeSize)))
        return PF_Err_OUT_OF_MEMORY;

    HDC screen = GetDC(nullptr);
    HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
    if (!memory) {
        if (screen) ReleaseDC(nullptr, screen);
        return PF_Err_OUT_OF_MEMORY;
    }

    const size_t last = table.symbols.size() - 1;
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            const size_t k =
                static_cast<size_t>(i) * static_cast<size_t>(columns) + static_cast<size_t>(j);
            CellAverage cell;
            if (input.data) cell = averageCell(input, j * t, i * h, t, h, out.width, out.height);

            CellColour colour{cell.red, cell.green, cell.blue, cell.alpha};
            if (on.mistakeColor || on.matrixColor) {
                if (on.mistakeColor) {
                    colour.red += redError[k];
                    colour.green += greenError[k];
                    colour.blue += blueError[k];
                }
                if (on.matrixColor) {
                    const float e = kColorMatrix[i % 4][j % 4] * 32;
                    colour.red = static_cast<int32_t>(colour.red + e);
                    colour.green = static_cast<int32_t>(colour.green + e);
                    colour.blue = static_cast<int32_t>(colour.blue + e);
                    colour.alpha = static_cast<int32_t>(colour.alpha + e);
                }
                colour.red = clampByte(colour.red);
                colour.green = clampByte(colour.green);
                colour.blue = clampByte(colour.blue);
                colour.alpha = clampByte(colour.alpha);
            }

            float b = cell.brightness;
            if (on.mistakeIntensive) b += brightnessError[k];
            if (on.matrixIntensive) b += kBrightnessMatrix[i % 2][j % 2];
            b = static_cast<float>(b + offset);

            size_t chosen = last;
            for (size_t n = 0; n < table.symbols.size(); ++n)
                if (table.symbols[n].coverage >= b) {
                    chosen = n;
                    break;
                }

            if (on.mistakeIntensive || on.mistakeColor) {
                // kept-oddity: the error is the chosen coverage less the
                // brightness, passed on with that sign, so a cell given
                // more ink than it asked for lends its neighbours more.
                const float f = chosen != last ? table.symbols[chosen].coverage - b : 1 - b;
                // kept-oddity: the entries are overwritten, not summed,
                // and the planes' rows are C entries apart, so the entry
                // after the last column is the first cell of the next row.
                const size_t right = k + 1;
                const size_t below =
                    (static_cast<size_t>(i) + 1) * static_cast<size_t>(columns) + j;
                const size_t belowRight = below + 1;
                if (on.mistakeIntensive) {
                    brightnessError[right] = 0.375f * f;
                    brightnessError[below] = 0.375f * f;
                    brightnessError[belowRight] = 0.25f * f;
                }
                if (on.mistakeColor) {
                    const int32_t side = wholePart(95.625f * f);
                    const int32_t diagonal = wholePart(63.75f * f);
                    for (Plane<int32_t>* plane : {&redError, &greenError, &blueError}) {
                        (*plane)[right] = side;
                        (*plane)[below] = side;
                        (*plane)[belowRight] = diagonal;
                    }
                }
            }

            drawSymbol(screen, memory, table.symbols[chosen], cellScale, j * t, i * h, t, h, colour,
                       out);
        }
    }

    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return PF_Err_NONE;
}

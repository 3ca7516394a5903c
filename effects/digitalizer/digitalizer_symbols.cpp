// The digitalizer's symbols: how one is measured and how much of its cell
// it inks, and the set a new instance starts with.
#include <algorithm>
#include <cstring>

#include "effects/digitalizer/digitalizer.h"
#include "framework/sequence_data.h"
#include "platform/gdi/gdi.h"

namespace {

// The new set holds two entries, the space and the "0", in that order. The render picks the first
// entry whose coverage reaches a cell's brightness, so this order is the order it searches.
constexpr int32_t kInitialCount = 2;
// 12 header bytes plus two 74-byte entries make 160 bytes.
constexpr size_t kInitialRecordSize = kSymbolEntriesOffset + kInitialCount * StoredSymbolLayout::size;
constexpr int32_t kSymbolFlatSize = 160;
static_assert(kInitialRecordSize == 160);
// The font is copied raw into the 60 bytes the entry layout reserves for it. A different size
// would overrun the entry or leave some font bytes unwritten.
static_assert(sizeof(LOGFONTA) == StoredSymbolLayout::fontSize);

// The font is zero-filled first, so every field not set below is 0. The 6-byte copy includes the
// face name's terminating null.
LOGFONTA initialFont() {
    LOGFONTA f;
    std::memset(&f, 0, sizeof f);
    f.lfHeight = 14;
    f.lfWeight = FW_NORMAL;
    f.lfQuality = PROOF_QUALITY;
    std::memcpy(f.lfFaceName, "Arial", 6);
    return f;
}

struct StoredEntry {
    char symbol = 0;
    LOGFONTA font{};
    SymbolMetrics metrics;
};

// Coverage is written as raw native float bytes, to match the render's memcpy read. Width and
// height are written little-endian, to match its LoadLE32 reads.
void writeEntry(uint8_t* entry, const StoredEntry& e) {
    std::memcpy(entry + StoredSymbolLayout::coverage, &e.metrics.coverage, 4);
    StoreLE32(entry + StoredSymbolLayout::width, e.metrics.width);
    StoreLE32(entry + StoredSymbolLayout::height, e.metrics.height);
    entry[StoredSymbolLayout::symbol] = static_cast<uint8_t>(e.symbol);
    // The byte after the symbol is never written.
    std::memcpy(entry + StoredSymbolLayout::font, &e.font, sizeof e.font);
}

}  // namespace

// The metrics stay default-constructed if the font cannot be created or the extent call fails. The
// DC's previous font is selected back before the font is deleted.
SymbolMetrics MeasureSymbol(HDC dc, const LOGFONTA& font, char symbol) {
    SymbolMetrics m;
    HFONT created = CreateFontIndirectA(&font);
    if (!created) return m;
    HGDIOBJ previous = SelectObject(dc, created);
    SIZE extent{};
    if (GetTextExtentPoint32A(dc, &symbol, 1, &extent)) {
        m.width = extent.cx;
        m.height = extent.cy;
    }
    if (previous) SelectObject(dc, previous);
    DeleteObject(created);
    return m;
}

// Ink per pixel is 255 minus its red byte, averaged over the box and scaled by 1/255. Example: in
// a 10x10 box with 50 black pixels, ink is 12750; divided by 100 that is 127.5, times 1/255 gives
// 0.5.
float SymbolInkCoverage(HDC dc, const LOGFONTA& font, char symbol, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0.0f;
    HFONT created = CreateFontIndirectA(&font);
    // Compatible with a memory DC, the bitmap is one bit deep: every pixel
    // reads back black or white.
    HBITMAP cell = CreateCompatibleBitmap(dc, width, height);
    // On failure, whichever of the font and the bitmap was created is deleted, and the coverage is
    // 0.
    if (!created || !cell) {
        if (created) DeleteObject(created);
        if (cell) DeleteObject(cell);
        return 0.0f;
    }
    HGDIOBJ previousFont = SelectObject(dc, created);
    HGDIOBJ previousBitmap = SelectObject(dc, cell);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    COLORREF previousColour = SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 0, 0, &symbol, 1);

    uint64_t ink = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            // A pixel that GetPixel cannot read adds no ink.
            if (c != CLR_INVALID) ink += 255u - GetRValue(c);
        }
    // The coverage is relative to the symbol's own box, not to the cell.
    double coverage = static_cast<double>(ink) / (static_cast<double>(width) * height);

    SetTextColor(dc, previousColour);
    if (previousBitmap) SelectObject(dc, previousBitmap);
    if (previousFont) SelectObject(dc, previousFont);
    DeleteObject(cell);
    DeleteObject(created);
    return static_cast<float>(coverage * 0.003921569);
}

// The count is capped at the entries the record can really hold. Example: a 100-byte record has
// room for (100-12)/74 = 1 entry, so a stored count of 5 reads as 1. A negative count reads as 0.
int32_t StoredSymbolCount(const LockedRecord& record) {
    const int32_t count = record.load32(offsetof(SymbolSetRecord, count));
    const size_t room = record.size() > kSymbolEntriesOffset
                            ? (record.size() - kSymbolEntriesOffset) / StoredSymbolLayout::size
                            : 0;
    if (count < 0) return 0;
    return static_cast<size_t>(count) > room ? static_cast<int32_t>(room) : count;
}

PF_Err SetupSymbolSetSequence(PF_InData* in_data, PF_OutData* out_data) {
    StoredEntry entries[kInitialCount];
    entries[0].symbol = ' ';
    entries[0].font = initialFont();
    entries[1].symbol = '0';
    entries[1].font = entries[0].font;

    // If no DC can be made, the cell falls back to 1 x 1 below and no coverage is computed.
    int32_t cellWidth = 0, cellHeight = 0;
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        for (StoredEntry& e : entries) e.metrics = MeasureSymbol(dc, e.font, e.symbol);
        for (const StoredEntry& e : entries) {
            cellWidth = std::max(cellWidth, e.metrics.width);
            cellHeight = std::max(cellHeight, e.metrics.height);
        }
        // The space of a new set counts as no ink at all; only the "0" is
        // inked and weighed against the cell.
        StoredEntry& zero = entries[1];
        float ink = SymbolInkCoverage(dc, zero.font, zero.symbol, zero.metrics.width, zero.metrics.height);
        // The ink is rescaled from the symbol's box to the cell: coverage times symbol area over
        // cell area. Example: an 8x16 "0" in a 10x16 cell keeps 128/160 of its ink.
        if (cellWidth > 0 && cellHeight > 0)
            zero.metrics.coverage = ink * static_cast<float>(zero.metrics.width) *
                                    static_cast<float>(zero.metrics.height) /
                                    (static_cast<float>(cellWidth) * static_cast<float>(cellHeight));
        DeleteDC(dc);
    }
    // The record's cell must be at least 1 x 1, or the render's damage check rejects the table.
    cellWidth = std::max(cellWidth, 1);
    cellHeight = std::max(cellHeight, 1);

    return CreateSequenceRecord(in_data, out_data, kInitialRecordSize, kSymbolFlatSize, [&](uint8_t* r) {
        StoreLE32(r + offsetof(SymbolSetRecord, cellWidth), cellWidth);
        StoreLE32(r + offsetof(SymbolSetRecord, cellHeight), cellHeight);
        StoreLE32(r + offsetof(SymbolSetRecord, count), kInitialCount);
        for (int32_t i = 0; i < kInitialCount; ++i)
            writeEntry(r + kSymbolEntriesOffset + i * StoredSymbolLayout::size, entries[i]);
    });
}

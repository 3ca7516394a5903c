// The digitalizer's sequence data: its symbols, each with its ink coverage,
// size, character and font.
#pragma once

#include <cstddef>
#include <cstdint>

// A header, then `count` entries of 74 bytes.
struct SymbolSetRecord {
    int32_t cellWidth;   // largest symbol width, at least 1
    int32_t cellHeight;  // largest symbol height, at least 1
    int32_t count;
};
static_assert(sizeof(SymbolSetRecord) == 12);

// Offsets inside one stored symbol entry.
struct StoredSymbolLayout {
    static constexpr size_t coverage = 0;  // float32, relative ink coverage
    static constexpr size_t width = 4;     // int32, pixels
    static constexpr size_t height = 8;    // int32, pixels
    static constexpr size_t symbol = 12;   // the character
    static constexpr size_t font = 14;     // a 60-byte logical font
    static constexpr size_t fontSize = 60;
    static constexpr size_t size = 74;
};
inline constexpr size_t kSymbolEntriesOffset = sizeof(SymbolSetRecord);

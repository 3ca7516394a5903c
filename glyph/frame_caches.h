// Results the engine would otherwise rebuild for every character of every
// frame. Every entry is keyed by all the inputs its result depends on, so a
// hit gives exactly what the platform would have answered; drawing with and
// without the caches gives the same bytes. The frame scope owns one set for
// its frame and drops it with the frame; a driver whose layout document
// lives across frames draws with that document's set instead, which goes
// with the document (FrameScope::useDocumentCaches). ZOL_NO_CACHE=1 in the
// environment turns them all off (for tests and for bisecting).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gdi/gdi.h"

namespace glyph::detail {

// The platform's path of one character in one font, as GetPath gave it.
struct CachedPath {
    int count = 0;  // GetPath's count; the points are kept only above 5
    std::vector<POINT> points;
    std::vector<uint8_t> types;
};

// What the oversampled path's reduction made of one filled work bitmap:
// the 4x nibble pairs or the 8x coverage bytes, for a box of `boxHeight`
// sample rows of which the bitmap holds rows from `firstRow` on.
struct CachedCoverage {
    int oversampling = 0;
    int firstRow = 0;
    int boxHeight = 0;
    std::vector<uint8_t> values;
};

// A work bitmap's store after one outline was stroked and filled into it;
// fills are kept only into a bitmap that was all one colour before.
struct CachedFill {
    std::vector<uint8_t> after;
    POINT position{0, 0};  // the DC's pen position after the fill
    // The reductions of `after` made so far (the bitmap's shape is in the
    // fill's key; the frame's engine rules are the same for all entries).
    std::vector<CachedCoverage> coverage;
};

class FrameCaches {
public:
    // Upper bounds of one frame's caches; past them nothing more is kept
    // (the draw goes on uncached). Kept reductions count towards the fills'
    // bytes. The hashes of fills seen once take at most 65536 slots (8 bytes
    // each and the set's own), forgotten all at once when full.
    static constexpr size_t kMaxPaths = 4096;
    static constexpr size_t kMaxPathBytes = size_t{16} << 20;
    static constexpr size_t kMaxFills = 8192;
    static constexpr size_t kMaxFillBytes = size_t{48} << 20;
    // Larger bitmaps (huge or flying letters) seldom repeat; copying them
    // in and out costs more than it saves.
    static constexpr size_t kMaxFillStore = size_t{256} << 10;

    // The path of `character` in the font of `logical`, or null.
    const CachedPath* findPath(const LOGFONTA& logical, unsigned char character) const;
    // Keeps a copy; false when it is over the bounds or memory ran out.
    bool keepPath(const LOGFONTA& logical, unsigned char character, int count, const POINT* points,
                  const uint8_t* types) noexcept;

    // A fill is keyed by everything the platform's path fill reads: the
    // integer points and types replayed, the bitmap's shape and the one
    // colour it held before, the DC's pen, brush, fill mode and pen position
    // (callers build the key).
    CachedFill* findFill(const std::string& key);
    // The entry kept, or null when it is over the bounds or memory ran out.
    // A fill is kept the second time its key comes: most of a frame's
    // letters repeat, a flying or morphing letter never does, and copying
    // those would cost more than the hits save.
    CachedFill* keepFill(std::string key, const uint8_t* after, size_t bytes,
                         POINT position) noexcept;

    // The fill that has just been made into `bitmap` (selected into `dc`),
    // whose store holds the entry's `after`: the reduction that follows it
    // may take or keep its coverage there. `storeLater`: the store has not
    // been written yet (a hit whose reduction is kept already needs no
    // store); the reduction writes it when it does need it, and so does the
    // mark when it goes unused. Any later fill clears the mark; taking it
    // clears it too, so a mark never outlives the one reduction that
    // follows its fill.
    void markFill(HDC dc, HGDIOBJ bitmap, CachedFill* entry, bool storeLater) noexcept;
    void clearMark() noexcept;
    struct Taken {
        CachedFill* entry = nullptr;
        bool storeLater = false;
    };
    Taken takeMark(HDC dc, HGDIOBJ bitmap) noexcept;
    // Writes an entry's `after` into the store of `bitmap`.
    static bool writeStore(HGDIOBJ bitmap, const CachedFill& entry) noexcept;
    // A reduction's values, or null.
    static const CachedCoverage* findCoverage(const CachedFill& entry, int oversampling,
                                              int firstRow, int boxHeight);
    void keepCoverage(CachedFill* entry, int oversampling, int firstRow, int boxHeight,
                      const uint8_t* values, size_t bytes) noexcept;

    size_t pathBytes() const { return pathBytes_; }
    size_t fillBytes() const { return fillBytes_; }

    // Caches that outlive a frame (a document's) start again from empty
    // when a bound is reached, instead of keeping nothing more; a frame's
    // own caches end with the frame anyway.
    void startAgainWhenFull() { startAgain_ = true; }

private:
    static std::string key(const LOGFONTA& logical, unsigned char character);
    std::unordered_map<std::string, CachedPath> paths_;
    size_t pathBytes_ = 0;
    std::unordered_map<std::string, CachedFill> fills_;
    size_t fillBytes_ = 0;
    struct Mark {
        HDC dc = nullptr;
        HGDIOBJ bitmap = nullptr;
        CachedFill* entry = nullptr;
        bool storeLater = false;
    };
    Mark marked_;
    bool startAgain_ = false;
    // Hashes of the keys of fills seen once and not kept.
    std::unordered_set<size_t> seenOnce_;
    static constexpr size_t kMaxSeenOnce = 65536;
    void clear() noexcept;
};

// Whether caching is allowed in this process (ZOL_NO_CACHE unset or 0).
bool cachesAllowed();
// The caches of the frame being drawn; null outside a frame scope or when
// caching is off.
FrameCaches* frameCaches();
// For the frame scope only.
void setFrameCaches(FrameCaches* caches);

}  // namespace glyph::detail

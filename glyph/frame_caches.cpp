/*
 * Keeps one frame's cached glyph paths, path fills and coverage reductions, each under size and
 * count bounds counted in approximate bytes. Paths are keyed by the logical font and the
 * character; fills by a caller-built string, and a fill is stored only the second time its key is
 * seen; reductions hang off the fill entry they were made from. A single mark ties the latest fill
 * to the reduction after it and may owe that fill's store a write. When a bound is hit, a set told
 * to start again empties itself, or else refuses more entries. A process-wide pointer names the
 * set in use.
 */
#include "glyph/frame_caches.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace glyph::detail {

namespace {
FrameCaches* g_active = nullptr;
}  // namespace

std::string FrameCaches::key(const LOGFONTA& logical, unsigned char character) {
    // Every field of the logical font, the face name only up to its end (the
    // bytes after the terminator mean nothing to the platform).
    LOGFONTA clean = logical;
    // strnlen stops at the field's size when the name has no terminator, so the memset then clears
    // nothing.
    const size_t n = strnlen(logical.lfFaceName, sizeof logical.lfFaceName);
    std::memset(clean.lfFaceName + n, 0, sizeof clean.lfFaceName - n);
    std::string k(reinterpret_cast<const char*>(&clean), sizeof clean);
    k.push_back(static_cast<char>(character));
    return k;
}

const CachedPath* FrameCaches::findPath(const LOGFONTA& logical, unsigned char character) const {
    // Building the key may throw; a failure counts as a miss.
    try {
        const auto it = paths_.find(key(logical, character));
        return it == paths_.end() ? nullptr : &it->second;
    } catch (...) {
        return nullptr;
    }
}

bool FrameCaches::keepPath(const LOGFONTA& logical, unsigned char character, int count,
                           const POINT* points, const uint8_t* types) noexcept {
    try {
        // Points are copied only for more than five of them with both arrays given; otherwise the
        // entry holds only GetPath's count.
        const size_t kept = count > 5 && points && types ? static_cast<size_t>(count) : 0;
        // Each kept point costs its POINT and its type byte, plus the entry and a LOGFONTA for the
        // key; e.g. 100 points cost 900 bytes plus those two.
        const size_t bytes = kept * (sizeof(POINT) + 1) + sizeof(CachedPath) + sizeof(LOGFONTA);
        if (startAgain_ && (paths_.size() >= kMaxPaths || pathBytes_ + bytes > kMaxPathBytes))
            clear();
        // Checked again after a possible clear: an entry too large for an empty set is still
        // refused.
        if (paths_.size() >= kMaxPaths || pathBytes_ + bytes > kMaxPathBytes) return false;
        CachedPath entry;
        entry.count = count;
        entry.points.assign(points, points + kept);
        entry.types.assign(types, types + kept);
        // A key already present keeps the old entry, adds no bytes and still returns true.
        if (paths_.emplace(key(logical, character), std::move(entry)).second) pathBytes_ += bytes;
        return true;
    } catch (...) {
        return false;
    }
}

CachedFill* FrameCaches::findFill(const std::string& key) {
    const auto it = fills_.find(key);
    return it == fills_.end() ? nullptr : &it->second;
}

CachedFill* FrameCaches::keepFill(std::string key, const uint8_t* after, size_t bytes,
                                  POINT position) noexcept {
    try {
        const size_t cost = key.size() + bytes + sizeof(CachedFill);
        if (bytes > kMaxFillStore) return nullptr;
        const size_t hash = std::hash<std::string>{}(key);
        // First sighting: the hash is recorded and nothing is stored; the second sighting erases
        // the hash and stores the fill.
        if (seenOnce_.erase(hash) == 0) {
            // Forgetting all hashes at once means every pending key needs two more sightings
            // before it is stored.
            if (seenOnce_.size() >= kMaxSeenOnce) seenOnce_.clear();
            seenOnce_.insert(hash);
            return nullptr;
        }
        if (startAgain_ && (fills_.size() >= kMaxFills || fillBytes_ + cost > kMaxFillBytes))
            clear();
        if (fills_.size() >= kMaxFills || fillBytes_ + cost > kMaxFillBytes) return nullptr;
        CachedFill entry;
        entry.after.assign(after, after + bytes);
        entry.position = position;
        const auto [it, added] = fills_.emplace(std::move(key), std::move(entry));
        // A key already present returns null, with its hash already erased.
        if (!added) return nullptr;
        fillBytes_ += cost;
        return &it->second;
    } catch (...) {
        return nullptr;
    }
}

void FrameCaches::clear() noexcept {
    // Only between draws: no entry is in use (the mark goes first).
    clearMark();
    paths_.clear();
    pathBytes_ = 0;
    fills_.clear();
    fillBytes_ = 0;
    seenOnce_.clear();
}

void FrameCaches::markFill(HDC dc, HGDIOBJ bitmap, CachedFill* entry, bool storeLater) noexcept {
    // An earlier mark is settled first, writing any store it still owes.
    clearMark();
    marked_ = Mark{dc, bitmap, entry, storeLater};
}

void FrameCaches::clearMark() noexcept {
    // A store left unwritten gets its fill after all (a bitmap that is gone
    // by now is refused by its handle).
    if (marked_.entry && marked_.storeLater) writeStore(marked_.bitmap, *marked_.entry);
    marked_ = Mark{};
}

FrameCaches::Taken FrameCaches::takeMark(HDC dc, HGDIOBJ bitmap) noexcept {
    // A different DC or bitmap settles the old mark and hands back nothing.
    if (!marked_.entry || marked_.dc != dc || marked_.bitmap != bitmap) {
        clearMark();
        return {};
    }
    // On a match the pending store is handed to the caller, not written here.
    const Taken taken{marked_.entry, marked_.storeLater};
    marked_ = Mark{};
    return taken;
}

bool FrameCaches::writeStore(HGDIOBJ bitmap, const CachedFill& entry) noexcept {
    ZolBitmapBits bits{};
    // The store must be exactly the size of the kept bytes; a bitmap of another shape, or one
    // whose bits cannot be had, is left untouched.
    if (!bitmap || !ZolGetBitmapBits(static_cast<HBITMAP>(bitmap), &bits) || !bits.bits ||
        bits.stride <= 0 || bits.height <= 0 ||
        static_cast<size_t>(bits.stride) * static_cast<size_t>(bits.height) != entry.after.size())
        return false;
    std::memcpy(bits.bits, entry.after.data(), entry.after.size());
    return true;
}

const CachedCoverage* FrameCaches::findCoverage(const CachedFill& entry, int oversampling,
                                                int firstRow, int boxHeight) {
    for (const CachedCoverage& c : entry.coverage)
        if (c.oversampling == oversampling && c.firstRow == firstRow && c.boxHeight == boxHeight)
            return &c;
    return nullptr;
}

void FrameCaches::keepCoverage(CachedFill* entry, int oversampling, int firstRow, int boxHeight,
                               const uint8_t* values, size_t bytes) noexcept {
    try {
        const size_t cost = bytes + sizeof(CachedCoverage);
        // Counted against the fills' bytes, but never clears the set on the way, since that would
        // destroy the entry being added to.
        if (!entry || fillBytes_ + cost > kMaxFillBytes) return;
        if (findCoverage(*entry, oversampling, firstRow, boxHeight)) return;
        CachedCoverage c;
        c.oversampling = oversampling;
        c.firstRow = firstRow;
        c.boxHeight = boxHeight;
        c.values.assign(values, values + bytes);
        entry->coverage.push_back(std::move(c));
        fillBytes_ += cost;
    } catch (...) {}
}

bool cachesAllowed() {
    // Asked at every frame, so a test can draw the same frame both ways.
    const char* v = std::getenv("ZOL_NO_CACHE");
    // Caching is on when the variable is unset, empty or exactly "0"; any other value, such as "1"
    // or "no", turns it off.
    return !v || !*v || std::strcmp(v, "0") == 0;
}

FrameCaches* frameCaches() { return g_active; }

void setFrameCaches(FrameCaches* caches) { g_active = caches; }

}  // namespace glyph::detail

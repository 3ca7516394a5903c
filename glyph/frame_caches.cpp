#include "glyph/frame_caches.h"

#include <cstdlib>
#include <cstring>

namespace glyph::detail {

namespace {
FrameCaches* g_active = nullptr;
}  // namespace

std::string FrameCaches::key(const LOGFONTA& logical, unsigned char character) {
    // Every field of the logical font, the face name only up to its end (the
    // bytes after the terminator mean nothing to the platform).
    LOGFONTA clean = logical;
    const size_t n = strnlen(logical.lfFaceName, sizeof logical.lfFaceName);
    std::memset(clean.lfFaceName + n, 0, sizeof clean.lfFaceName - n);
    std::string k(reinterpret_cast<const char*>(&clean), sizeof clean);
    k.push_back(static_cast<char>(character));
    return k;
}

const CachedPath* FrameCaches::findPath(const LOGFONTA& logical, unsigned char character) const {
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
        const size_t kept = count > 5 && points && types ? static_cast<size_t>(count) : 0;
        const size_t bytes = kept * (sizeof(POINT) + 1) + sizeof(CachedPath) + sizeof(LOGFONTA);
        if (paths_.size() >= kMaxPaths || pathBytes_ + bytes > kMaxPathBytes) return false;
        CachedPath entry;
        entry.count = count;
        entry.points.assign(points, points + kept);
        entry.types.assign(types, types + kept);
        if (paths_.emplace(key(logical, character), std::move(entry)).second) pathBytes_ += bytes;
        return true;
    } catch (...) {
        return false;
    }
}

const CachedFill* FrameCaches::findFill(const std::string& key) const {
    const auto it = fills_.find(key);
    return it == fills_.end() ? nullptr : &it->second;
}

bool FrameCaches::keepFill(std::string key, const uint8_t* after, size_t bytes,
                           POINT position) noexcept {
    try {
        const size_t cost = key.size() + bytes + sizeof(CachedFill);
        if (bytes > kMaxFillStore || fills_.size() >= kMaxFills ||
            fillBytes_ + cost > kMaxFillBytes)
            return false;
        CachedFill entry;
        entry.after.assign(after, after + bytes);
        entry.position = position;
        if (fills_.emplace(std::move(key), std::move(entry)).second) fillBytes_ += cost;
        return true;
    } catch (...) {
        return false;
    }
}

bool cachesAllowed() {
    // Asked at every frame, so a test can draw the same frame both ways.
    const char* v = std::getenv("ZOL_NO_CACHE");
    return !v || !*v || std::strcmp(v, "0") == 0;
}

FrameCaches* frameCaches() { return g_active; }

void setFrameCaches(FrameCaches* caches) { g_active = caches; }

}  // namespace glyph::detail

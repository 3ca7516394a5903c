#include "glyph/frame_scope.h"

#include <algorithm>
#include <new>
#include <vector>

#include "glyph/coverage.h"
#include "glyph/frame_caches.h"

namespace glyph {

namespace {

// The caches of the documents that effects keep across frames. A typing
// instance keeps one document; a second instance keeps its own; a new
// one beyond them pushes out the oldest.
constexpr size_t kMaxDocuments = 2;
struct DocumentCaches {
    int32_t document;
    std::unique_ptr<detail::FrameCaches> caches;
};
// A host may set an instance down from its own exit handlers, after this
// module's statics are gone: the registry says when it is, and is not
// touched from then on (the caches went with it).
enum class RegistryState : uint8_t { NotMade, Live, Gone };
RegistryState g_registry = RegistryState::NotMade;
struct Registry {
    std::vector<DocumentCaches> all;
    Registry() { g_registry = RegistryState::Live; }
    ~Registry() { g_registry = RegistryState::Gone; }
};
// Null once the registry is gone.
std::vector<DocumentCaches>* documentCaches() {
    if (g_registry == RegistryState::Gone) return nullptr;
    static Registry registry;
    return &registry.all;
}

}  // namespace

void FrameScope::useDocumentCaches(int32_t document) {
    if (!caches_ || document == 0) return;
    std::vector<DocumentCaches>* registry = documentCaches();
    if (!registry) return;
    try {
        std::vector<DocumentCaches>& all = *registry;
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const DocumentCaches& d) { return d.document == document; });
        if (it == all.end()) {
            std::unique_ptr<detail::FrameCaches> made(new (std::nothrow) detail::FrameCaches);
            if (!made) return;
            made->startAgainWhenFull();
            if (all.size() >= kMaxDocuments) all.erase(all.begin());
            all.push_back(DocumentCaches{document, std::move(made)});
            it = all.end() - 1;
        }
        detail::setFrameCaches(it->caches.get());
    } catch (...) {}
}

void releaseDocumentCaches(int32_t document) {
    if (g_registry != RegistryState::Live) return;
    std::vector<DocumentCaches>& all = *documentCaches();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const DocumentCaches& d) { return d.document == document; }),
              all.end());
}

FrameScope::FrameScope(const FrameSetup& setup) {
    GlyphRenderSettings& s = detail::writableGlyphSettings();
    s = GlyphRenderSettings{};
    s.renderScale = setup.renderScale;
    s.oversampling = setup.oversampling;
    s.highQuality = setup.highQuality;
    s.charScale = 1.0f;
    s.invertSeed = setup.invertSeed;
    s.directionAngle = setup.directionAngle;
    s.jitter = setup.jitter;
    s.rules = setup.rules;
    if (s.highQuality) buildNibbleCountTable();
    if (detail::cachesAllowed()) caches_.reset(new (std::nothrow) detail::FrameCaches);
    detail::setFrameCaches(caches_.get());
}

FrameScope::~FrameScope() {
    // A document's caches outlive the frame; no fill may stay marked in them.
    if (detail::FrameCaches* active = detail::frameCaches()) active->clearMark();
    detail::setFrameCaches(nullptr);
    detail::writableGlyphSettings() = GlyphRenderSettings{};
}

void FrameScope::setLineTable(const LineEntry* table, int count) {
    GlyphRenderSettings& s = detail::writableGlyphSettings();
    s.lineTable = count > 0 ? table : nullptr;
    s.lineCount = table && count > 0 ? count : 0;
}

void FrameScope::setCharScale(float scale) { detail::writableGlyphSettings().charScale = scale; }

void FrameScope::setScaleWithoutMove(int on) {
    detail::writableGlyphSettings().jitter.scaleWithoutMove = on;
}

}  // namespace glyph

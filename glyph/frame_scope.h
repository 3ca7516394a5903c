// The one writer of the glyph engine's process-wide settings. A render
// driver builds a FrameScope at the start of a frame with everything the
// engine reads for that frame; the scope puts the defaults back when the
// frame ends, so nothing of one frame (or one plug-in's rules) leaks into
// the next. Scopes do not nest: one frame is drawn at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "glyph/settings.h"

namespace glyph {

namespace detail {
class FrameCaches;
}

// What a driver decides for the engine for one frame.
struct FrameSetup {
    double renderScale = 1.0;  // output width / full-resolution layer width
    int oversampling = 4;      // 8 or 4
    bool highQuality = false;  // the oversampled path
    int invertSeed = 0;
    float directionAngle = 0.0f;  // degrees, for the direct assembling effects
    JitterSettings jitter;
    EngineRules rules = EngineRules::Typing;  // the morphing driver sets Morphing
};

class FrameScope {
public:
    // Sets every field the engine reads, charScale 1, no line table, and
    // builds the nibble count table when the frame takes the oversampled
    // path.
    explicit FrameScope(const FrameSetup& setup);
    ~FrameScope();
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

    // The frame's line table, once the driver has the document's line count.
    void setLineTable(const LineEntry* table, int count);
    // The animation's scale of the characters it draws next.
    void setCharScale(float scale);
    // "Scale without move" of the jitters, which an animation may force on
    // for the lines it scales itself.
    void setScaleWithoutMove(int on);

    const GlyphRenderSettings& settings() const { return glyphSettings(); }

    // Draws the frame with the caches of the layout document `document`
    // (a handle of the library) instead of the frame's own, so that what
    // one frame built serves the next ones on the same document. They stay
    // until releaseDocumentCaches(document) (the effect calls it wherever it
    // destroys the document) or until caches of more documents push them
    // out. Nothing when caching is off.
    void useDocumentCaches(int32_t document);

private:
    // The frame's caches (glyph/frame_caches.h), dropped with the scope.
    std::unique_ptr<detail::FrameCaches> caches_;
};

// Drops the caches of `document`, if any; every effect that keeps a
// document across frames calls it where it destroys the document.
void releaseDocumentCaches(int32_t document);

}  // namespace glyph

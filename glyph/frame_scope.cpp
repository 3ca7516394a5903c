#include "glyph/frame_scope.h"

#include "glyph/coverage.h"

namespace glyph {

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
}

FrameScope::~FrameScope() { detail::writableGlyphSettings() = GlyphRenderSettings{}; }

void FrameScope::setLineTable(const LineEntry* table, int count) {
    GlyphRenderSettings& s = detail::writableGlyphSettings();
    s.lineTable = count > 0 ? table : nullptr;
    s.lineCount = table && count > 0 ? count : 0;
}

void FrameScope::setCharScale(float scale) { detail::writableGlyphSettings().charScale = scale; }

}  // namespace glyph

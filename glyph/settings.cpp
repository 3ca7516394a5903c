/*
 * Holds the module's single settings object, read through glyphSettings and written through
 * detail::writableGlyphSettings.
 */
#include "glyph/settings.h"

namespace glyph {

namespace {
GlyphRenderSettings settings;
}  // namespace

const GlyphRenderSettings& glyphSettings() { return settings; }

GlyphRenderSettings& detail::writableGlyphSettings() { return settings; }

}  // namespace glyph

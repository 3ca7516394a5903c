// The typing effect's render driver: parameters at the frame's time, the
// instance's cached layout document, a cleared frame, and the animation of
// the chosen effect type.
#include <cmath>
#include <cstring>

#include "effects/typing/typing.h"
#include "effects/typing/typing_creeping.h"
#include "effects/typing/typing_pages.h"
#include "effects/typing/typing_record.h"
#include "effects/typing/typing_render.h"
#include "framework/interchange.h"
#include "framework/jitter_params.h"
#include "framework/plugin_globals.h"
#include "framework/render_frame.h"
#include "glyph/frame_scope.h"

using namespace typing;

namespace {

// Where this effect keeps its jitter controls.
constexpr JitterParamIndices kJitterParams{
    .speed = kSpeedOfJitters,
    .frequency = kFrequencyOfJitters,
    .seed = kJitterSeed,
    .offsetType = kOffsetJitterType,
    .offsetValue = kOffsetValue,
    .scaleType = kScaleJitterType,
    .scaleValue = kScaleValue,
    .scaleWithoutMove = kScaleWithoutMove,
    .colorType = kColorJitterType,
    .colorValue = kColorValue,
    .rotationType = kRotationJitterType,
    .rotationAmount = kRotationAmount,
};

// Copies the parameters at the frame's time into a TypingFrame. Leading becomes a factor (a value
// of 100 gives 1.0, and 0 is replaced by 1.0). Random Invert becomes 0-based. Point x values
// become offsets from the image centre, while y values stay absolute.
TypingFrame frameValues(PF_ParamList params, const PF_LayerDef& output) {
    TypingFrame f;
    f.imageWidth = output.width;
    f.imageHeight = output.height;
    // Four bytes per pixel, so a row of 8192 bytes holds 2048 pixels.
    f.pixelsPerRow = output.rowbytes / 4;
    f.pixels = reinterpret_cast<uint8_t*>(output.data);
    f.effectType = PopupValue(params, kEffectType);
    f.scrollControl = PopupValue(params, kScrollingControl);
    f.phase = FloatValueF(params, kPhase);
    f.leading = FloatValue(params, kLeading) * 0.01;
    if (f.leading == 0.0) f.leading = 1.0;
    f.randomInvertMode = PopupValue(params, kRandomInvert) - 1;
    f.density = FloatValue(params, kInvertDensity);
    f.invertParagraph = CheckboxValue(params, kInvertParagraph);
    f.invertHeadline = CheckboxValue(params, kInvertHeadline);
    f.firstEffect = PopupValue(params, kFirstScrollingEffect);
    f.secondEffect = PopupValue(params, kSecondScrollingEffect);
    f.firstSpeed = FloatValueF(params, kSpeedOfFirstEffect);
    f.secondSpeed = FloatValueF(params, kSpeedOfSecondEffect);
    const PF_PointDef& first = ParamAt(params, kFirstPoint).td;
    const PF_PointDef& second = ParamAt(params, kSecondPoint).td;
    // On a 1920-wide output, a point at x 960 becomes 0, and one at 1200 becomes 240.
    f.firstPointX = FixedWhole(first.x_value) - f.imageWidth / 2;
    f.secondPointX = FixedWhole(second.x_value) - f.imageWidth / 2;
    f.firstPointY = FixedWhole(first.y_value);
    f.secondPointY = FixedWhole(second.y_value);
    f.perspectiveLines = SliderValue(params, kNumbersOfLines);
    f.perspective = FloatValueF(params, kPerspective);
    f.addScale = FloatValueF(params, kAddScale);
    f.parabola = CheckboxValue(params, kParabola);
    f.transparencyZone = FloatValueF(params, kTransparencyZone);
    f.runningEffect = PopupValue(params, kRunningEffect);
    // Percent of the output width: 50 on a 1000-wide output gives 500 pixels.
    f.spacePx = static_cast<float>(FloatValue(params, kSpaceSize) * 0.01 * f.imageWidth);
    f.delayPx = static_cast<float>(FloatValue(params, kDelay) * 0.01 * f.imageWidth);
    f.effectSpeed = FloatValueF(params, kSpeedOfEffect);
    f.effectStrength = FloatValueF(params, kStrengthOfEffect);
    f.typingEffect = PopupValue(params, kTypingEffects);
    f.rotationSpeed = FloatValueF(params, kRotationSpeed);
    f.perspectiveScale = FloatValueF(params, kPerspectiveScale);
    f.printSize = FloatValueF(params, kPrintSize);
    return f;
}

// The instance record's cache of the document, and the text it is laid out
// from.
constexpr DocumentCacheFields kTypingDocumentCache{
    offsetof(TypingInstanceRecord, cachedWidth), offsetof(TypingInstanceRecord, cachedWrap),
    offsetof(TypingInstanceRecord, document), sizeof(TypingInstanceRecord)};

// Picks the animation for the effect type. Any other type leaves the cleared frame as it is.
void animate(const TypingFrame& f, const TypingScene& scene) {
    switch (f.effectType) {
        case kStaticText:
        case kScrolling: DrawStaticOrScrolling(f, scene); break;
        case kVerticalLine: DrawVerticalLine(f, scene); break;
        case kCreepingLine: DrawCreepingLine(f, scene); break;
        case kPagesScrolling: DrawPagesScrolling(f, scene); break;
        case kPerspectiveScrolling: DrawPerspectiveScrolling(f, scene); break;
        default: break;  // the other effect types arrive with their animations
    }
}

}  // namespace

PF_Err RenderTyping(PF_InData* in_data, PF_OutData*, PF_ParamList params, PF_LayerDef* output) {
    // Rejects frames whose rows are shorter than 4 bytes per pixel, because drawing addresses
    // pixelsPerRow taken from rowbytes.
    if (!in_data || !params || !output || !output->data || output->width <= 0 ||
        output->height <= 0 || output->rowbytes < 4 * output->width)
        return PF_Err_BAD_CALLBACK_PARAM;

    const int32_t frameIndex = FrameIndexOf(in_data);
    TypingFrame f = frameValues(params, *output);
    const double renderScale = RenderScaleFor(f.imageWidth, in_data->width);

    PF_Err result = PF_Err_NONE;
    // Only "By Speed" on a moving type sums the speed. Its error is kept and returned after the
    // frame is drawn.
    if (f.scrollControl == 2 && f.effectType != kStaticText)
        result = SpeedIntegral(in_data, kSpeedPixsPerFrame, frameIndex, renderScale, f.scrollSum);

    glyph::FrameSetup setup;
    setup.highQuality = in_data->quality == PF_Quality_HI;
    setup.renderScale = renderScale;
    // "Hight Quality of Antialiasing" doubles the oversampling from 4 to 8.
    setup.oversampling = CheckboxValue(params, kHighQuality) ? 8 : 4;
    setup.invertSeed = SliderValue(params, kRandomSeed);
    LoadJitterParams(params, kJitterParams, frameIndex, setup.jitter);
    // The angle control's whole degrees are turned by 90 before the engine gets them.
    setup.directionAngle =
        static_cast<float>(FixedWhole(ParamAt(params, kDirection).ad.value) + 90);
    setup.rules = glyph::EngineRules::Typing;
    glyph::FrameScope frameScope(setup);

    // Cleared before any early return, so a frame that ends below without drawing shows nothing
    // rather than stale pixels.
    ClearOutput(*output);

    TypingScene scene;
    scene.in_data = in_data;
    scene.library = &g_plugin.library;
    scene.frameScope = &frameScope;
    const LibraryFunctions& lib = g_plugin.library;
    LayoutRequest layout;
    layout.outputWidth = f.imageWidth;
    layout.outputHeight = f.imageHeight;
    layout.wrap = CheckboxValue(params, kWrap);
    layout.renderScale = renderScale;
    layout.invertDensity = f.density;
    layout.invertMode = f.randomInvertMode;
    layout.randomSeed = SliderValue(params, kRandomSeed);
    // A document laid out anew replaces the record's old one, and the
    // engine's caches of the old one go with it.
    int32_t before = 0;
    {
        // The old document number is read before CurrentDocument can replace it. A record shorter
        // than the header leaves it at 0.
        LockedRecord record(in_data, in_data->sequence_data);
        if (record.size() >= kTypingDocumentCache.headerSize)
            before = record.load32(kTypingDocumentCache.document);
    }
    const DocumentState state =
        CurrentDocument(in_data, lib, kTypingDocumentCache, layout, WriteTypingInterchange,
                        g_plugin.module, scene.document);
    // Only a document that has actually been replaced loses its engine caches; the same document
    // keeps them.
    if (before != 0 && before != static_cast<int32_t>(scene.document))
        glyph::releaseDocumentCaches(before);
    // The document stays for the frames to come: so do the engine's caches.
    if (state == DocumentState::Cached)
        frameScope.useDocumentCaches(static_cast<int32_t>(scene.document));
    // Without the interchange file the layer is shown unchanged under a warning, and the render
    // reports success.
    if (state == DocumentState::NoFile) {
        ShowEffectWarning(
            kQuillarineBreak,
            "You have a problem with creation file 'stream.tmp' at After Effect's folder");
        ShowInputLayer(params, *output);
        return PF_Err_NONE;
    }
    const FrameDocument frameDocument(lib, scene.document, state == DocumentState::Uncached);

    // Missing library entry points, document or window leave the cleared frame and no error.
    if (!scene.document || !lib.GetWNDHideRich || !lib.GetCountHideRich) return PF_Err_NONE;
    scene.layoutWindow = lib.GetWNDHideRich(scene.document);
    if (!scene.layoutWindow) return PF_Err_NONE;
    f.lineCount = lib.GetCountHideRich(scene.document);

    void* table = nullptr;
    // With zero lines there is no table and nothing is animated.
    if (f.lineCount > 0) {
        table = VirtualAlloc(nullptr, static_cast<size_t>(f.lineCount) * sizeof(glyph::LineEntry),
                             MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        // If the allocation fails, the frame stays cleared and success is returned.
        if (!table) return PF_Err_NONE;
    }
    scene.lineTable = static_cast<glyph::LineEntry*>(table);
    // The scope holds the table only during animate and is given null before the memory is freed.
    frameScope.setLineTable(scene.lineTable, f.lineCount);
    if (f.lineCount > 0) animate(f, scene);
    frameScope.setLineTable(nullptr, 0);
    if (table) VirtualFree(table, 0, MEM_RELEASE);
    // Any error here comes only from the speed integral; the drawing steps above report none.
    return result;
}

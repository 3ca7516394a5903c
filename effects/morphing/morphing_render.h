// The morphing effect's frame: both texts laid out anew, the progress of
// the transition, and the per-line and per-character rules every effect
// type shares. The types decide which characters are finished (drawn from
// the second text), changing, or not yet started (drawn from the first).
#pragma once

#include <cstdint>

#include "framework/library_binding.h"
#include "glyph/frame_scope.h"
#include "glyph/settings.h"
#include "platform/effect_api/effect_api.h"
#include "platform/gdi/gdi.h"

struct MorphFrame {
    PF_InData* in_data = nullptr;  // for the progress callback; may be null
    int32_t imageWidth = 0, imageHeight = 0;
    int32_t pixelsPerRow = 0;
    uint8_t* pixels = nullptr;
    int32_t effectType = 0;
    int32_t scrollControl = 0;  // 1 By Phase, 2 By Speed
    float phase = 0.0f;
    float pos = 0.0f;          // "By Speed": the speed summed over the earlier frames
    float codeTick = 0.0f;     // frame number / code-step length
    float scaleAmount = 0.0f;  // "Scale Effect", positive values times 10
    double leading = 1.0;
    float fixedCell = 0.0f;  // "Fixed Leaving" of half the output width
    int32_t kerning = 1;     // 0 By First Text, 1 Fixing Width, 2 Self
    int32_t morphRotate = 0;
    int32_t colourChoice = 3;  // "Morphing Color" 1..5
    COLORREF customColour = 0;
    int32_t lineCount = 0;      // lines both texts have on the frame
    double secondHeight = 0.0;  // the second text's lines, leading applied
};

// The two documents' layout windows and the second text's line records.
struct MorphScene {
    HWND first = nullptr;
    HWND second = nullptr;
    // The documents, whose line lengths the library gives; without them
    // the windows are asked.
    const LibraryFunctions* library = nullptr;
    HideRichDocument firstDocument = 0;
    HideRichDocument secondDocument = 0;
    const glyph::LineEntry* secondLines = nullptr;
    glyph::FrameScope* frameScope = nullptr;  // sets the character scale
};

// PF_Cmd_RENDER of the morphing effect.
PF_Err RenderMorphing(PF_InData* in_data, PF_OutData* out_data, PF_ParamList params,
                      PF_LayerDef* output);

// Draws the frame's text for "Effect Type".
void DrawMorphTypes(const MorphFrame& frame, const MorphScene& scene);

// The code offset of a scrolling character: a random step within the class
// of `code` (digits stay digits, capitals capitals, ...), never 0.
int ShiftCodeInClass(unsigned char code, int random);

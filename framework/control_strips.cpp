/*
 * Handles the effect-controls events for two strips, the title strip and the preset strip. A draw
 * event paints text and pictures into the host's device context. It also remembers where the
 * strip's buttons begin in g_positions. A click event compares the click's horizontal coordinate
 * against those remembered positions. It then opens the help document or the about box, or saves
 * or loads a preset. A click before any draw is compared against 0.
 */
#include "framework/control_strips.h"

#include <cstring>

#include "framework/about_box.h"
#include "framework/host_calls.h"
#include "framework/module_paths.h"
#include "framework/plugin_globals.h"
#include "framework/presets.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/owners.h"

namespace {

using zol::gdi::MemoryDC;
using zol::gdi::OwnedBitmap;
using zol::gdi::Selection;

// The help picture sits 110 pixels right of the strip's left edge. Its click range starts at that
// point.
constexpr int kButtonsOffset = 110;  // from the strip's left to the help button
constexpr int kAboutOffset = 150;    // from the strip's left to the about picture
// The version text is drawn this many pixels below the title.
constexpr int kVersionLine = 12;

// One record for the whole module. Draws write it and clicks read it, whichever effect's strip
// drew last.
StripPositions g_positions;

// The device context of the event's graphics port; null when the host gives
// none or the event is not for the effect-controls window.
HDC eventDC(PF_InData* in_data, PF_EventExtra* event) {
    // Any missing callback or context gives null, as does a failed drawing-data request. The
    // window type is checked after the context has been fetched.
    if (!in_data || !in_data->utils || !in_data->utils->get_drawing_data || !event->contextH)
        return nullptr;
    HDC dc = nullptr;
    if (in_data->utils->get_drawing_data(in_data->effect_ref, event->contextH->port,
                                         PF_DrawingData_DC, &dc) != PF_Err_NONE)
        return nullptr;
    if (event->contextH->w_type != PF_Window_EFFECT) return nullptr;
    return dc;
}

bool inEffectWindow(const PF_EventExtra* event) {
    return event->contextH && event->contextH->w_type == PF_Window_EFFECT;
}

// Copies a picture pixel by pixel, leaving out those of its top-left pixel's
// colour so the window's background shows through them.
void drawTransparent(HDC dc, int pictureId, int x, int y) {
    // The colour key comes from the picture's own top-left pixel, so that pixel and every pixel of
    // its colour are left out. If the bitmap or the memory context cannot be made, nothing is
    // drawn.
    const OwnedBitmap picture(LoadBitmapA(g_plugin.module, pictureId));
    const MemoryDC memory(dc);
    if (!picture || !memory) return;
    // Declared after memory, so it is destroyed before it.
    const Selection selected(memory.get(), picture.get());
    BITMAP info{};
    GetObjectA(picture.get(), sizeof info, &info);
    const COLORREF transparent = GetPixel(memory.get(), 0, 0);
    for (int row = 0; row < info.bmHeight; ++row)
        for (int col = 0; col < info.bmWidth; ++col) {
            COLORREF c = GetPixel(memory.get(), col, row);
            if (c != transparent) SetPixel(dc, x + col, y + row, c);
        }
}

void drawOpaque(HDC dc, int pictureId, int x, int y) {
    const OwnedBitmap picture(LoadBitmapA(g_plugin.module, pictureId));
    const MemoryDC memory(dc);
    if (!picture || !memory) return;
    const Selection selected(memory.get(), picture.get());
    // Copies a fixed 50 × 24 area whatever the picture's size. The 50-pixel width matches the
    // click ranges in clickPresets.
    BitBlt(dc, x, y, 50, 24, memory.get(), 0, 0, SRCCOPY);
}

void drawTitle(const StripEffect& effect, PF_InData* in_data, PF_EventExtra* event) {
    if (event->evt_in_flags & PF_EI_DONT_DRAW) return;
    HDC dc = eventDC(in_data, event);
    if (!dc) return;
    // Alignment and font are saved and restored, so the host's context is left as it was.
    const UINT align = GetTextAlign(dc);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    HFONT font = CreateFontA(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, PROOF_QUALITY, 0,
                             "ADMUI3Sm");
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    // The title goes at the update rectangle's top-left corner, with the version 12 pixels below.
    // The help picture goes at x + 110 and the about picture at x + 150.
    const int x = event->u.draw.update_rect.left;
    const int y = event->u.draw.update_rect.top;
    TextOutA(dc, x, y, effect.title, static_cast<int>(std::strlen(effect.title)));
    TextOutA(dc, x, y + kVersionLine, kStripVersion, static_cast<int>(std::strlen(kStripVersion)));
    SetTextAlign(dc, align);
    if (previous) SelectObject(dc, previous);
    if (font) DeleteObject(font);
    g_positions.titleButtonsLeft = x + kButtonsOffset;
    drawTransparent(dc, kHelpPictureId, x + kButtonsOffset, y);
    drawTransparent(dc, effect.aboutPictureId, x + kAboutOffset, y);
}

void clickTitle(const StripEffect& effect, PF_InData* in_data, PF_EventExtra* event) {
    if (!inEffectWindow(event)) return;
    const int h = event->u.click.screen_point.h;
    const int b = g_positions.titleButtonsLeft;
    // Only the horizontal coordinate is tested. Help answers from b to b + 20 and the about box
    // from b + 32 to b + 82. Anything else is ignored.
    if (h >= b && h <= b + 20) {
        HWND main = HostMainWindow(in_data);
        // With no help folder, the bare document name is opened.
        const std::string path =
            (effect.helpFolder ? effect.helpFolder() : std::string()) + kHelpDocument;
        // A missing document is the shell's to report.
        (void)ShellExecuteA(main, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else if (h >= b + 32 && h <= b + 82) {
        ShowAboutBox(in_data, g_plugin.module);
    }
}

void drawPresets(PF_InData* in_data, PF_EventExtra* event) {
    if (event->evt_in_flags & PF_EI_DONT_DRAW) return;
    HDC dc = eventDC(in_data, event);
    if (!dc) return;
    const int x = event->u.draw.update_rect.left;
    const int y = event->u.draw.update_rect.top;
    g_positions.presetLeft = x;
    // Save is drawn at x + 20 and load at x + 90, each 50 pixels wide.
    drawOpaque(dc, kSavePictureId, x + 20, y);
    drawOpaque(dc, kLoadPictureId, x + 90, y);
}

void clickPresets(const StripEffect& effect, PF_InData* in_data, PF_OutData* out_data,
                  PF_ParamList params, PF_EventExtra* event) {
    if (!inEffectWindow(event)) return;
    const int h = event->u.click.screen_point.h;
    const int b = g_positions.presetLeft;
    // Save answers from b + 20 to b + 70 and load from b + 90 to b + 140. Only the load is marked
    // as handled.
    if (h >= b + 20 && h <= b + 70) {
        SavePreset(in_data, params, g_plugin.module, effect.saveFolder);
    } else if (h >= b + 90 && h <= b + 140) {
        LoadPreset(in_data, out_data, params, g_plugin.module, effect.saveFolder);
        event->evt_out_flags = PF_EO_HANDLED_EVENT;
    }
}

}  // namespace

StripPositions& RememberedStripPositions() { return g_positions; }

PF_Err HandleStripEvent(const StripEffect& effect, PF_InData* in_data, PF_OutData* out_data,
                        PF_ParamList params, PF_EventExtra* event) {
    if (!event) return PF_Err_NONE;
    // A preset index of 0 means the effect has no preset strip. It therefore never matches an
    // event's parameter.
    const bool title = event->param_index == effect.titleIndex;
    const bool presets = effect.presetIndex != 0 && event->param_index == effect.presetIndex;
    switch (event->e_type) {
        case PF_Event_DRAW:
            if (title) drawTitle(effect, in_data, event);
            if (presets) drawPresets(in_data, event);
            break;
        case PF_Event_DO_CLICK:
            if (title) clickTitle(effect, in_data, event);
            if (presets) clickPresets(effect, in_data, out_data, params, event);
            break;
        default: break;
    }
    return PF_Err_NONE;
}

// Drops the last `cut` characters of the module's path, leaving its folder.
std::string ModuleFolderLess(size_t cut) {
    return CutFromEnd(ReadModuleFileName(g_plugin.module, kPluginPathSize), cut);
}

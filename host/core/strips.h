// The effect-controls window as far as the plug-ins' own controls go: a
// custom control is drawn into a picture of its area on the panel's dark
// background, and clicked at a horizontal position, through PF_Cmd_EVENT.
// What a click sets off (a preset file dialog, the help document, the about
// box) is answered and recorded here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/core/session.h"
#include "platform/win/commdlg.h"

namespace zolhost {

// The panel the controls sit on: a dark background, light text.
inline constexpr uint8_t kPanelRed = 0x23, kPanelGreen = 0x23, kPanelBlue = 0x23;
inline constexpr uint8_t kPanelTextRed = 0xC8, kPanelTextGreen = 0xC8, kPanelTextBlue = 0xC8;

// The index of the custom control a user means by `name` (a registered
// name or an index); Error when there is none or it draws no control.
int32_t controlIndex(const Session& s, const std::string& name);

struct StripPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top first
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Sends a draw event for the control of `index` over its whole area.
// `dontDraw` sets the in-flag by which a host asks for no drawing.
StripPicture drawControl(Session& s, int32_t index, bool dontDraw = false);
void writeStripPng(const StripPicture& picture, const std::string& path);

struct ClickOutcome {
    bool handled = false;                // the plug-in marked the event handled
    std::vector<int32_t> changed;        // parameters whose values it rewrote
    bool rerender = false;               // it asked for a new render
    std::vector<std::string> opened;     // documents handed to the shell
    int dialogs = 0;                     // modal dialogs shown (the about box)
    int fileDialogs = 0;                 // file dialogs shown
};

// Clicks the control at `x` pixels from its left edge, as a user would on
// the drawn control (so it is drawn first unless `drawFirst` is false).
// File dialogs are answered with `file` (cancelled without one). Every
// rewritten parameter is sent PF_Cmd_USER_CHANGED_PARAM in index order;
// a render the plug-in asks for is made by `rerender` when given.
ClickOutcome clickControl(Session& s, int32_t index, int x, const std::optional<std::string>& file = {},
                          bool drawFirst = true, const std::function<void()>& rerender = {});

// Answers a file dialog the plug-in opens: the path chosen, or nothing for
// a cancel. A window host shows its own dialog with the record's title,
// filter and starting folder.
using FileChooser = std::function<std::optional<std::string>(const ZolFileDialogRecord& dialog)>;
// clickControl with the file dialogs answered by `choose` (when set).
ClickOutcome clickControlAsking(Session& s, int32_t index, int x, const FileChooser& choose,
                                const std::optional<std::string>& file = {}, bool drawFirst = true,
                                const std::function<void()>& rerender = {});

// The preset strip's "Save" and "Load" buttons with the file dialog
// answered by `path`. Load throws Error, with nothing changed, for a file
// that is missing, not a preset (its magic) or too short.
void savePresetFile(Session& s, const std::string& path);
ClickOutcome loadPresetFile(Session& s, const std::string& path, const std::function<void()>& rerender = {});

}  // namespace zolhost

// The strips each effect draws in the host's effect-controls window: the
// title strip in the custom control of "Information" (title, version, help
// and about buttons) and, for the typing effect, the preset strip in the
// custom control of "Files Preset" ("Save" and "Load").
#pragma once

#include <string>

#include "platform/effect_api/effect_api.h"
#include "platform/win/winapi.h"

inline constexpr int kHelpPictureId = 777;
inline constexpr int kTypingAboutPictureId = 781;
inline constexpr int kEffectsAboutPictureId = 789;
inline constexpr int kSavePictureId = 780;
inline constexpr int kLoadPictureId = 779;
inline constexpr char kStripVersion[] = "Version 1.35";
inline constexpr char kHelpDocument[] = "Quillarine.pdf";

struct StripEffect {
    const char* title;    // "Quillarine", "Morphing", "Digitalizer"
    int aboutPictureId;   // 781 or 789
    int32_t titleIndex;   // "Information"
    int32_t presetIndex;  // "Files Preset"; 0 when the effect has no preset strip
    // The folder the help document lies in, ending in the separator.
    std::string (*helpFolder)();
    // The preset folder offered by the file dialogs; null without presets.
    const char* saveFolder;
};

// Positions remembered from the last draws; clicks compare against them.
// Zero until the first draw.
struct StripPositions {
    int titleButtonsLeft = 0;
    int presetLeft = 0;
};
StripPositions& RememberedStripPositions();

// PF_Cmd_EVENT: draws or clicks the strip of the parameter the event names;
// other events and parameters are left alone. Never an error.
PF_Err HandleStripEvent(const StripEffect& effect, PF_InData* in_data, PF_OutData* out_data,
                        PF_ParamList params, PF_EventExtra* event);

// The folder of a module whose file name is `cut` characters long, from the
// module's own path (the morphing and digitalizer effects).
std::string ModuleFolderLess(size_t cut);

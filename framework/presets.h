// Preset files of the typing effect: the values of its first 60 parameters
// after a 19-byte magic, each entry encoded by its parameter's type, little-
// endian, nothing else in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/effect_api/effect_api.h"
#include "platform/win/winapi.h"

inline constexpr char kPresetMagic[] = "Ilox Quillarine AFX";
inline constexpr size_t kPresetMagicSize = sizeof kPresetMagic - 1;  // no terminating zero
inline constexpr int32_t kPresetParamCount = 60;

// Bytes of one entry for a parameter of `type`; 0 for types a preset skips.
size_t PresetEntrySize(PF_ParamType type);
// Bytes a preset of `params[0 .. count-1]` takes, magic included.
size_t PresetSize(const PF_ParamList params, int32_t count);

// The magic and each parameter's entry, in index order.
std::vector<uint8_t> EncodePreset(const PF_ParamList params, int32_t count);

enum class PresetVerdict {
    Stored,      // every entry stored, change flags set
    WrongMagic,  // nothing changed
    TooShort,    // nothing changed
};
// Stores the entries of `bytes` into the definitions, each with its change
// flag set. The whole file is checked first: a wrong magic or fewer bytes
// than the parameter list needs changes no parameter. Bytes past the list
// are not read.
PresetVerdict DecodePreset(const uint8_t* bytes, size_t size, PF_ParamList params, int32_t count);

// The name a preset is written under: ".rta" appended when the fourth
// character from the end is not a period.
std::string PresetFileName(const std::string& chosen);

// The preset strip's buttons: the file dialogs, then the file. Failures of
// any kind (cancel, a file that cannot be created or opened, wrong magic,
// too short, no parameter suite) end quietly with nothing changed. Load
// ors the re-render flag into out_flags when it stored the values.
void SavePreset(PF_InData* in_data, PF_ParamList params, HINSTANCE module, const char* saveFolder);
void LoadPreset(PF_InData* in_data, PF_OutData* out_data, PF_ParamList params, HINSTANCE module,
                const char* saveFolder);

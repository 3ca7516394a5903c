/*
 * Saves and loads the typing effect's presets. The parameter values are packed little-endian after
 * the magic, one entry for each parameter whose type has a size, and they are unpacked in the same
 * index order. Entry widths come from the current definitions' types, so PresetSize, EncodePreset
 * and DecodePreset must agree on each type's width. The save and load buttons first run a common
 * file dialog, then either write the encoded bytes or read exactly the preset's size and decode
 * it. A successful load asks the host to render again.
 */
#include "framework/presets.h"

#include <cstring>

#include "framework/host_calls.h"
#include "platform/win/commdlg.h"

namespace {

constexpr DWORD kSaveFlags = OFN_EXPLORER | OFN_CREATEPROMPT;                      // 0x82000
constexpr DWORD kOpenFlags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;  // 0x81004
constexpr size_t kNameBuffer = 1024;
// "Quillarine params" with its pattern, as the dialog's filter list.
constexpr char kFilter[] = "Quillarine params\0*.rta\0";

// Little-endian on any machine: 0x01020304 is written as the bytes 04 03 02 01.
void putInt(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(u >> (8 * k)));
}
// A float is stored as its raw bit pattern, written through putInt.
void putFloat(std::vector<uint8_t>& out, float f) {
    int32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    putInt(out, bits);
}
int32_t getInt(const uint8_t* p) {
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(p[k]) << (8 * k);
    return static_cast<int32_t>(u);
}
float getFloat(const uint8_t* p) {
    int32_t bits = getInt(p);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The whole part of a float read back as a raw fixed-point value; a value
// beyond the 32-bit range (only a forged file has one) stops at its ends
// instead of being undefined.
PF_Fixed wholePart(float f) {
    // NaN compares unequal to itself, so it reads back as 0.
    if (!(f == f)) return 0;
    // 2147483520 is the largest float below 2^31; a float at or above it would overflow the cast.
    if (f >= 2147483520.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<PF_Fixed>(f);
}

// A float slider's value as a float; beyond the float range it saturates
// rather than being undefined.
float toFloat(double d) {
    // The largest finite float.
    constexpr double kMax = 3.4028234663852886e38;
    if (d > kMax) return kMax;
    if (d < -kMax) return -kMax;
    return static_cast<float>(d);
}

OPENFILENAMEA dialogFor(PF_InData* in_data, HINSTANCE module, const char* saveFolder,
                        const char* title, DWORD flags, char* file, char* fileTitle) {
    // Both buffers are filled with the pattern first, so the dialog opens showing it. Each must
    // hold kNameBuffer bytes, and the returned structure points into them, so they must outlive
    // the dialog call.
    std::strcpy(file, "*.rta");
    std::strcpy(fileTitle, "*.rta");
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = HostMainWindow(in_data);
    ofn.hInstance = module;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kNameBuffer;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = kNameBuffer;
    ofn.lpstrInitialDir = saveFolder;
    ofn.lpstrTitle = title;
    ofn.Flags = flags;
    return ofn;
}

}  // namespace

size_t PresetEntrySize(PF_ParamType type) {
    switch (type) {
        case PF_Param_SLIDER:
        case PF_Param_ANGLE:
        case PF_Param_COLOR:
        case PF_Param_FLOAT_SLIDER: return 4;
        case PF_Param_POINT: return 8;
        case PF_Param_CHECKBOX:
        // Checkboxes and popups keep only their low byte.
        case PF_Param_POPUP: return 1;
        default: return 0;
    }
}

size_t PresetSize(const PF_ParamList params, int32_t count) {
    size_t size = kPresetMagicSize;
    // Null slots add nothing, just as EncodePreset skips them. For three sliders, a popup and a
    // point the size is 19 + 3*4 + 1 + 8 = 40 bytes.
    for (int32_t i = 0; i < count; ++i)
        if (params[i]) size += PresetEntrySize(params[i]->param_type);
    return size;
}

std::vector<uint8_t> EncodePreset(const PF_ParamList params, int32_t count) {
    std::vector<uint8_t> out(kPresetMagic, kPresetMagic + kPresetMagicSize);
    for (int32_t i = 0; i < count; ++i) {
        const PF_ParamDef* def = params[i];
        if (!def) continue;
        switch (def->param_type) {
            case PF_Param_SLIDER: putInt(out, def->u.sd.value); break;
            // The angle's raw fixed-point value, not its degrees, is what gets stored as a float.
            case PF_Param_ANGLE: putFloat(out, static_cast<float>(def->u.ad.value)); break;
            case PF_Param_CHECKBOX:
                out.push_back(static_cast<uint8_t>(def->u.bd.value & 0xFF));
                break;
            case PF_Param_COLOR: {
                const PF_Pixel& c = def->u.cd.value;
                // Written in PF_Pixel's field order, alpha first, so decoding rebuilds the pixel
                // from the four bytes as they lie.
                out.insert(out.end(), {c.alpha, c.red, c.green, c.blue});
                break;
            }
            case PF_Param_POINT:
                putFloat(out, static_cast<float>(def->u.td.x_value));
                putFloat(out, static_cast<float>(def->u.td.y_value));
                break;
            case PF_Param_POPUP: out.push_back(static_cast<uint8_t>(def->u.pd.value & 0xFF)); break;
            case PF_Param_FLOAT_SLIDER: putFloat(out, toFloat(def->u.fs_d.value)); break;
            default: break;
        }
    }
    return out;
}

PresetVerdict DecodePreset(const uint8_t* bytes, size_t size, PF_ParamList params, int32_t count) {
    if (!bytes || size < kPresetMagicSize ||
        std::memcmp(bytes, kPresetMagic, kPresetMagicSize) != 0)
        return PresetVerdict::WrongMagic;
    // This check comes before any store, so a short buffer never leaves some parameters changed,
    // and the loop below cannot read past the end.
    if (size < PresetSize(params, count)) return PresetVerdict::TooShort;
    const uint8_t* p = bytes + kPresetMagicSize;
    for (int32_t i = 0; i < count; ++i) {
        PF_ParamDef* def = params[i];
        if (!def) continue;
        // The entry's width comes from the definition now in the list, not from the file, so a
        // file saved from a list with other types is read at these widths.
        const size_t n = PresetEntrySize(def->param_type);
        if (n == 0) continue;
        switch (def->param_type) {
            case PF_Param_SLIDER: def->u.sd.value = getInt(p); break;
            case PF_Param_ANGLE: def->u.ad.value = wholePart(getFloat(p)); break;
            case PF_Param_CHECKBOX: def->u.bd.value = p[0]; break;
            case PF_Param_COLOR: def->u.cd.value = PF_Pixel{p[0], p[1], p[2], p[3]}; break;
            case PF_Param_POINT:
                def->u.td.x_value = wholePart(getFloat(p));
                def->u.td.y_value = wholePart(getFloat(p + 4));
                break;
            case PF_Param_POPUP: def->u.pd.value = p[0]; break;
            case PF_Param_FLOAT_SLIDER: def->u.fs_d.value = static_cast<double>(getFloat(p)); break;
            default: break;
        }
        // Marks each stored parameter as changed for the host.
        def->change_flags = PF_ChangeFlag_CHANGED_VALUE;
        p += n;
    }
    return PresetVerdict::Stored;
}

std::string PresetFileName(const std::string& chosen) {
    // "look" becomes "look.rta" and "a.rta" stays as it is; a name shorter than four characters is
    // kept unchanged.
    if (chosen.size() >= 4 && chosen[chosen.size() - 4] != '.') return chosen + ".rta";
    return chosen;
}

void SavePreset(PF_InData* in_data, PF_ParamList params, HINSTANCE module, const char* saveFolder) {
    if (!params) return;
    char file[kNameBuffer];
    char fileTitle[kNameBuffer];
    OPENFILENAMEA ofn =
        dialogFor(in_data, module, saveFolder, "Save filter params", kSaveFlags, file, fileTitle);
    if (!GetSaveFileNameA(&ofn)) return;
    // The last byte is forced to zero, so the name is terminated even when the dialog filled the
    // whole buffer.
    file[kNameBuffer - 1] = '\0';
    const std::string name = PresetFileName(file);
    // Only the first kPresetParamCount definitions are encoded.
    const std::vector<uint8_t> bytes = EncodePreset(params, kPresetParamCount);
    // CREATE_ALWAYS replaces an existing file of the same name.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    (void)WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

void LoadPreset(PF_InData* in_data, PF_OutData* out_data, PF_ParamList params, HINSTANCE module,
                const char* saveFolder) {
    if (!params || !out_data) return;
    char file[kNameBuffer];
    char fileTitle[kNameBuffer];
    OPENFILENAMEA ofn =
        dialogFor(in_data, module, saveFolder, "Open filter params", kOpenFlags, file, fileTitle);
    if (!GetOpenFileNameA(&ofn)) return;
    file[kNameBuffer - 1] = '\0';
    const std::string name = PresetFileName(file);
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    // The whole preset is read before anything is stored, so a file cut
    // short leaves every parameter as it was. Bytes past the list are never
    // looked at.
    const size_t needed = PresetSize(params, kPresetParamCount);
    std::vector<uint8_t> bytes(needed);
    size_t have = 0;
    // Reads in pieces until the preset's size is reached, a read fails, or a read returns nothing
    // at the end of the file. A short file leaves have below needed, and the decode then reports
    // it as too short.
    while (have < needed) {
        DWORD got = 0;
        if (!ReadFile(h, bytes.data() + have, static_cast<DWORD>(needed - have), &got, nullptr) ||
            got == 0)
            break;
        have += got;
    }
    CloseHandle(h);
    if (have < kPresetMagicSize || std::memcmp(bytes.data(), kPresetMagic, kPresetMagicSize) != 0)
        return;
    // A missing parameter-utility suite ends the load before any value is stored.
    ParamUtilsSuite suite(in_data);
    if (!suite.get()) return;
    if (DecodePreset(bytes.data(), have, params, kPresetParamCount) != PresetVerdict::Stored)
        return;
    // Set only after every entry was stored.
    out_data->out_flags |= PF_OutFlag_FORCE_RERENDER;
}

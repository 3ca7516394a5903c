/*
 * Drives a plug-in's custom parameter controls without a window. To draw one, it builds an
 * off-screen 32-bit picture painted as the panel, registers it as a graphics port, sends a draw
 * event and reads the pixels back. To click one, it sends a click at a horizontal offset while a
 * scope answers the plug-in's file dialogs with a named file or a chooser. The platform layer's
 * call records, counted before and after, tell what the click opened and showed, and each
 * parameter it changed is then passed to the plug-in's change command. Preset save and load are
 * clicks on two fixed buttons of one control, checked afterwards against the file.
 */
#include "host/core/strips.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <memory>

#include "host/core/assignment.h"
#include "host/core/callbacks.h"
#include "host/core/error.h"
#include "host/core/project.h"
#include "platform/gdi/gdi.h"
#include "platform/win/commdlg.h"
#include "platform/win/testhooks.h"

namespace zolhost {

namespace {

// The preset strip's buttons, from the control's left edge.
constexpr int kSaveButtonX = 45;
constexpr int kLoadButtonX = 115;
// Longest file a preset can be; anything longer is not one of ours.
constexpr size_t kPresetLimit = 1 << 20;
// The text a preset file must begin with, compared without its terminating NUL; it is used only to
// explain a refused load.
constexpr char kMagic[] = "Ilox Quillarine AFX";

// A memory DC on a 32-bit picture of the control's area, painted as the
// panel, handed to the plug-in through a graphics port of its own.
class PanelSurface {
public:
    // The bitmap is compatible with the screen and selected into a memory DC, and the previous
    // object is kept so it can be selected back before the DC goes. The area is filled with the
    // panel colour and text is set to draw transparently before the port is registered, so the
    // plug-in paints on a panel background.
    PanelSurface(int width, int height) {
        HDC screen = GetDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        dc_ = CreateCompatibleDC(nullptr);
        if (!bitmap_ || !dc_) throw Error("cannot make a picture of the control's area");
        previous_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, width, height};
        HBRUSH panel = CreateSolidBrush(RGB(kPanelRed, kPanelGreen, kPanelBlue));
        FillRect(dc_, &all, panel);
        DeleteObject(panel);
        SetTextColor(dc_, RGB(kPanelTextRed, kPanelTextGreen, kPanelTextBlue));
        SetBkColor(dc_, RGB(kPanelRed, kPanelGreen, kPanelBlue));
        SetBkMode(dc_, TRANSPARENT);
        port_ = registerPort(dc_);
    }
    // The port is unregistered before its DC is deleted, and the bitmap is deselected and deleted
    // last.
    ~PanelSurface() {
        unregisterPort(port_);
        if (dc_) {
            SelectObject(dc_, previous_);
            DeleteDC(dc_);
        }
        if (bitmap_) DeleteObject(bitmap_);
    }
    PanelSurface(const PanelSurface&) = delete;
    PanelSurface& operator=(const PanelSurface&) = delete;

    PF_PortH port() const { return port_; }

    // Copies the bitmap row by row through its stride, keeping the low 24 bits of each pixel and
    // dropping the top byte. Any depth other than 32 bits is refused.
    StripPicture picture() const {
        ZolBitmapBits bits{};
        if (!ZolGetBitmapBits(bitmap_, &bits) || bits.bitsPerPixel != 32)
            throw Error("cannot read the picture of the control's area");
        StripPicture p;
        p.width = bits.width;
        p.height = bits.height;
        p.pixels.resize(static_cast<size_t>(p.width) * p.height);
        for (int y = 0; y < p.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bits.bits) +
                                                                 static_cast<size_t>(y) * bits.stride);
            for (int x = 0; x < p.width; ++x) p.pixels[static_cast<size_t>(y) * p.width + x] = row[x] & 0xFFFFFF;
        }
        return p;
    }

private:
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    PF_PortH port_ = nullptr;
};

// Bounds-checks the index; the returned reference points into the instance's parameters.
const PF_ParamDef& controlDef(const Session& s, int32_t index) {
    const auto& params = s.instance->params();
    if (index < 0 || static_cast<size_t>(index) >= params.size()) throw Error("no parameter " + std::to_string(index));
    return params[static_cast<size_t>(index)].def;
}

// A failure throws through checkResult, so the only code ever returned is PF_Err_NONE.
PF_Err sendEvent(Session& s, PF_EventExtra& event) {
    CallOptions o;
    o.extra = &event;
    PF_Err err = s.instance->send(PF_Cmd_EVENT, o);
    checkResult(err, *s.plugin, PF_Cmd_EVENT, s.instance.get());
    return err;
}

// Answers the file dialogs of one click with the file the command named.
// A window's host asks its user instead (`choose`).
struct FileAnswer {
    std::optional<std::string> file;
    FileChooser choose;
    // A chooser, when set, answers every dialog; otherwise the fixed file does. An empty answer
    // returns false and leaves chosen untouched.
    static bool answer(const ZolFileDialogRecord& dialog, std::string& chosen, void* context) {
        auto* self = static_cast<FileAnswer*>(context);
        std::optional<std::string> picked = self->choose ? self->choose(dialog) : self->file;
        if (!picked) return false;
        chosen = *picked;
        return true;
    }
};

class FileDialogScope {
public:
    // Installs FileAnswer::answer for the scope's life and puts the earlier driver and context
    // back on destruction, including when the event throws.
    explicit FileDialogScope(FileAnswer* answer) { previous_ = ZolGetFileDialogDriver(&context_); ZolSetFileDialogDriver(FileAnswer::answer, answer); }
    ~FileDialogScope() { ZolSetFileDialogDriver(previous_, context_); }
    FileDialogScope(const FileDialogScope&) = delete;
    FileDialogScope& operator=(const FileDialogScope&) = delete;

private:
    ZolFileDialogDriver previous_ = nullptr;
    void* context_ = nullptr;
};

// A relative path is joined to the working directory as text, without normalising. When the
// directory cannot be read, the path comes back unchanged.
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// Only the typing effect has a preset strip.
int32_t presetControl(const Session& s) {
    // The preset control is the first parameter whose name is exactly those 12 characters and
    // which has a custom control; finding none throws.
    const std::vector<PF_ParamDef> defs = s.instance->definitions();
    for (size_t i = 0; i < defs.size(); ++i)
        if (strnlen(defs[i].name, PF_MAX_PARAM_NAME_LEN) == 12 && std::memcmp(defs[i].name, "Files Preset", 12) == 0 &&
            (defs[i].ui_flags & PF_PUI_CONTROL))
            return static_cast<int32_t>(i);
    throw Error("the effect " + s.plugin->name() + " has no preset strip; preset files belong to ZOL Quillarine");
}

}  // namespace

// Accepts only a parameter that has a custom control of its own.
int32_t controlIndex(const Session& s, const std::string& name) {
    const std::vector<PF_ParamDef> defs = s.instance->definitions();
    int32_t index = findParameter(defs, name);
    if (!(defs[static_cast<size_t>(index)].ui_flags & PF_PUI_CONTROL))
        throw Error("parameter " + parameterLabel(defs, index) + " has no control of its own to draw or click");
    return index;
}

StripPicture drawControl(Session& s, int32_t index, bool dontDraw) {
    const PF_ParamDef& def = controlDef(s, index);
    // A zero or negative UI size becomes 1 pixel. With dontDraw, the event carries
    // PF_EI_DONT_DRAW, but the picture is read back either way.
    const int width = def.ui_width > 0 ? def.ui_width : 1;
    const int height = def.ui_height > 0 ? def.ui_height : 1;
    PanelSurface surface(width, height);
    PF_Context context{PF_Window_EFFECT, surface.port()};
    PF_EventExtra event{};
    event.contextH = &context;
    event.e_type = PF_Event_DRAW;
    event.u.draw.update_rect = PF_Rect16{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
    event.param_index = index;
    event.evt_in_flags = dontDraw ? PF_EI_DONT_DRAW : 0;
    sendEvent(s, event);
    return surface.picture();
}

// Writes an 8-bit RGB PNG by splitting each 0x00RRGGBB pixel into three bytes; 0x203040 becomes
// 0x20, 0x30, 0x40.
void writeStripPng(const StripPicture& picture, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw Error("cannot write " + path + ": " + std::strerror(errno));
    // The file is closed through the unique_ptr on every path, including each throw below.
    std::unique_ptr<FILE, int (*)(FILE*)> file(f, std::fclose);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        throw Error("cannot write " + path);
    }
    std::vector<uint8_t> rows(static_cast<size_t>(picture.width) * picture.height * 3);
    for (size_t k = 0; k < picture.pixels.size(); ++k) {
        rows[3 * k] = static_cast<uint8_t>(picture.pixels[k] >> 16);
        rows[3 * k + 1] = static_cast<uint8_t>(picture.pixels[k] >> 8);
        rows[3 * k + 2] = static_cast<uint8_t>(picture.pixels[k]);
    }
    // libpng's errors jump back here, where its structures are destroyed and one Error is thrown.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw Error("cannot write " + path);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) png_write_row(png, rows.data() + static_cast<size_t>(y) * picture.width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushing makes a failed write of the buffered rows show up as an Error here.
    if (std::fflush(file.get()) != 0) throw Error("cannot write " + path);
}

// The command-line form: with no chooser, the named file alone answers any dialog.
ClickOutcome clickControl(Session& s, int32_t index, int x, const std::optional<std::string>& file, bool drawFirst,
                          const std::function<void()>& rerender) {
    return clickControlAsking(s, index, x, {}, file, drawFirst, rerender);
}

ClickOutcome clickControlAsking(Session& s, int32_t index, int x, const FileChooser& choose,
                                const std::optional<std::string>& file, bool drawFirst,
                                const std::function<void()>& rerender) {
    const PF_ParamDef& def = controlDef(s, index);
    // x is the point's second coordinate and must fit in 16 bits; the first is always 0.
    if (x < -32768 || x > 32767) throw Error("--x must lie within the control");
    // drawFirst sends a draw event on its own surface before the click.
    if (drawFirst) drawControl(s, index);
    PanelSurface surface(def.ui_width > 0 ? def.ui_width : 1, def.ui_height > 0 ? def.ui_height : 1);
    PF_Context context{PF_Window_EFFECT, surface.port()};
    PF_EventExtra event{};
    event.contextH = &context;
    event.e_type = PF_Event_DO_CLICK;
    event.u.click.screen_point = PF_Point16{0, static_cast<int16_t>(x)};
    event.u.click.num_clicks = 1;
    event.param_index = index;

    // A relative file is made absolute before the plug-in sees it.
    FileAnswer answer{file ? std::optional<std::string>(absolute(*file)) : std::nullopt, choose};
    // The platform's records of shell calls, message boxes and file dialogs are counted before the
    // event, so the entries added afterwards belong to this click.
    const size_t shellBefore = ZolShellCalls().size();
    const size_t dialogsBefore = ZolDialogs().size();
    const size_t fileDialogsBefore = ZolFileDialogs().size();
    {
        // The scope closes right after the event, so the previous driver is back in place before
        // the change commands below run.
        FileDialogScope scope(&answer);
        sendEvent(s, event);
    }
    ClickOutcome o;
    o.handled = event.evt_out_flags & PF_EO_HANDLED_EVENT;
    // The outcome is read from the instance before the change commands below are sent.
    o.changed = s.instance->lastChanged();
    o.rerender = s.instance->lastOutFlags() & PF_OutFlag_FORCE_RERENDER;
    for (size_t k = shellBefore; k < ZolShellCalls().size(); ++k) o.opened.push_back(ZolShellCalls()[k].file);
    o.dialogs = static_cast<int>(ZolDialogs().size() - dialogsBefore);
    o.fileDialogs = static_cast<int>(ZolFileDialogs().size() - fileDialogsBefore);
    // The values are the host's now; the controls' rules follow each of
    // them, then the frame is made again.
    if (o.handled) {
        for (int32_t changed : o.changed) {
            PF_Err err = s.instance->userChangedParam(changed);
            checkResult(err, *s.plugin, PF_Cmd_USER_CHANGED_PARAM, s.instance.get());
        }
        // A rerender runs only when the click was handled, the plug-in asked for one, and a
        // callback was given.
        if (o.rerender && rerender) rerender();
    }
    return o;
}

void savePresetFile(Session& s, const std::string& path) {
    int32_t index = presetControl(s);
    requireWritableFile(path, "preset");
    // The effect names the file as its dialog's answer, with ".rta" added
    // to a name whose fourth character from the end is not a period.
    const std::string written = path.size() >= 4 && path[path.size() - 4] != '.' ? path + ".rta" : path;
    std::error_code ec;
    // The modification time before the click lets the check below spot an existing file the effect
    // left untouched.
    const auto before = std::filesystem::last_write_time(written, ec);
    const bool existed = !ec;
    // The click passes path, not written, as the dialog's answer.
    ClickOutcome o = clickControl(s, index, kSaveButtonX, path);
    // If no file dialog appeared, the effect never asked where to save.
    if (o.fileDialogs == 0) throw Error("the effect offers no preset to save");
    const auto after = std::filesystem::last_write_time(written, ec);
    // A missing file fails, as does one that existed, kept its time and is empty.
    if (ec || (existed && after == before && std::filesystem::file_size(written, ec) == 0))
        throw Error("the effect could not write " + written);
}

ClickOutcome loadPresetFile(Session& s, const std::string& path, const std::function<void()>& rerender) {
    int32_t index = presetControl(s);
    // The file is read, within the preset limit, before the click so its bytes can explain a
    // refusal. Success is a click that asked for a rerender and changed at least one parameter.
    const std::string bytes = readUserFile(path, "preset", kPresetLimit);
    ClickOutcome o = clickControl(s, index, kLoadButtonX, path, true, rerender);
    if (o.rerender && !o.changed.empty()) return o;
    // The effect says nothing of why it refused; the file does.
    if (bytes.size() < sizeof kMagic - 1 || bytes.compare(0, sizeof kMagic - 1, kMagic) != 0)
        throw Error(path + " is not a Quillarine preset: it does not begin with \"" + std::string(kMagic) +
                    "\" (nothing was changed)");
    // Reaching here means the header matched but the click still changed nothing, which the
    // message puts down to a short file.
    throw Error(path + " is cut short: it holds " + std::to_string(bytes.size()) +
                " bytes, fewer than the effect's parameters need (nothing was changed)");
}

}  // namespace zolhost

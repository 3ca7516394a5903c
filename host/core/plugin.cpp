/*
 * Loads one effect plug-in and drives it through the effect API. readProperties reads the
 * key=value property list from the file without loading it. Plugin::load then links the file into
 * a private work folder, loads it, finds its entry point, and runs global setup and then parameter
 * setup, whose registered definitions land behind the host's own layer at index 0. Every later
 * command goes through send, which hands the plug-in copies of the definitions, and through call,
 * which turns plug-in exceptions into PF_Err_INTERNAL. requireLibrary is a separate check run
 * after loading, and the destructor undoes setup.
 */
#include "host/core/plugin.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "host/core/error.h"
#include "host/core/values.h"

namespace zolhost {

// Only the four codes below get a readable gloss; any other code is shown as its number alone,
// e.g. "error 7".
std::string describeError(PF_Err err) {
    std::string s = "error " + std::to_string(err);
    switch (err) {
        case PF_Err_OUT_OF_MEMORY: return s + " (out of memory)";
        case PF_Err_INVALID_INDEX: return s + " (invalid index)";
        case PF_Err_BAD_CALLBACK_PARAM: return s + " (bad callback parameter)";
        case PF_Err_INTERNAL: return s + " (internal error)";
        default: return s;
    }
}

const char* commandName(PF_Cmd cmd) {
    switch (cmd) {
        case PF_Cmd_ABOUT: return "about";
        case PF_Cmd_GLOBAL_SETUP: return "global setup";
        case PF_Cmd_GLOBAL_SETDOWN: return "global setdown";
        case PF_Cmd_PARAMS_SETUP: return "parameter setup";
        case PF_Cmd_SEQUENCE_SETUP: return "sequence setup";
        case PF_Cmd_SEQUENCE_RESETUP: return "sequence resetup";
        case PF_Cmd_SEQUENCE_FLATTEN: return "sequence flatten";
        case PF_Cmd_SEQUENCE_SETDOWN: return "sequence setdown";
        case PF_Cmd_DO_DIALOG: return "options dialog";
        case PF_Cmd_RENDER: return "render";
        case PF_Cmd_USER_CHANGED_PARAM: return "parameter change";
        case PF_Cmd_UPDATE_PARAMS_UI: return "controls update";
        case PF_Cmd_EVENT: return "event";
        default: return "command";
    }
}

Properties parseProperties(const std::string& text) {
    Properties p;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
        size_t eq = line.find('=');
        // Lines without '=' or with an empty key are skipped. A key that appears twice keeps its
        // last value, because the map entry is simply overwritten.
        if (eq == std::string::npos || eq == 0) continue;
        p.all[line.substr(0, eq)] = line.substr(eq + 1);
    }
    auto get = [&](const char* key) {
        auto it = p.all.find(key);
        return it == p.all.end() ? std::string() : it->second;
    };
    p.name = get("name");
    p.category = get("category");
    p.entry = get("entry");
    p.version = get("version");
    p.outFlags = get("out_flags");
    return p;
}

Properties readProperties(const std::string& path) {
    char resolved[4096] = {};
    // The case-insensitive resolution is used for the existence test only when it filled the
    // buffer; otherwise the path is tested as given.
    ResolvePathNoCase(path.c_str(), resolved, sizeof resolved);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(resolved[0] ? resolved : path.c_str(), ec))
        throw Error("no plug-in file " + path);
    // The first call passes no buffer and reads the returned size, where 0 means there is no
    // property list. The second call fills a buffer of exactly that size and must report the same
    // count.
    DWORD size = ReadFileResource(path.c_str(), RT_ZOL_PROPERTIES, 1, nullptr, 0);
    if (size == 0) throw Error(path + " is not an effect plug-in: it carries no property list");
    std::string text(size, '\0');
    if (ReadFileResource(path.c_str(), RT_ZOL_PROPERTIES, 1, text.data(), size) != size)
        throw Error("cannot read the property list of " + path);
    Properties p = parseProperties(text);
    if (p.name.empty()) throw Error(path + ": its property list names no effect");
    // A property list without "entry" falls back to the export named main.
    if (p.entry.empty()) p.entry = "main";
    return p;
}

// p is a unique_ptr from the start, so a throw at any step destroys the half-built Plugin. Its
// destructor then sends setdown only if setup succeeded, unregisters only if registered, and frees
// only a loaded module.
std::unique_ptr<Plugin> Plugin::load(const std::string& path, const Composition& comp) {
    std::unique_ptr<Plugin> p(new Plugin);
    p->path_ = path;
    p->properties_ = readProperties(path);
    p->comp_ = comp;
    const std::string& name = p->properties_.name;

    // Loaded through the process's private folder: the plug-in's folder
    // arithmetic then finds the library and its interchange files there.
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has an empty parent path, so "fx.plugin" uses "." as its folder.
    p->folder_ = WorkFolder::forPlugins(folder.empty() ? "." : folder);
    // The module is loaded from the link the folder returns, not from the installed path, which is
    // kept apart in path_.
    p->loadedPath_ = p->folder_->link(path);
    p->module_ = LoadLibraryA(p->loadedPath_.c_str());
    if (!p->module_)
        throw Error("cannot load plug-in " + path + " (" + name + "): system error " +
                    std::to_string(GetLastError()));
    p->entry_ = reinterpret_cast<PF_EntryFunc>(GetProcAddress(p->module_, p->properties_.entry.c_str()));
    if (!p->entry_) throw Error(name + ": " + path + " has no entry point \"" + p->properties_.entry + "\"");

    // The context must name this plugin before it is registered and before any command is sent, so
    // that setup commands already see it.
    p->context_.plugin = p.get();
    p->ref_ = registerContext(&p->context_);

    PF_OutData out{};
    if (PF_Err err = p->send(PF_Cmd_GLOBAL_SETUP, out, nullptr))
        throw Error(name + ": global setup failed with " + describeError(err));
    // Set only after setup succeeds, so a plug-in whose global setup failed is never sent global
    // setdown.
    p->globalSetUp_ = true;
    p->version_ = out.my_version;
    p->outFlags_ = out.out_flags;

    // The input layer is the host's own first parameter.
    PF_ParamDef layer{};
    layer.param_type = PF_Param_LAYER;
    // The list starts with the host's layer alone. send passes it as the list being collected, so
    // definitions registered during parameter setup are appended behind index 0.
    std::vector<PF_ParamDef> defs{layer};
    out = PF_OutData{};
    PF_Err err = p->send(PF_Cmd_PARAMS_SETUP, out, &defs);
    if (err) throw Error(name + ": parameter setup failed with " + describeError(err));
    // The plug-in's count must include the layer. For example, a plug-in that registers five
    // parameters leaves six definitions and must report 6.
    if (out.num_params != static_cast<int32_t>(defs.size()))
        throw Error(name + ": parameter setup reports " + std::to_string(out.num_params) +
                    " parameters but registered " + std::to_string(defs.size()) + " (the input layer included)");
    p->definitions_ = std::move(defs);
    // fullNames_ is sized to match definitions_ one for one, index 0 included.
    p->fullNames_.resize(p->definitions_.size());
    p->numParams_ = out.num_params;
    return p;
}

namespace {

struct Binding {
    const char* effect;
    const char* library;  // the name the plug-in builds from its own
    std::vector<const char*> exports;
};

#define ZOL_TEXT_ENGINE                                                                                     \
    "CreateHideRich", "DeleteHideRich", "ReloadHideRich", "GetCountHideRich", "GetWidthLineHideRich",         \
        "GetHeightLineHideRich", "GetTopLineHideRich", "GetLeftLineHideRich", "GetJustifyLineHideRich",       \
        "GetLineWidthHideRich", "DrawLineHideRich", "DrawCharHideRich", "GetWidthCharHideRich",               \
        "GetLengthLineHideRich", "GetAllHeightLineHideRich", "GetHeightCharHideRich"

// The names each effect binds in the shared library at global setup.
const std::vector<Binding>& bindings() {
    // Built once on first use and shared afterwards. Each row lists the export names whose
    // presence requireLibrary checks.
    static const std::vector<Binding> b = {
        {"ZOL Quillarine", "ZOLQuillarine.DLL", {"EditProperties", ZOL_TEXT_ENGINE, "GetWNDHideRich"}},
        {"ZOL Morphing",
         "ZOLQuillarine.dll",
         {"EditProperties", "Edit2Properties", ZOL_TEXT_ENGINE, "GetWNDHideRich", "GetWNDHideRich2"}},
        {"ZOL Digitalizer", "ZOLQuillarine.dll", {"EditDigitalizer"}},
    };
    return b;
}

#undef ZOL_TEXT_ENGINE

}  // namespace

void Plugin::requireLibrary() const {
    const Binding* binding = nullptr;
    // The loop does not stop at the first hit, so if names repeated, the last matching row would
    // win.
    for (const Binding& b : bindings())
        if (name() == b.effect) binding = &b;
    if (!binding) return;  // not one of ours: nothing known to check
    const std::string where = folder_->installed();
    const std::string lib = folder_->pathOf(binding->library);
    const std::string prefix = name() + ": the shared library " + binding->library;
    std::error_code ec;
    if (!std::filesystem::exists(lib, ec))
        throw Error(prefix + " is missing from the plug-in folder " + where + "; nothing can be drawn or edited");
    // The plug-in bound it at global setup if the dynamic linker has it.
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        std::string why = "it did not load";
        // This real load happens only to learn dlerror's reason. If it unexpectedly succeeds, it
        // is closed again and the message stays "it did not load".
        if (void* probe = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            dlclose(probe);
        } else if (const char* e = dlerror()) {
            why = e;
        }
        throw Error(prefix + " in " + where + " did not bind: " + why);
    }
    std::string missing;
    for (const char* fn : binding->exports)
        if (!dlsym(handle, fn)) missing += missing.empty() ? fn : std::string(", ") + fn;
    // Closed before throwing, because the successful NOLOAD open took a reference of its own.
    dlclose(handle);
    if (!missing.empty()) throw Error(prefix + " in " + where + " lacks " + missing);
}

Plugin::~Plugin() {
    // Setdown's error code is ignored and any exception is swallowed, because a destructor must
    // not throw.
    try {
        if (globalSetUp_) {
            PF_OutData out{};
            send(PF_Cmd_GLOBAL_SETDOWN, out, nullptr);
        }
    } catch (...) {
    }
    // Unregistered before the module is freed. folder_ is declared before these members, so it is
    // destroyed after the module.
    if (ref_) unregisterContext(ref_);
    if (module_) FreeLibrary(module_);
}

PF_Err Plugin::call(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamList params, PF_LayerDef* output,
                    void* extra) {
    // A plugin without an entry point reports an internal error instead of calling through a null
    // pointer.
    if (!entry_) return PF_Err_INTERNAL;
    try {
        return entry_(cmd, in, out, params, output, extra);
    } catch (...) {
        return PF_Err_INTERNAL;
    }
}

PF_Err Plugin::send(PF_Cmd cmd, PF_OutData& out, std::vector<PF_ParamDef>* collecting) {
    PF_InData in = makeInData(context_, ref_, comp_, 0, nullptr);
    // During parameter setup the plug-in is told the size of the list being collected; otherwise
    // it is told the registered count.
    out.num_params = collecting ? static_cast<int32_t>(collecting->size()) : static_cast<int32_t>(definitions_.size());
    // Plug-in commands see the parameters at their defaults.
    std::vector<PF_ParamDef> copy = definitions_;
    std::vector<PF_ParamDef*> ptrs;
    for (auto& d : copy) ptrs.push_back(&d);
    // collecting is non-null only for the span of this one call and is cleared again whatever the
    // call returns.
    context_.collecting = collecting;
    PF_Err err = call(cmd, &in, &out, ptrs.empty() ? nullptr : ptrs.data(), nullptr, nullptr);
    context_.collecting = nullptr;
    return err;
}

// A deque never moves existing elements on emplace_back, so pointers returned earlier stay valid.
// A null text is stored as an empty string.
const char* Plugin::keep(const char* text) {
    strings_.emplace_back(text ? text : "");
    return strings_.back().c_str();
}

PF_Err Plugin::addParam(std::vector<PF_ParamDef>& into, int32_t index, const PF_ParamDef& src) {
    // Only appending is accepted: with three definitions present, index 3 or -1 succeeds and any
    // other index gets PF_Err_INVALID_INDEX.
    if (index != -1 && index != static_cast<int32_t>(into.size())) return PF_Err_INVALID_INDEX;
    Kind kind = kindOf(src);
    // A layer is refused because the host already supplies the one input layer at index 0.
    if (kind == Kind::Unknown || kind == Kind::Layer) return PF_Err_BAD_CALLBACK_PARAM;
    PF_ParamDef def = src;
    def.change_flags = PF_ChangeFlag_NONE;
    if (kind == Kind::Popup) {
        if (!def.u.pd.choices) return PF_Err_BAD_CALLBACK_PARAM;
        // A count that disagrees with the choice string would show choices
        // that do not exist or hide some that do.
        auto choices = splitChoices(def.u.pd.choices);
        // The declared count must be at least 1 and match the split string; for example, a string
        // that splits into three choices needs num_choices 3.
        if (def.u.pd.num_choices < 1 || static_cast<size_t>(def.u.pd.num_choices) != choices.size())
            return PF_Err_BAD_CALLBACK_PARAM;
        // The choice text and checkbox labels are copied into host-owned strings, so the stored
        // definition never points into memory the plug-in controls.
        def.u.pd.choices = keep(def.u.pd.choices);
    } else if (kind == Kind::Checkbox) {
        def.u.bd.label = keep(def.u.bd.label);
    }
    into.push_back(def);
    // Resizing first keeps fullNames_ aligned with into, so the long name pushed here lands at the
    // same index as the definition just added.
    fullNames_.resize(into.size() - 1);
    fullNames_.push_back(takeLongName(src.name));
    return PF_Err_NONE;
}

}  // namespace zolhost

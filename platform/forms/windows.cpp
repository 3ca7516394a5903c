// Finds and loads the window driver beside the platform library.
#include "platform/forms/windows.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace zol::forms {

namespace {

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The folder this library was loaded from.
std::string ownFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&DisplayAvailable), &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool DisplayAvailable() { return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"); }

TScriptResult RunInWindows(const TWindowsOptions& options, const std::function<void()>& body) noexcept {
    try {
        const std::string path = ownFolder() + ZOL_FORMS_QT_LIBRARY;
        // Kept loaded for the process's life: Qt does not unload cleanly.
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!lib) {
            const char* why = dlerror();
            return {false, "cannot load the window driver " + path + (why ? std::string(": ") + why : "")};
        }
        auto run = reinterpret_cast<ZolFormsQtRunFn>(dlsym(lib, ZOL_FORMS_QT_ENTRY));
        if (!run) return {false, "the window driver " + path + " has no entry " ZOL_FORMS_QT_ENTRY};
        TScriptResult result;
        run(&options, &body, &result);
        return result;
    } catch (...) {
        return {false, "the windows could not be shown"};
    }
}

}  // namespace zol::forms

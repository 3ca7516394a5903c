#include "adapters/frei0r/plugin_folder.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "host/core/error.h"
#include "host/core/work_folder.h"
#include "platform/win/winapi.h"

namespace zolfrei0r {

namespace fs = std::filesystem;

namespace {

// Held from the first project to exit, not only while a plug-in is
// loaded: a module the dynamic linker keeps after its last close would
// otherwise come back under the name of a folder already removed, and
// write its interchange files there.
std::shared_ptr<zolhost::WorkFolder>& held() {
    static std::shared_ptr<zolhost::WorkFolder> folder;
    return folder;
}

}  // namespace

std::string installedPluginFolder() {
    std::string dir;
    if (const char* env = std::getenv("ZOL_PLUGIN_DIR"); env && *env) {
        dir = env;
    } else {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&GetModuleFileNameA), &info) || !info.dli_fname || !*info.dli_fname)
            throw zolhost::Error("cannot tell where the plug-ins are installed; set ZOL_PLUGIN_DIR to their folder");
        dir = fs::path(info.dli_fname).parent_path().string();
    }
    std::error_code ec;
    fs::path canonical = fs::canonical(dir, ec);
    if (ec) throw zolhost::Error("the plug-in folder " + dir + " cannot be read: " + ec.message());
    return canonical.string();
}

std::string pluginPathFor(const std::string& fileName) {
    const std::string installed = installedPluginFolder();
    auto& folder = held();
    if (!folder || folder->installed() != installed) folder = zolhost::WorkFolder::forPlugins(installed);
    return (fs::path(installed) / fileName).string();
}

void releasePluginFolder() { held().reset(); }

}  // namespace zolfrei0r

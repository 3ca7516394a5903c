#include "adapters/frei0r/plugin_folder.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "host/core/error.h"
#include "platform/win/winapi.h"

namespace zolfrei0r {

namespace fs = std::filesystem;

namespace {

struct Folder {
    std::string installed;
    std::string path;  // empty until made
};

Folder& folder() {
    static Folder f;
    return f;
}

std::string parentFolder() {
    std::error_code ec;
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* v = std::getenv(var);
        if (v && *v && fs::is_directory(v, ec)) return v;
    }
    return "/tmp";
}

// The deliverables only: plug-ins, the library and the platform. A link to
// an interchange file or a save folder left in the installed folder would
// lead every write straight back into it.
bool shipped(const fs::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".aex" || ext == ".dll" || ext == ".so";
}

// A 0700 folder of symbolic links, one per deliverable of the installed
// folder.
std::string makePrivateFolder(const std::string& installed) {
    std::string pattern = (fs::path(parentFolder()) / ("zolfrei0r-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw zolhost::Error("cannot make a private folder under " + parentFolder());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(installed, ec)) {
        std::error_code kind;
        if (!entry.is_regular_file(kind) || !shipped(entry.path())) continue;
        fs::create_symlink(entry.path(), fs::path(pattern) / entry.path().filename(), ec);
        if (ec) {
            fs::remove_all(pattern, ec);
            throw zolhost::Error("cannot link " + entry.path().string() + " into the private folder " + pattern);
        }
    }
    if (ec) {
        fs::remove_all(pattern, ec);
        throw zolhost::Error("cannot read the plug-in folder " + installed);
    }
    return pattern;
}

}  // namespace

std::string installedPluginFolder() {
    if (const char* dir = std::getenv("ZOL_PLUGIN_DIR"); dir && *dir) return dir;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&GetModuleFileNameA), &info) || !info.dli_fname || !*info.dli_fname)
        throw zolhost::Error("cannot tell where the plug-ins are installed; set ZOL_PLUGIN_DIR to their folder");
    std::error_code ec;
    fs::path lib = fs::canonical(info.dli_fname, ec);
    if (ec) throw zolhost::Error("cannot find the plug-in folder from " + std::string(info.dli_fname));
    return lib.parent_path().string();
}

std::string pluginPathFor(const std::string& fileName) {
    Folder& f = folder();
    if (f.path.empty()) {
        f.installed = installedPluginFolder();
        f.path = makePrivateFolder(f.installed);
    }
    return (fs::path(f.path) / fileName).string();
}

void releasePluginFolder() {
    Folder& f = folder();
    if (f.path.empty()) return;
    std::error_code ec;
    fs::remove_all(f.path, ec);
    f.path.clear();
}

}  // namespace zolfrei0r

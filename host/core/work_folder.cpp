/*
 * Gives each plug-in folder a private, per-process working folder of symbolic links to its shipped
 * files. forPlugins canonicalises the installed folder and returns the live WorkFolder already
 * registered for it. Otherwise it sweeps away folders left by dead processes, makes a fresh
 * pid-named folder with mkdtemp, and links the shipped files and the user's preset folder into it.
 * The registry holds weak pointers, so a folder lasts only as long as some shared_ptr to it; the
 * destructor deletes the folder and drops its entry. link and pathOf match file names against the
 * linked ones without regard to ASCII case.
 */
#include "host/core/work_folder.h"

#include "host/core/desktop.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "host/core/error.h"
#include "host/core/interrupts.h"

namespace zolhost {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// What ships in a plug-in folder: the plug-ins, the library, the platform
// library they link against and the help document. Anything else there
// (the interchange files an older host left, a user's own files) stays out.
bool shipped(const fs::path& name) {
    // The extension is compared in lower case, so "Plugin.AEX" counts as shipped.
    std::string ext = lower(name.extension().string());
    return ext == ".aex" || ext == ".dll" || ext == ".so" || ext == ".pdf";
}

bool isFolder(const char* path) {
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Recursive because the destructor takes this lock, and a WorkFolder that forPlugins abandons on a
// throw is destroyed while forPlugins still holds it.
std::recursive_mutex& registryMutex() {
    static std::recursive_mutex m;
    return m;
}

std::map<std::string, std::weak_ptr<WorkFolder>>& registry() {
    static std::map<std::string, std::weak_ptr<WorkFolder>> r;
    return r;
}

// Folders of our processes that died without cleaning up (killed outright,
// or the machine stopped): their process is gone, so nobody uses them.
void removeAbandoned(const std::string& parent) {
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Names look like "zolhost-<pid>-XXXXXX"; 8 is the length of "zolhost-". A dash at 8 means
        // an empty pid.
        if (name.rfind("zolhost-", 0) != 0) continue;
        const size_t dash = name.find('-', 8);
        if (dash == std::string::npos || dash == 8) continue;
        const std::string digits = name.substr(8, dash - 8);
        // At most nine digits, so stol cannot overflow.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        struct stat st {};
        // lstat does not follow links, so only real directories owned by this user are considered.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        // Removes only when kill reports ESRCH (no such process); a live process or any other
        // error, such as EPERM, keeps the folder.
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

}  // namespace

std::string WorkFolder::parentFolder() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); isFolder(xdg)) return xdg;
    if (const char* tmp = std::getenv("TMPDIR"); isFolder(tmp)) return tmp;
    return "/tmp";
}

std::shared_ptr<WorkFolder> WorkFolder::forPlugins(const std::string& installedFolder) {
    std::error_code ec;
    // An empty argument means the current folder.
    fs::path installed = fs::canonical(installedFolder.empty() ? "." : installedFolder, ec);
    if (ec) throw Error("the plug-in folder " + installedFolder + " cannot be read: " + ec.message());
    if (!fs::is_directory(installed, ec)) throw Error("the plug-in folder " + installedFolder + " is not a folder");

    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    auto& reg = registry();
    // An expired entry is not reused; it is overwritten once the new folder is registered.
    if (auto it = reg.find(installed.string()); it != reg.end())
        if (auto live = it->second.lock()) return live;

    std::shared_ptr<WorkFolder> w(new WorkFolder);
    w->installed_ = installed.string();
    std::string parent = parentFolder();
    removeAbandoned(parent);
    // The pid in the name is what removeAbandoned parses back.
    std::string pattern = parent + "/zolhost-" + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700, whatever the umask.
    if (!::mkdtemp(name.data()))
        throw Error("cannot make a private working folder in " + parent + ": " + std::strerror(errno));
    w->path_ = name.data();
    // The ticket is handed back to interrupts::remove in the destructor.
    w->ticket_ = interrupts::addFolder(w->path_);

    for (fs::directory_iterator it(installed, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& src = it->path();
        if (!shipped(src.filename()) || !fs::is_regular_file(src)) continue;
        fs::path link = fs::path(w->path_) / src.filename();
        std::error_code linkError;
        fs::create_symlink(src, link, linkError);
        // Throwing here destroys w, which deletes the partly linked folder.
        if (linkError)
            throw Error("cannot link " + src.string() + " into the private folder " + w->path_ + ": " +
                        linkError.message());
        w->linked_.push_back(src.filename().string());
    }
    if (ec) throw Error("the plug-in folder " + installedFolder + " cannot be listed: " + ec.message());
    // The typing effect offers "ZolQuillarineSaves" beside itself as the
    // preset dialogs' starting folder; here that would be a folder removed
    // at exit, so it leads to the user's lasting one when there is one.
    const std::string presets = userPresetFolder();
    std::error_code presetError;
    // A failure to link the preset folder is ignored; the folder simply lacks that entry.
    if (!presets.empty() && fs::is_directory(presets, presetError))
        fs::create_symlink(presets, fs::path(w->path_) / "ZolQuillarineSaves", presetError);
    // Registered only after every link succeeded.
    reg[w->installed_] = w;
    return w;
}

WorkFolder::~WorkFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    interrupts::remove(ticket_);
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    auto& reg = registry();
    // Erased only if expired, so a newer WorkFolder registered for the same folder keeps its
    // entry.
    if (auto it = reg.find(installed_); it != reg.end() && it->second.expired()) reg.erase(it);
}

std::string WorkFolder::link(const std::string& installedFile) {
    fs::path src(installedFile);
    std::error_code ec;
    fs::path folder = fs::canonical(src.parent_path().empty() ? fs::path(".") : src.parent_path(), ec);
    // The parent is canonicalised first, so "plugins/../plugins/x.aex" is accepted while a file in
    // any other folder throws.
    if (ec || folder.string() != installed_)
        throw Error(installedFile + " does not lie in the plug-in folder " + installed_);
    std::string name = src.filename().string();
    const std::string wanted = lower(name);
    for (const std::string& n : linked_)
        if (lower(n) == wanted) return path_ + "/" + n;
    // Files outside the shipped extensions can be linked this way too.
    fs::create_symlink(folder / name, fs::path(path_) / name, ec);
    if (ec) throw Error("cannot link " + installedFile + " into the private folder " + path_ + ": " + ec.message());
    linked_.push_back(name);
    return path_ + "/" + name;
}

std::string WorkFolder::pathOf(const std::string& fileName) const {
    const std::string wanted = lower(fileName);
    for (const std::string& n : linked_)
        if (lower(n) == wanted) return path_ + "/" + n;
    // An unmatched name still yields a path inside the folder, whether or not the file exists.
    return path_ + "/" + fileName;
}

}  // namespace zolhost

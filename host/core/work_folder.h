// A private working folder for the plug-ins of one host process.
//
// The plug-ins find their folder, the shared library and their interchange
// files ("stream.tmp", "stream2.tmp") by cutting their own file name off the
// path the platform reports for their module, and they write the
// interchange files there on every edit and render. Loaded straight from
// the installed folder they would write into it (which may be read-only,
// or shared with every other process of every user) and read each other's
// texts.
//
// So every host process of ours lays out a folder of its own and loads the
// plug-ins through it: the folder holds a symbolic link per shipped file,
// under its shipped name, and the plug-ins are loaded by the link's path.
// The module path the platform reports is the link's (the dynamic linker
// keeps the name it was given), so the folder arithmetic lands in the
// private folder: the library is found there, through its link, and the
// interchange files are written there. The installed folder is only read.
//
//   auto folder = zolhost::WorkFolder::forPlugins("/usr/lib/zol/plugins");
//   HMODULE m = LoadLibraryA(folder->pathOf("ZOLMorphing.aex").c_str());
//   ...                       // keep `folder` as long as the module is loaded
//
// The folder lies under $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp, is named
// zolhost-PID-XXXXXX, has mode 0700, and is removed with everything in it
// when the last reference goes. It is also registered with the interrupt
// handler (interrupts.h), so a SIGINT or SIGTERM removes it too.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zolhost {

class WorkFolder {
public:
    // The process's folder for the plug-ins installed in `installedFolder`:
    // one per installed folder, shared by everything loaded from it while
    // any reference lives. Throws Error when no folder can be made.
    static std::shared_ptr<WorkFolder> forPlugins(const std::string& installedFolder);

    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // The private folder, without a trailing separator.
    const std::string& path() const { return path_; }
    // The installed folder it links to, absolute.
    const std::string& installed() const { return installed_; }
    // Where `fileName` (a shipped name, matched without regard to case)
    // is reached through the private folder.
    std::string pathOf(const std::string& fileName) const;
    // Links one more file of the installed folder (a plug-in of a name
    // that is not shipped) and returns its path here; a file already
    // linked just gives its path. Throws Error for a file elsewhere.
    std::string link(const std::string& installedFile);
    // The shipped names linked, as found in the installed folder.
    const std::vector<std::string>& linked() const { return linked_; }

    // The folder private folders go under: $XDG_RUNTIME_DIR when set and
    // a folder, else $TMPDIR when set and a folder, else /tmp.
    static std::string parentFolder();

private:
    WorkFolder() = default;
    std::string path_, installed_;
    std::vector<std::string> linked_;
    int ticket_ = 0;
};

}  // namespace zolhost

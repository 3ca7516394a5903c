/*
 * Installs per-user desktop integration: two shared-mime-info packages, icons and a desktop entry
 * for zolview, all under the user's data folder, followed by runs of the desktop's database tools.
 * The data folder comes from XDG_DATA_HOME or HOME, and only absolute values count. Each file is
 * written through writeFileAtomically. Each tool runs through ChildProcess, and on failure its
 * last standard-error line goes into the Error. installDesktop returns one line of text per step
 * taken.
 */
#include "host/core/desktop.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "host/core/child_process.h"
#include "host/core/error.h"
#include "host/core/project.h"
#include "host/core/session.h"
#include "platform/win/winapi.h"

namespace zolhost {

namespace {

namespace fs = std::filesystem;

constexpr char kPackageFile[] = "zol-quillarine.xml";
constexpr char kProjectPackageFile[] = "zol-project.xml";
constexpr char kProjectIconName[] = "application-x-zol-project";
constexpr char kViewIconFile[] = "zolview.png";  // beside the programs
constexpr char kDesktopFile[] = "zolview.desktop";
constexpr char kIconName[] = "application-x-quillarine-preset";
constexpr DWORD kIconPicture = 781;  // the typing effect's own picture

// A value that does not begin with '/' is ignored. For example, HOME=/home/u with no usable
// XDG_DATA_HOME gives /home/u/.local/share; with neither usable, the result is empty.
fs::path dataHomeOrEmpty() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return {};
    return fs::path(home) / ".local" / "share";
}

fs::path dataHome() {
    fs::path data = dataHomeOrEmpty();
    if (data.empty()) throw Error("neither XDG_DATA_HOME nor HOME names a folder to install into");
    return data;
}

// A folder that already exists is not an error; any other failure throws with the system's
// message.
void makeFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw Error("cannot make the folder " + folder.string() + ": " + ec.message());
}

std::string iconBytes() {
    const std::string plugin = resolveEffect("typing");
    // The first call, with no buffer, only asks for the size; the second reads the bytes, and a
    // short read is refused.
    DWORD size = ReadFileResource(plugin.c_str(), RT_ZOL_BITMAP, kIconPicture, nullptr, 0);
    if (size == 0) throw Error(plugin + " carries no icon picture");
    std::string bytes(size, '\0');
    if (ReadFileResource(plugin.c_str(), RT_ZOL_BITMAP, kIconPicture, bytes.data(), size) != size)
        throw Error("cannot read the icon picture of " + plugin);
    return bytes;
}

// The folder of the running program (zolhost, with zolview beside it).
fs::path programFolder() {
    char self[4096] = {};
    if (GetModuleFileNameA(nullptr, self, sizeof self) == 0) throw Error("cannot tell where this program lives");
    return fs::path(self).parent_path();
}

// zolview's icon from beside the programs; the typing effect's picture
// when it is missing.
std::string viewIconBytes() {
    const fs::path icon = programFolder() / kViewIconFile;
    std::error_code ec;
    if (!fs::is_regular_file(icon, ec)) return iconBytes();
    // An icon file over 1 MiB is refused by readUserFile.
    return readUserFile(icon.string(), "icon", size_t{1} << 20);
}

// Runs a tool of the desktop and throws with its last line when it fails.
void runTool(const std::vector<std::string>& args) {
    ChildProcess tool(args, ChildProcess::Pipe::FromChild);
    char sink[4096];
    // Drains the tool's output so it never blocks on a full pipe; a short read means its output
    // has ended.
    while (tool.read(sink, sizeof sink) == sizeof sink) {
    }
    if (int status = tool.finish(); status != 0) {
        std::string why = tool.lastErrorLine();
        throw Error(args[0] + " failed" + (why.empty() ? std::string() : ": " + why));
    }
}

// Splits PATH on ':' and looks for the program in each non-empty entry; it checks only that the
// file exists, not that it can be run.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::error_code ec;
        if (end > start && fs::exists(fs::path(all.substr(start, end - start)) / program, ec)) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string projectMimePackage() {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"") +
           kProjectMimeType +
           "\">\n"
           "    <comment>ZOL effect project</comment>\n"
           "    <sub-class-of type=\"application/json\"/>\n"
           "    <icon name=\"" +
           kProjectIconName +
           "\"/>\n"
           "    <glob pattern=\"*.zolproj\"/>\n"
           "    <magic priority=\"60\">\n"
           "      <match type=\"string\" offset=\"0:64\" value=\"&quot;zolhost_project&quot;\"/>\n"
           "    </magic>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

// Worked through: a path holding one backslash gets four; a path holding a double quote gets two
// backslashes before it, which the entry's string unescaping turns into the single one that Exec
// needs.
std::string viewDesktopEntry(const std::string& program) {
    // Exec's quoting: inside double quotes a backslash goes before " ` $ and
    // \, and the entry's own string escaping doubles every backslash again.
    std::string quoted = "\"";
    for (char c : program) {
        // A line break would end the Exec value and start a new line of the entry.
        if (c == '\n' || c == '\r') throw Error("the program's path holds a line break");
        if (c == '\\')
            quoted += "\\\\\\\\";
        else if (c == '"' || c == '`' || c == '$')
            quoted += std::string("\\\\") + c;
        else
            quoted += c;
    }
    quoted += "\"";
    // %f hands zolview one file, and MimeType ties the entry to the project type so projects open
    // in it.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=zolview\n"
           "GenericName=Animated text effects\n"
           "Comment=Apply a ZOL effect to a composition, set its controls and keyframes, play and render it\n"
           "Exec=" +
           quoted +
           " %f\n"
           "Icon=zolview\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Video;\n"
           "MimeType=" +
           kProjectMimeType + ";\n";
}

std::string userPresetFolder() {
    fs::path data = dataHomeOrEmpty();
    // Built from the same variables as dataHome, so it is empty exactly when installDesktop would
    // have thrown.
    return data.empty() ? std::string() : (data / "ZolQuillarine" / "presets").string();
}

std::string presetMimePackage() {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"") +
           kPresetMimeType +
           "\">\n"
           "    <comment>Quillarine for AE</comment>\n"
           "    <icon name=\"" +
           kIconName +
           "\"/>\n"
           "    <glob pattern=\"*.rta\"/>\n"
           "    <magic priority=\"60\">\n"
           "      <match type=\"string\" offset=\"0\" value=\"Ilox Quillarine AFX\"/>\n"
           "    </magic>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::vector<std::string> installDesktop() {
    const fs::path data = dataHome();
    const fs::path packages = data / "mime" / "packages";
    const fs::path icons = data / "icons" / "hicolor" / "32x32" / "mimetypes";
    const fs::path appIcons = data / "icons" / "hicolor" / "64x64" / "apps";
    const fs::path typeIcons = data / "icons" / "hicolor" / "64x64" / "mimetypes";
    const fs::path applications = data / "applications";
    // Every target folder is made before any file is written.
    for (const fs::path& folder : {packages, icons, appIcons, typeIcons, applications}) makeFolder(folder);
    // Not empty here, since dataHome above succeeded on the same variables.
    makeFolder(userPresetFolder());
    std::vector<std::string> lines;
    auto write = [&](const fs::path& file, const std::string& bytes) {
        writeFileAtomically(file.string(), bytes);
        lines.push_back("wrote " + file.string());
    };
    write(packages / kPackageFile, presetMimePackage());
    write(icons / (std::string(kIconName) + ".png"), iconBytes());
    write(packages / kProjectPackageFile, projectMimePackage());
    // Read once and written twice: as zolview's application icon and as the icon of the project
    // type.
    const std::string viewIcon = viewIconBytes();
    write(appIcons / kViewIconFile, viewIcon);
    write(typeIcons / (std::string(kProjectIconName) + ".png"), viewIcon);
    const fs::path view = programFolder() / "zolview";
    write(applications / kDesktopFile, viewDesktopEntry(view.string()));
    lines.push_back("made the preset folder " + userPresetFolder());

    // Required: when update-mime-database is missing, ChildProcess throws naming it as not
    // installed.
    runTool({"update-mime-database", (data / "mime").string()});
    lines.push_back("ran update-mime-database " + (data / "mime").string());
    // Optional: it is only looked for on PATH, and when it is absent a note is added instead of an
    // error.
    if (onPath("update-desktop-database")) {
        runTool({"update-desktop-database", applications.string()});
        lines.push_back("ran update-desktop-database " + applications.string());
    } else {
        lines.push_back("update-desktop-database is not installed (desktop-file-utils): choose zolview to open "
                        ".zolproj files once by hand");
    }
    lines.push_back(std::string("preset files (*.rta) are now ") + kPresetMimeType);
    lines.push_back(std::string("projects (*.zolproj) are now ") + kProjectMimeType + ", opened by " + view.string());
    std::error_code ec;
    // The entry is written even when zolview is not there yet; this line only warns.
    if (!fs::exists(view, ec)) lines.push_back("note: " + view.string() + " is not built yet");
    return lines;
}

}  // namespace zolhost

// Makes the desktop know the typing effect's preset files (a shared-mime-info
// type for "*.rta" files and files that begin with the preset magic, with
// the effect's icon) and zolview: its desktop entry and icon, and the type
// of ".zolproj" projects, which open in it. All in the user's data folder.
#pragma once

#include <string>
#include <vector>

namespace zolhost {

inline constexpr char kPresetMimeType[] = "application/x-quillarine-preset";

inline constexpr char kProjectMimeType[] = "application/x-zol-project";

// The packages' XML texts.
std::string presetMimePackage();
std::string projectMimePackage();
// zolview's desktop entry, starting the program at `program` (an absolute
// path, quoted as the entry's Exec needs).
std::string viewDesktopEntry(const std::string& program);

// The lasting per-user folder of preset files, $XDG_DATA_HOME (else
// ~/.local/share)/ZolQuillarine/presets; empty when neither variable names
// a folder. install-desktop makes it; private working folders link the
// typing effect's "ZolQuillarineSaves" to it when it exists, so the preset
// dialogs start there rather than in a folder that goes at exit.
std::string userPresetFolder();

// Writes the packages, the icons and zolview's entry under $XDG_DATA_HOME
// (else ~/.local/share) and runs update-mime-database there (and
// update-desktop-database, when installed, so projects open in zolview). Returns lines saying what was
// written; throws Error when a file cannot be written or the database tool
// is missing or fails.
std::vector<std::string> installDesktop();

}  // namespace zolhost

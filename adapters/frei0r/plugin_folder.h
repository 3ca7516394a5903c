// Where this process loads the effect plug-ins from. The plug-ins write
// their interchange files beside themselves, so they are never loaded from
// the installed folder: each process reaches them through a private folder
// of its own.
#pragma once

#include <string>

namespace zolfrei0r {

// The installed plug-in folder: ZOL_PLUGIN_DIR when set, else the folder
// the platform library was loaded from (the plug-ins sit beside it).
// Throws zolhost::Error when it cannot be told.
std::string installedPluginFolder();

// The path to load the shipped plug-in `fileName` by. Throws zolhost::Error
// when no private folder can be made.
std::string pluginPathFor(const std::string& fileName);

// Removes this process's private folder, if it made one. Called once no
// plug-in is loaded from it any more, and at exit.
void releasePluginFolder();

}  // namespace zolfrei0r

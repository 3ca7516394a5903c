// Where this process loads the effect plug-ins from. The plug-ins write
// their interchange files beside themselves, so the host core loads them
// through a private folder of the process (zolhost::WorkFolder); the
// adapter keeps that folder for the life of the process.
#pragma once

#include <string>

namespace zolfrei0r {

// The installed plug-in folder: ZOL_PLUGIN_DIR when set, else the folder
// the platform library was loaded from (the plug-ins sit beside it).
// Throws zolhost::Error when it cannot be told.
std::string installedPluginFolder();

// The installed path of the shipped plug-in `fileName`, for the host core
// to load through the process's private folder, which is made now if it
// is not yet. Throws zolhost::Error when no private folder can be made.
std::string pluginPathFor(const std::string& fileName);

// Lets the private folder go (it is removed once no plug-in loaded
// through it is left). Called at exit, after every instance is gone.
void releasePluginFolder();

}  // namespace zolfrei0r

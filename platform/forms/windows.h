// Real windows for the modal forms: a driver over Qt widgets, kept in a
// library of its own (libzolforms_qt.so beside the platform) that is loaded
// only when a window is to be shown, so nothing headless needs Qt.
#pragma once

#include <functional>
#include <string>

#include "platform/forms/script.h"

namespace zol::forms {

struct ZOLFORMS TWindowsOptions {
    // Empty: the user works the windows. Otherwise the script's steps are
    // delivered to the windows as input events; its dialogs and message
    // boxes are answered by the script as without windows.
    std::string scriptPath;
    // When set, a PNG of each form as it opens and after each step:
    // NNN-FormCaption-open.png, NNN-FormCaption-step-K.png.
    std::string screenshotDir;
};

// Whether windows can be shown: a display (DISPLAY, WAYLAND_DISPLAY) or a
// Qt platform the user chose (QT_QPA_PLATFORM).
ZOLFORMS bool DisplayAvailable();

// Loads the window driver, installs it for the call of `body` (which shows
// the forms) and reports the script's outcome, or for the user's own work
// success unless the driver could not be loaded. Nothing throws.
ZOLFORMS TScriptResult RunInWindows(const TWindowsOptions& options, const std::function<void()>& body) noexcept;

}  // namespace zol::forms

// The window driver's one entry point, looked up by name.
typedef void (*ZolFormsQtRunFn)(const zol::forms::TWindowsOptions* options, const std::function<void()>* body,
                                zol::forms::TScriptResult* result);
#define ZOL_FORMS_QT_LIBRARY "libzolforms_qt.so"
#define ZOL_FORMS_QT_ENTRY "ZolFormsQtRun"

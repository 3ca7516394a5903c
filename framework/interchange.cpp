/*
 * Builds the interchange file's path in the plug-in's own folder. It creates or truncates that
 * file, writes a text into it in pieces and closes it. It also shows warnings with no owner
 * window. An empty path stands for no folder, and creation refuses it.
 */
#include "framework/interchange.h"

#include "framework/module_paths.h"
#include "framework/plugin_globals.h"

std::string InterchangePath(EffectKind effect, HMODULE module, const char* fileName) {
    // The folder is the module's path without the shipped file name of the effect.
    std::string folder =
        CutFromEnd(ReadModuleFileName(module, kPluginPathSize), ShippedFileNameLength(effect));
    // Without a folder the file would land wherever the host happens to run.
    if (folder.empty()) return {};
    return folder + fileName;
}

HANDLE CreateInterchangeFile(const std::string& path) {
    if (path.empty()) return INVALID_HANDLE_VALUE;
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAndCloseInterchange(HANDLE file, const uint8_t* bytes, size_t length) {
    bool whole = true;
    // A text larger than one write can take goes in pieces.
    while (length > 0) {
        // Pieces are at most 2^30 bytes, so 2.5 GiB goes as 1, 1 and 0.5 GiB.
        DWORD chunk = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr) || written != chunk) {
            whole = false;
            break;
        }
        bytes += chunk;
        length -= chunk;
    }
    // The handle is closed on success and failure alike. The caller must not close it again.
    CloseHandle(file);
    return whole;
}

void ShowEffectWarning(const char* caption, const char* text) {
    MessageBoxA(nullptr, text, caption, MB_ICONWARNING);
}

// The common open and save dialogs. Without a display the dialog's answer
// comes from the file-dialog driver a host installs (a batch command that
// was given the file name, a test); with none installed the dialog is
// cancelled, as a user who closes it would.
#pragma once

#include <string>

#include "platform/win/testhooks.h"
#include "platform/win/winapi.h"

enum : DWORD {
    OFN_READONLY = 0x00000001,
    OFN_HIDEREADONLY = 0x00000004,
    OFN_PATHMUSTEXIST = 0x00000800,
    OFN_FILEMUSTEXIST = 0x00001000,
    OFN_CREATEPROMPT = 0x00002000,
    OFN_EXPLORER = 0x00080000,
};

// The dialog's description and its answer. `lpstrFilter` is pairs of a
// description and a pattern, each terminated, the list ending in an empty
// string. On success the chosen full path is in `lpstrFile` and its last
// component in `lpstrFileTitle` (when given).
struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const char* lpstrFilter;
    char* lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    char* lpstrFile;
    DWORD nMaxFile;
    char* lpstrFileTitle;
    DWORD nMaxFileTitle;
    const char* lpstrInitialDir;
    const char* lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    const char* lpstrDefExt;
};

// TRUE when a file was chosen; FALSE for a cancel, a name that does not fit
// the buffer, or (open with OFN_FILEMUSTEXIST) a file that does not exist.
ZOLAPI BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
ZOLAPI BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);

// What a file dialog was asked, for the driver and for tests.
struct ZolFileDialogRecord {
    bool save;
    HWND owner;
    std::string title;
    std::string filter;  // the pairs joined with '|'
    std::string initialFile;
    std::string initialDir;
    DWORD flags;
};
// Answers a file dialog: returns true and sets `chosen` to the path picked,
// false to cancel.
typedef bool (*ZolFileDialogDriver)(const ZolFileDialogRecord& dialog, std::string& chosen, void* context);
ZOLHOOK void ZolSetFileDialogDriver(ZolFileDialogDriver driver, void* context);
ZOLHOOK ZolFileDialogDriver ZolGetFileDialogDriver(void** context);
ZOLHOOK const std::vector<ZolFileDialogRecord>& ZolFileDialogs();
ZOLHOOK void ZolClearFileDialogs();

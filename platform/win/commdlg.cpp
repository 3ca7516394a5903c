// The common file dialogs while no display is available: the installed
// driver answers them, and without one they are cancelled.
#include "platform/win/commdlg.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

namespace {

// Every dialog asked, in order, kept until ZolClearFileDialogs.
std::vector<ZolFileDialogRecord>& records() {
    static std::vector<ZolFileDialogRecord> r;
    return r;
}

// Set together by ZolSetFileDialogDriver; while null, every dialog is cancelled.
ZolFileDialogDriver g_driver = nullptr;
void* g_context = nullptr;

// The filter's pairs, each terminated, up to the empty string that ends them;
// a list that runs on is cut at a sane length.
std::string joinFilter(const char* filter) {
    std::string joined;
    if (!filter) return joined;
    const char* p = filter;
    // Joins at most 64 strings, each read up to 1024 bytes; for example "Text\0*.txt\0\0" becomes
    // "Text|*.txt".
    for (int k = 0; *p && k < 64; ++k) {
        size_t n = strnlen(p, 1024);
        if (!joined.empty()) joined += '|';
        joined.append(p, n);
        p += n + 1;
    }
    return joined;
}

std::string bounded(const char* text, DWORD size) {
    if (!text) return {};
    // A size of 0 reads up to 4096 bytes.
    return std::string(text, strnlen(text, size ? size : 4096));
}

BOOL run(OPENFILENAMEA* ofn, bool save) {
    // Without a file buffer the call fails before anything is recorded.
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
    ZolFileDialogRecord rec{save,
                            ofn->hwndOwner,
                            bounded(ofn->lpstrTitle, 4096),
                            joinFilter(ofn->lpstrFilter),
                            bounded(ofn->lpstrFile, ofn->nMaxFile),
                            bounded(ofn->lpstrInitialDir, 4096),
                            ofn->Flags};
    // The record is made before the driver answers, so cancelled or rejected dialogs still show in
    // ZolFileDialogs.
    records().push_back(rec);
    std::string chosen;
    if (!g_driver || !g_driver(rec, chosen, g_context) || chosen.empty()) return FALSE;
    // The path and its terminator must fit, so a 10-character path needs nMaxFile of at least 11.
    if (chosen.size() + 1 > ofn->nMaxFile) return FALSE;
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST)) {
        char resolved[4096];
        // The path is resolved without regard to case, and a directory counts as missing.
        ResolvePathNoCase(chosen.c_str(), resolved, sizeof resolved);
        struct stat st {};
        if (stat(resolved, &st) != 0 || S_ISDIR(st.st_mode)) return FALSE;
    }
    std::memcpy(ofn->lpstrFile, chosen.c_str(), chosen.size() + 1);
    size_t slash = chosen.find_last_of('/');
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // For "/a/b.txt", nFileOffset is 3 and nFileExtension is 5; a dot before the last slash does
    // not count, so "/a.d/b" gets nFileExtension 6, the path's length.
    ofn->nFileOffset = static_cast<WORD>(nameAt);
    size_t dot = chosen.find_last_of('.');
    ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > nameAt ? dot + 1 : chosen.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        std::string title = chosen.substr(nameAt);
        // The title is cut to nMaxFileTitle - 1 bytes and always terminated.
        size_t n = title.size() < ofn->nMaxFileTitle - 1 ? title.size() : ofn->nMaxFileTitle - 1;
        std::memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return TRUE;
}

}  // namespace

// Any exception, such as a failed allocation, answers as a cancel.
ZOLAPI BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) {
    try {
        return run(ofn, true);
    } catch (...) {
        return FALSE;
    }
}

ZOLAPI BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) {
    try {
        return run(ofn, false);
    } catch (...) {
        return FALSE;
    }
}

ZOLHOOK void ZolSetFileDialogDriver(ZolFileDialogDriver driver, void* context) {
    g_driver = driver;
    g_context = context;
}
ZOLHOOK ZolFileDialogDriver ZolGetFileDialogDriver(void** context) {
    if (context) *context = g_context;
    return g_driver;
}
ZOLHOOK const std::vector<ZolFileDialogRecord>& ZolFileDialogs() { return records(); }
ZOLHOOK void ZolClearFileDialogs() { records().clear(); }

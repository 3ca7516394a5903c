// The typing effect's "options" command.
#include <cstring>

#include "effects/typing/typing_record.h"
#include "framework/edit_command.h"
#include "framework/host_calls.h"
#include "framework/interchange.h"
#include "glyph/frame_scope.h"

namespace {

// kept-oddity: "You hav" is the shipped warning text.
constexpr char kTypingFileWarning[] = "You hav problem with creation file 'stream.tmp'";

}  // namespace

// Writes the current text to the interchange file, lets the library's editor change it, then reads
// the file back into a new sequence record that replaces the old one. A failed write, open or read
// shows the warning and still returns PF_Err_NONE, so the old record stays in place.
PF_Err EditTypingText(PF_InData* in_data, PF_OutData* out_data, const LibraryFunctions& library,
                      HMODULE module) {
    if (!in_data || !out_data || !HostCanAllocate(in_data)) return PF_Err_BAD_CALLBACK_PARAM;
    const std::string path = InterchangePath(EffectKind::Typing, module, kFirstInterchangeName);
    if (!WriteTypingInterchange(in_data, module)) {
        ShowEffectWarning(kQuillarineBreak, kTypingFileWarning);
        return PF_Err_NONE;
    }
    // Without the library there is no editor; the text stays as it is.
    if (!library.EditProperties) return PF_Err_NONE;
    // A zero result from the editor ends the command with the record untouched and no out flags
    // set.
    if (library.EditProperties(HostMainWindow(in_data)) == 0) return PF_Err_NONE;

    HANDLE file = OpenInterchangeForReading(path);
    if (file == INVALID_HANDLE_VALUE) {
        ShowEffectWarning(kQuillarineBreak, kTypingFileWarning);
        return PF_Err_NONE;
    }
    uint32_t size = 0;
    // When the size cannot be read, no new record is made, yet the file is still closed and the
    // edited flags are set below.
    if (InterchangeFileSize(file, size)) {
        // The handle holds the fixed record header followed by the file's bytes: a 40-byte file
        // asks for kTypingTextOffset + 40 bytes. The header is zeroed before the length goes in.
        FreshRecord fresh(in_data, NewHostHandle(in_data, kTypingTextOffset + uint64_t{size}));
        if (!fresh.bytes) {
            fresh.discard();
            CloseInterchange(file);
            return PF_Err_OUT_OF_MEMORY;
        }
        std::memset(fresh.bytes, 0, kTypingTextOffset);
        StoreLE32(fresh.bytes + offsetof(TypingInstanceRecord, textLength),
                  static_cast<int32_t>(size));
        if (!ReadExactly(file, fresh.bytes + kTypingTextOffset, size)) {
            // A text read only in part would replace the user's text with a
            // damaged one: keep the old text.
            fresh.discard();
            CloseInterchange(file);
            ShowEffectWarning(kQuillarineBreak, kTypingFileWarning);
            return PF_Err_NONE;
        }
        {
            // The inner block ends the old record's lifetime before ReplaceSequenceRecord runs.
            // The old document is deleted through the library and its glyph caches are dropped, so
            // nothing refers to it after the swap.
            LockedRecord old(in_data, in_data->sequence_data);
            const auto document =
                static_cast<HideRichDocument>(old.load32(offsetof(TypingInstanceRecord, document)));
            if (document && library.DeleteHideRich) library.DeleteHideRich(document);
            glyph::releaseDocumentCaches(static_cast<int32_t>(document));
        }
        ReplaceSequenceRecord(in_data, out_data, fresh.handle);
    }
    CloseInterchange(file);
    out_data->out_flags |= kEditedOutFlags;
    return PF_Err_NONE;
}

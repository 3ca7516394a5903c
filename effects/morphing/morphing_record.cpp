/*
 * Keeps the morphing effect's sequence record: a 12-byte header with two little-endian lengths,
 * followed by the first and second texts back to back. MorphTexts finds both texts within whatever
 * handle size is given. SetupMorphSequence builds the default record, which holds the initial text
 * twice. EditMorphTexts writes both texts to the two interchange files and runs the two-text
 * editor. On Ok it reads both files back into a freshly built record that replaces the old one.
 */
#include "effects/morphing/morphing_record.h"

#include <algorithm>
#include <cstring>

#include "framework/edit_command.h"
#include "framework/host_calls.h"
#include "framework/interchange.h"

namespace {

// Header plus two copies of the initial text plus a single terminator, because the second copy's
// terminator is the only one kept.
constexpr size_t kMorphRecordSize = kMorphTextOffset + 2 * kInitialTextLength + 1;  // 59
// kept-oddity: the flat size the host is told at setup is shorter than the
// record; the host saves the whole handle whatever it is told.
constexpr int32_t kMorphFlatSize = 33;

// kept-oddity: "You hav" is the shipped warning text.
constexpr char kMorphReadWarning[] = "You hav problem with creation file 'stream.tmp' or 'stream2.tmp'";
constexpr char kMorphWriteWarning[] = "You have a problem with creation files 'stream.tmp' and 'stream2.tmp'";

}  // namespace

MorphTextExtents MorphTexts(const uint8_t* bytes, size_t size) {
    MorphTextExtents t;
    // A null or too-short record yields two empty texts, both placed at the end of whatever bytes
    // exist.
    if (!bytes || size < kMorphTextOffset) {
        t.first = t.second = {std::min(kMorphTextOffset, size), 0};
        return t;
    }
    int32_t firstLength = LoadLE32(bytes + offsetof(MorphInstanceRecord, firstLength));
    int32_t secondLength = LoadLE32(bytes + offsetof(MorphInstanceRecord, secondLength));
    t.first = ClampedText(kMorphTextOffset, firstLength, size);
    // The second text starts where the first claims to end, even when that
    // claim was cut: a damaged first length must not shift the second text.
    size_t secondAt = kMorphTextOffset + static_cast<size_t>(std::max(firstLength, 0));
    t.second = ClampedText(secondAt, secondLength, size);
    return t;
}

PF_Err SetupMorphSequence(PF_InData* in_data, PF_OutData* out_data) {
    return CreateSequenceRecord(in_data, out_data, kMorphRecordSize, kMorphFlatSize, [](uint8_t* r) {
        StoreLE32(r + offsetof(MorphInstanceRecord, firstLength), kInitialTextLength);
        StoreLE32(r + offsetof(MorphInstanceRecord, secondLength), kInitialTextLength);
        StoreLE32(r + offsetof(MorphInstanceRecord, reserved), 0);
        // The second copy overwrites the first one's terminator; its own is
        // the record's last byte.
        std::memcpy(r + kMorphTextOffset, kInitialText, sizeof kInitialText);
        std::memcpy(r + kMorphTextOffset + kInitialTextLength, kInitialText, sizeof kInitialText);
    });
}

PF_Err EditMorphTexts(PF_InData* in_data, PF_OutData* out_data, const LibraryFunctions& library,
                      HMODULE module) {
    // The host must be able to allocate, because a successful edit builds a new handle.
    if (!in_data || !out_data || !HostCanAllocate(in_data)) return PF_Err_BAD_CALLBACK_PARAM;
    const std::string firstPath = InterchangePath(EffectKind::Morphing, module, kFirstInterchangeName);
    const std::string secondPath = InterchangePath(EffectKind::Morphing, module, kSecondInterchangeName);
    HANDLE first = CreateInterchangeFile(firstPath);
    HANDLE second = CreateInterchangeFile(secondPath);
    // Both files are created before either is checked, so a single failure closes both and shows
    // one warning. The record stays unchanged, and the host sees no error.
    if (first == INVALID_HANDLE_VALUE || second == INVALID_HANDLE_VALUE) {
        CloseInterchange(first);
        CloseInterchange(second);
        ShowEffectWarning(kMorthingBreak, kMorphWriteWarning);
        return PF_Err_NONE;
    }
    {
        // The braces release the record's lock before the editor runs and before the record can be
        // replaced.
        LockedRecord record(in_data, in_data->sequence_data);
        const MorphTextExtents texts = MorphTexts(record.bytes(), record.size());
        const uint8_t* bytes = record.bytes();
        WriteAndCloseInterchange(first, bytes ? bytes + texts.first.offset : nullptr, texts.first.length);
        WriteAndCloseInterchange(second, bytes ? bytes + texts.second.offset : nullptr, texts.second.length);
    }
    // Without the editor entry point, or when it returns 0, the interchange files are left written
    // but the record is not touched.
    if (!library.Edit2Properties) return PF_Err_NONE;
    if (library.Edit2Properties(HostMainWindow(in_data)) == 0) return PF_Err_NONE;

    first = OpenInterchangeForReading(firstPath);
    second = OpenInterchangeForReading(secondPath);
    if (first == INVALID_HANDLE_VALUE || second == INVALID_HANDLE_VALUE) {
        CloseInterchange(first);
        CloseInterchange(second);
        ShowEffectWarning(kQuillarineBreak, kMorphReadWarning);
        return PF_Err_NONE;
    }
    uint32_t size1 = 0, size2 = 0;
    PF_Err result = PF_Err_NONE;
    if (InterchangeFileSize(first, size1) && InterchangeFileSize(second, size2)) {
        // The size is summed in 64 bits: header plus both file sizes.
        FreshRecord fresh(in_data, NewHostHandle(in_data, kMorphTextOffset + uint64_t{size1} + size2));
        if (!fresh.bytes) {
            fresh.discard();
            result = PF_Err_OUT_OF_MEMORY;
        } else {
            // Zeroing the header sets reserved to 0 before the two lengths are stored.
            std::memset(fresh.bytes, 0, kMorphTextOffset);
            StoreLE32(fresh.bytes + offsetof(MorphInstanceRecord, firstLength), static_cast<int32_t>(size1));
            StoreLE32(fresh.bytes + offsetof(MorphInstanceRecord, secondLength), static_cast<int32_t>(size2));
            // Both files must fill their slots exactly; otherwise the new handle is discarded and
            // the old record stays.
            if (ReadExactly(first, fresh.bytes + kMorphTextOffset, size1) &&
                ReadExactly(second, fresh.bytes + kMorphTextOffset + size1, size2)) {
                ReplaceSequenceRecord(in_data, out_data, fresh.handle);
            } else {
                fresh.discard();
                ShowEffectWarning(kQuillarineBreak, kMorphReadWarning);
                CloseInterchange(first);
                CloseInterchange(second);
                return PF_Err_NONE;
            }
        }
    }
    CloseInterchange(first);
    CloseInterchange(second);
    // Only an allocation failure reaches the host as an error; every other path here sets the
    // edited flags.
    if (result != PF_Err_NONE) return result;
    out_data->out_flags |= kEditedOutFlags;
    return PF_Err_NONE;
}

// The typing effect's sequence data: its one text and the cache of the
// library document laid out from it, and the commands that create, edit,
// flatten and dispose of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/library_binding.h"
#include "framework/sequence_data.h"
#include "platform/effect_api/effect_api.h"

// The text follows at offset 24.
struct TypingInstanceRecord {
    int32_t textLength;
    int32_t cachedWidth;  // output width the cached document was built for; 0 = none
    int32_t cachedWrap;   // "Wrap" the cached document was built for
    HideRichDocument document;
    int32_t reserved[2];  // never written by setup, never read
};
static_assert(sizeof(TypingInstanceRecord) == 24);
inline constexpr size_t kTypingTextOffset = sizeof(TypingInstanceRecord);

// Where the text lies in a record of `size` bytes (cut where the handle
// ends).
TextExtent TypingText(const uint8_t* bytes, size_t size);

PF_Err SetupTypingSequence(PF_InData* in_data, PF_OutData* out_data);
// The record caches a library document that cannot be saved: flatten
// destroys it and clears the cache fields, so the next render builds anew.
PF_Err FlattenTypingSequence(PF_InData* in_data, PF_OutData* out_data,
                             const LibraryFunctions& library);
PF_Err SetdownTypingSequence(PF_InData* in_data, PF_OutData* out_data,
                             const LibraryFunctions& library);

// Writes the record's text to "stream.tmp", as the edit command and the
// render driver both do before the library reads it. False when the file
// could not be created (the caller warns); the record is only read.
bool WriteTypingInterchange(PF_InData* in_data, HMODULE module);

// The "options" command: the text goes to the single-text editor through
// "stream.tmp" and comes back, on Ok, as a new record. The new record is
// allocated before the old one is given up, so a host that cannot give a
// handle leaves the text as it was; the result is then -108.
PF_Err EditTypingText(PF_InData* in_data, PF_OutData* out_data, const LibraryFunctions& library,
                      HMODULE module);

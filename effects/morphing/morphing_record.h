// The morphing effect's sequence data: its first and second texts, and the
// commands that create and edit it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/library_binding.h"
#include "framework/sequence_data.h"
#include "platform/effect_api/effect_api.h"

// The first text follows at offset 12, the second after it.
struct MorphInstanceRecord {
    int32_t firstLength;
    int32_t secondLength;
    int32_t reserved;  // 0 in a new record, never read
};
static_assert(sizeof(MorphInstanceRecord) == 12);
inline constexpr size_t kMorphTextOffset = sizeof(MorphInstanceRecord);

struct MorphTextExtents {
    TextExtent first, second;
};
// Where both texts lie in a record of `size` bytes (cut where the handle
// ends).
MorphTextExtents MorphTexts(const uint8_t* bytes, size_t size);

PF_Err SetupMorphSequence(PF_InData* in_data, PF_OutData* out_data);

// The "options" command: both texts go to the two-text editor through the
// interchange files and come back, on Ok, as a new record.
PF_Err EditMorphTexts(PF_InData* in_data, PF_OutData* out_data, const LibraryFunctions& library,
                      HMODULE module);

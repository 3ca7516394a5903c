// The effects' "options" command: the instance's texts go to the library's
// editor through the interchange files and come back, on Ok, as a new
// sequence-data record.
#pragma once

#include <cstdint>
#include <string>

#include "framework/library_binding.h"
#include "platform/effect_api/effect_api.h"

// out_data flags after an edit: refresh the controls and render again.
inline constexpr int32_t kEditedOutFlags = PF_OutFlag_REFRESH_UI | PF_OutFlag_FORCE_RERENDER;

// What the effects' edit commands share. Each effect allocates its new
// record before it gives the old one up, so a host that cannot give a
// handle leaves the instance's text as it was; the result is then -108.

// An interchange file opened for reading; INVALID_HANDLE_VALUE when it
// cannot be (an empty path cannot).
HANDLE OpenInterchangeForReading(const std::string& path);
// The file's size from the low 32 bits of its information.
bool InterchangeFileSize(HANDLE file, uint32_t& size);
bool ReadExactly(HANDLE file, uint8_t* into, uint32_t length);
void CloseInterchange(HANDLE& file);

// A locked view of a handle the plug-in just allocated.
struct FreshRecord {
    PF_InData* in;
    PF_Handle handle;
    uint8_t* bytes;
    FreshRecord(PF_InData* in_data, PF_Handle h);
    ~FreshRecord();
    FreshRecord(const FreshRecord&) = delete;
    FreshRecord& operator=(const FreshRecord&) = delete;
    // Gives the handle up when it is not to replace the record.
    void discard();
};

// Whether the host gives the handle callbacks an edit needs.
bool HostCanAllocate(PF_InData* in_data);

// Replaces the instance's record by `fresh`, which the plug-in allocated;
// the old one is disposed.
void ReplaceSequenceRecord(PF_InData* in_data, PF_OutData* out_data, PF_Handle fresh);

// A handle of `size` bytes from the host, or null.
PF_Handle NewHostHandle(PF_InData* in_data, uint64_t size);

/*
 * Helpers shared by the edit commands. They open, size, read and close an interchange file. They
 * check the host's handle callbacks, allocate a handle and lock it through FreshRecord. The fresh
 * record then either replaces the sequence data or is discarded.
 */
#include "framework/edit_command.h"

#include <cstring>

#include "framework/host_calls.h"
#include "framework/interchange.h"
#include "framework/sequence_data.h"

HANDLE OpenInterchangeForReading(const std::string& path) {
    if (path.empty()) return INVALID_HANDLE_VALUE;
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool InterchangeFileSize(HANDLE file, uint32_t& size) {
    FILE_INFORMATION info{};
    if (!GetFileInformation(file, &info)) return false;
    size = info.sizeLow;
    return true;
}

bool ReadExactly(HANDLE file, uint8_t* into, uint32_t length) {
    DWORD read = 0;
    // A zero length succeeds without reading. A short read fails.
    if (length == 0) return true;
    return ReadFile(file, into, length, &read, nullptr) && read == length;
}

void CloseInterchange(HANDLE& file) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // The handle is reset, so a second close does nothing.
    file = INVALID_HANDLE_VALUE;
}

// Locks only a non-null handle; bytes stays null otherwise.
FreshRecord::FreshRecord(PF_InData* in_data, PF_Handle h)
    : in(in_data),
      handle(h),
      bytes(h ? static_cast<uint8_t*>(in_data->utils->host_lock_handle(h)) : nullptr) {}

FreshRecord::~FreshRecord() {
    if (bytes && in->utils->host_unlock_handle) in->utils->host_unlock_handle(handle);
}

// Leaves bytes and handle null, so the destructor afterwards does nothing.
void FreshRecord::discard() {
    if (bytes && in->utils->host_unlock_handle) in->utils->host_unlock_handle(handle);
    bytes = nullptr;
    if (handle) in->utils->host_dispose_handle(handle);
    handle = nullptr;
}

bool HostCanAllocate(PF_InData* in_data) {
    const PF_UtilCallbacks* u = in_data ? in_data->utils : nullptr;
    return u && u->host_new_handle && u->host_lock_handle && u->host_dispose_handle;
}

PF_Handle NewHostHandle(PF_InData* in_data, uint64_t size) {
    if (!HostCanAllocate(in_data)) return nullptr;
    return in_data->utils->host_new_handle(size);
}

void ReplaceSequenceRecord(PF_InData* in_data, PF_OutData* out_data, PF_Handle fresh) {
    PF_Handle old = in_data->sequence_data;
    // The old record is disposed unless it is the fresh one itself. Both in_data and out_data are
    // then pointed at the fresh handle.
    if (old && old != fresh) in_data->utils->host_dispose_handle(old);
    in_data->sequence_data = fresh;
    out_data->sequence_data = fresh;
}

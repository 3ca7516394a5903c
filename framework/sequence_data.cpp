/*
 * Bounds-checked access to an instance's record and the sequence-data commands built on it.
 * ClampedText cuts a stored text to the bytes a handle really holds. LockedRecord locks a handle
 * in its constructor and unlocks it in its destructor, so reads and writes by offset must happen
 * while it lives. Resetup, flatten and setdown move or dispose the one handle that in_data and
 * out_data pass between them.
 */
#include "framework/sequence_data.h"

#include <algorithm>
#include <cstddef>

// Example: offset 10, claimed 50, size 30 gives offset 10 and length 20; offset 40 in a 30-byte
// record becomes offset 30 and length 0.
TextExtent ClampedText(size_t offset, int32_t claimed, size_t size) {
    TextExtent t;
    t.offset = std::min(offset, size);
    // This cannot underflow, because the offset has already been cut to size.
    size_t available = size - t.offset;
    t.length = claimed > 0 ? std::min(static_cast<size_t>(claimed), available) : 0;
    return t;
}

bool HostCanDispose(PF_InData* in_data) {
    return in_data && in_data->utils && in_data->utils->host_dispose_handle;
}

LockedRecord::LockedRecord(PF_InData* in_data, PF_Handle handle) : in_(in_data), handle_(handle) {
    PF_UtilCallbacks* utils = in_ ? in_->utils : nullptr;
    // Without a handle or these callbacks the record stays empty, so every load reads 0 and every
    // store does nothing.
    if (!handle_ || !utils || !utils->host_lock_handle || !utils->host_get_handle_size) return;
    bytes_ = static_cast<uint8_t*>(utils->host_lock_handle(handle_));
    if (bytes_) size_ = static_cast<size_t>(utils->host_get_handle_size(handle_));
}

LockedRecord::~LockedRecord() {
    // bytes_ is set only when in_ and its utils were present, so they can be reached here.
    if (bytes_ && in_->utils->host_unlock_handle) in_->utils->host_unlock_handle(handle_);
}

int32_t LockedRecord::load32(size_t offset) const {
    return bytes_ && offset + 4 <= size_ ? LoadLE32(bytes_ + offset) : 0;
}

void LockedRecord::store32(size_t offset, int32_t value) {
    if (bytes_ && offset + 4 <= size_) StoreLE32(bytes_ + offset, value);
}

PF_Err ResetupSequence(PF_InData* in_data, PF_OutData* out_data,
                       PF_Err (*setup)(PF_InData*, PF_OutData*)) {
    if (!in_data || !out_data) return PF_Err_BAD_CALLBACK_PARAM;
    if (in_data->sequence_data) return PF_Err_NONE;
    return setup(in_data, out_data);
}

PF_Err FlattenSequence(PF_InData* in_data, PF_OutData* out_data) {
    if (!in_data || !out_data) return PF_Err_BAD_CALLBACK_PARAM;
    // The handle passes to out_data and in_data no longer points at it.
    out_data->sequence_data = in_data->sequence_data;
    in_data->sequence_data = nullptr;
    return PF_Err_NONE;
}

PF_Err SetdownSequence(PF_InData* in_data, PF_OutData* out_data) {
    if (!in_data || !out_data) return PF_Err_BAD_CALLBACK_PARAM;
    if (!in_data->sequence_data) return PF_Err_NONE;
    // A present handle is left in place when the host cannot dispose it.
    if (!HostCanDispose(in_data)) return PF_Err_BAD_CALLBACK_PARAM;
    in_data->utils->host_dispose_handle(in_data->sequence_data);
    in_data->sequence_data = nullptr;
    out_data->sequence_data = nullptr;
    return PF_Err_NONE;
}

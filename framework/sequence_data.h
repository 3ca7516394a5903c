// Each instance's own data, kept by the host in one handle and saved with the
// project: what every effect's record shares. The records themselves (the
// texts of the typing and morphing effects, the digitalizer's symbol set)
// live with their effects. Records are little-endian with no gaps; their integer
// fields are read and written by offset, never through a cast pointer, and
// never beyond what the handle really holds: a record from a damaged project
// may claim more bytes than it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/library_binding.h"
#include "platform/effect_api/effect_api.h"

// The text a new instance shows until the user edits it: plain text, no
// rich-text header.
inline constexpr char kInitialText[] = "Vellomarchen Quillarine";
inline constexpr int32_t kInitialTextLength = 23;
static_assert(sizeof kInitialText == kInitialTextLength + 1);

inline void StoreLE32(uint8_t* at, int32_t v) { std::memcpy(at, &v, 4); }
inline int32_t LoadLE32(const uint8_t* at) {
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// A host handle locked for the life of one command, with the number of
// bytes it really holds. Fields beyond that read as 0 and are not written.
class LockedRecord {
public:
    LockedRecord(PF_InData* in_data, PF_Handle handle);
    ~LockedRecord();
    LockedRecord(const LockedRecord&) = delete;
    LockedRecord& operator=(const LockedRecord&) = delete;

    uint8_t* bytes() const { return bytes_; }
    size_t size() const { return size_; }

    int32_t load32(size_t offset) const;
    void store32(size_t offset, int32_t value);

private:
    PF_InData* in_;
    PF_Handle handle_;
    uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
};

// Where a stored text lies in a record of `size` bytes. A length that
// reaches past the end of the handle is cut where the handle ends; a
// negative one counts as empty.
struct TextExtent {
    size_t offset = 0;
    size_t length = 0;
    bool operator==(const TextExtent&) const = default;
};
// A claimed length, cut to what lies between `offset` and the end of a
// record of `size` bytes.
TextExtent ClampedText(size_t offset, int32_t claimed, size_t size);

// Whether the host gives the handle callbacks a setdown needs.
bool HostCanDispose(PF_InData* in_data);

// Allocates a new record of `size` bytes, lets `fill` write it and hands it
// to the host with `flatSize` as its flat size. Without a handle from the
// host the result is -108 and nothing else happens.
template <class Fill>
PF_Err CreateSequenceRecord(PF_InData* in_data, PF_OutData* out_data, size_t size, int32_t flatSize,
                            Fill&& fill);

// A present handle is used as it is; without one the record is created as at
// setup.
PF_Err ResetupSequence(PF_InData* in_data, PF_OutData* out_data,
                       PF_Err (*setup)(PF_InData*, PF_OutData*));

// Hands the handle over; a record holding something that cannot be saved
// drops it first.
PF_Err FlattenSequence(PF_InData* in_data, PF_OutData* out_data);

PF_Err SetdownSequence(PF_InData* in_data, PF_OutData* out_data);

// ---------------------------------------------------------------- template

template <class Fill>
PF_Err CreateSequenceRecord(PF_InData* in_data, PF_OutData* out_data, size_t size, int32_t flatSize,
                            Fill&& fill) {
    if (!in_data || !out_data) return PF_Err_BAD_CALLBACK_PARAM;
    PF_UtilCallbacks* utils = in_data->utils;
    if (!utils || !utils->host_new_handle || !utils->host_lock_handle ||
        !utils->host_dispose_handle)
        return PF_Err_BAD_CALLBACK_PARAM;
    PF_Handle handle = utils->host_new_handle(size);
    if (!handle) return PF_Err_OUT_OF_MEMORY;
    auto* bytes = static_cast<uint8_t*>(utils->host_lock_handle(handle));
    if (!bytes) {
        utils->host_dispose_handle(handle);
        return PF_Err_OUT_OF_MEMORY;
    }
    fill(bytes);
    if (utils->host_unlock_handle) utils->host_unlock_handle(handle);
    out_data->sequence_data = handle;
    out_data->flat_sdata_size = flatSize;
    return PF_Err_NONE;
}

/*
 * Provides the C callback tables and the suite service that a plug-in calls into, together with
 * the opaque references it passes back. registerContext hands out a PF_ProgPtr that contextOf maps
 * to an EffectContext. Each callback resolves that reference and forwards to the context's plugin
 * or instance, turning any exception into an error code or an empty result. Ports registered by
 * the host give the plug-in a device context through cbDrawingData. Parameter names too long for a
 * definition's field are kept aside by destination address until takeLongName collects them.
 */
#include "host/core/callbacks.h"

#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "host/core/handles.h"
#include "host/core/instance.h"
#include "host/core/plugin.h"
#include "platform/win/winapi.h"

namespace zolhost {

namespace {

// Keys are counted up from a fixed start and are never real addresses. A reference that was not
// handed out, or was unregistered, finds no context.
struct Registry {
    std::unordered_map<uintptr_t, EffectContext*> contexts;
    uintptr_t next = 0x1000;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::unordered_map<uintptr_t, void*>& ports() {
    static std::unordered_map<uintptr_t, void*> p;
    return p;
}

// Acquired suites minus released ones, read through suitesHeld.
int& heldSuites() {
    static int n = 0;
    return n;
}

// Every callback is entered from a plug-in's C code: nothing may escape.
template <class F>
PF_Err guarded(F&& f) {
    // An exception crossing into the plug-in's C frames would be undefined, so each is reported as
    // PF_Err_INTERNAL instead.
    try {
        return f();
    } catch (...) {
        return PF_Err_INTERNAL;
    }
}

PF_Err cbAddParam(PF_ProgPtr ref, int32_t index, PF_ParamDef* def) {
    return guarded([&]() -> PF_Err {
        EffectContext* c = contextOf(ref);
        // Parameters are accepted only while the context has a list to collect them into.
        if (!c || !c->plugin || !c->collecting || !def) return PF_Err_BAD_CALLBACK_PARAM;
        return c->plugin->addParam(*c->collecting, index, *def);
    });
}

PF_Err cbRegisterUI(PF_ProgPtr ref, PF_CustomUIInfo* info) {
    return guarded([&]() -> PF_Err {
        EffectContext* c = contextOf(ref);
        if (!c || !c->plugin || !info) return PF_Err_BAD_CALLBACK_PARAM;
        c->plugin->registerUI(*info);
        return PF_Err_NONE;
    });
}

PF_Err cbCheckout(PF_ProgPtr ref, int32_t index, int32_t what_time, int32_t time_step, uint32_t time_scale,
                  PF_ParamDef* out) {
    return guarded([&]() -> PF_Err {
        EffectContext* c = contextOf(ref);
        if (!c || !c->instance || !out) return PF_Err_BAD_CALLBACK_PARAM;
        return c->instance->checkout(index, what_time, time_step, time_scale, *out);
    });
}

PF_Err cbCheckin(PF_ProgPtr ref, PF_ParamDef* def) {
    return guarded([&]() -> PF_Err {
        EffectContext* c = contextOf(ref);
        if (!c || !c->instance || !def) return PF_Err_BAD_CALLBACK_PARAM;
        return c->instance->checkin(*def);
    });
}

PF_Err cbProgress(PF_ProgPtr ref, int32_t current, int32_t total) {
    return guarded([&]() -> PF_Err {
        EffectContext* c = contextOf(ref);
        if (!c) return PF_Err_BAD_CALLBACK_PARAM;
        // Progress with no instance is accepted and dropped.
        if (c->instance) c->instance->progress(current, total);
        return PF_Err_NONE;
    });
}

// The handle callbacks have no error code to return. A failure becomes a null handle, a null
// pointer or size 0, or is simply dropped.
PF_Handle cbNewHandle(uint64_t size) {
    try {
        return handles::newHandle(size);
    } catch (...) {
        return nullptr;
    }
}
void* cbLockHandle(PF_Handle h) {
    try {
        return handles::lock(h);
    } catch (...) {
        return nullptr;
    }
}
void cbUnlockHandle(PF_Handle h) {
    try {
        handles::unlock(h);
    } catch (...) {
    }
}
void cbDisposeHandle(PF_Handle h) {
    try {
        handles::dispose(h);
    } catch (...) {
    }
}
uint64_t cbHandleSize(PF_Handle h) {
    try {
        return handles::size(h);
    } catch (...) {
        return 0;
    }
}

PF_Err cbPlatformData(PF_ProgPtr ref, PF_PlatDataID which, void* out) {
    return guarded([&]() -> PF_Err {
        if (!contextOf(ref) || !out) return PF_Err_BAD_CALLBACK_PARAM;
        // Only the main window is offered.
        if (which != PF_PlatData_MAIN_WND) return PF_Err_BAD_CALLBACK_PARAM;
        HWND main = ZolHostMainWindow();
        // memcpy writes through the untyped pointer without assuming its alignment.
        std::memcpy(out, &main, sizeof main);
        return PF_Err_NONE;
    });
}

// The device context of a port the host registered while it sends an
// event; any other port, or another kind of data, gets none.
PF_Err cbDrawingData(PF_ProgPtr ref, PF_PortH port, int32_t which, void* out) {
    return guarded([&]() -> PF_Err {
        if (!out) return PF_Err_BAD_CALLBACK_PARAM;
        // out is cleared first, so any refusal below leaves a null device context.
        std::memset(out, 0, sizeof(void*));
        if (!contextOf(ref) || which != PF_DrawingData_DC) return PF_Err_BAD_CALLBACK_PARAM;
        auto it = ports().find(reinterpret_cast<uintptr_t>(port));
        if (it == ports().end()) return PF_Err_BAD_CALLBACK_PARAM;
        std::memcpy(out, &it->second, sizeof(void*));
        return PF_Err_NONE;
    });
}

char* cbStrcpy(char* dst, const char* src) {
    try {
        // strnlen stops at PF_MAX_PARAM_NAME_LEN + 1 characters, just enough to tell that a name
        // is too long for the field. The whole name is then kept under dst for takeLongName, and
        // the field gets the cut copy.
        if (dst && src && strnlen(src, PF_MAX_PARAM_NAME_LEN + 1) > PF_MAX_PARAM_NAME_LEN)
            longNames()[dst] = src;
        return copyParamName(dst, src);
    } catch (...) {
        return dst;
    }
}

PF_Err suiteUpdateParamUI(PF_ProgPtr ref, int32_t index, const PF_ParamDef* def) {
    return guarded([&]() -> PF_Err {
        EffectContext* c = contextOf(ref);
        if (!c || !c->instance || !def) return PF_Err_BAD_CALLBACK_PARAM;
        return c->instance->updateParamUI(index, *def);
    });
}

const PF_ParamUtilsSuite1 kParamUtilsSuite = {suiteUpdateParamUI};

PF_Err suiteAcquire(const char* name, int32_t version, const void** suite) {
    return guarded([&]() -> PF_Err {
        if (!suite) return PF_Err_BAD_CALLBACK_PARAM;
        *suite = nullptr;
        // Only the parameter-utilities suite in its first version is served. *suite was cleared
        // above, so a refused request leaves no stale pointer.
        if (!name || std::strcmp(name, kPFParamUtilsSuite) != 0 || version != kPFParamUtilsSuiteVersion1)
            return PF_Err_BAD_CALLBACK_PARAM;
        *suite = &kParamUtilsSuite;
        ++heldSuites();
        return PF_Err_NONE;
    });
}

PF_Err suiteRelease(const char* name, int32_t version) {
    return guarded([&]() -> PF_Err {
        if (!name || std::strcmp(name, kPFParamUtilsSuite) != 0 || version != kPFParamUtilsSuiteVersion1)
            return PF_Err_BAD_CALLBACK_PARAM;
        // A release with nothing held is refused, so the count never drops below zero.
        if (heldSuites() <= 0) return PF_Err_BAD_CALLBACK_PARAM;
        --heldSuites();
        return PF_Err_NONE;
    });
}

PF_BasicSuiteService gBasicSuite = {suiteAcquire, suiteRelease};

}  // namespace

PF_PortH registerPort(void* dc) {
    // A counter separate from the contexts' counter, stepped before use so each port gets a fresh
    // key.
    static uintptr_t next = 0x7000;
    next += 0x10;
    ports().emplace(next, dc);
    return reinterpret_cast<PF_PortH>(next);
}

// Erasing a port that was never registered does nothing.
void unregisterPort(PF_PortH port) { ports().erase(reinterpret_cast<uintptr_t>(port)); }

PF_ProgPtr registerContext(EffectContext* context) {
    Registry& r = registry();
    uintptr_t key = r.next;
    r.next += 0x10;
    r.contexts.emplace(key, context);
    return reinterpret_cast<PF_ProgPtr>(key);
}

// A context is found only between its registration and this call.
void unregisterContext(PF_ProgPtr ref) { registry().contexts.erase(reinterpret_cast<uintptr_t>(ref)); }

EffectContext* contextOf(PF_ProgPtr ref) {
    auto& contexts = registry().contexts;
    auto it = contexts.find(reinterpret_cast<uintptr_t>(ref));
    return it == contexts.end() ? nullptr : it->second;
}

PF_InteractCallbacks interactCallbacks() { return {cbAddParam, cbRegisterUI, cbCheckout, cbCheckin, cbProgress}; }

PF_UtilCallbacks utilCallbacks() {
    PF_UtilCallbacks u{};
    u.host_new_handle = cbNewHandle;
    u.host_lock_handle = cbLockHandle;
    u.host_unlock_handle = cbUnlockHandle;
    u.host_dispose_handle = cbDisposeHandle;
    u.host_get_handle_size = cbHandleSize;
    u.get_platform_data = cbPlatformData;
    u.get_drawing_data = cbDrawingData;
    u.ansi.strcpy = cbStrcpy;
    return u;
}

PF_BasicSuiteService* basicSuiteService() {
    // Restored on every command in case a plug-in overwrote the table.
    gBasicSuite = {suiteAcquire, suiteRelease};
    return &gBasicSuite;
}

int suitesHeld() { return heldSuites(); }

PF_InData makeInData(EffectContext& context, PF_ProgPtr ref, const Composition& comp, int32_t frame,
                     PF_Handle sequenceData) {
    // The utilities table is stored in the context, so in.utils points at memory that outlives
    // this function's frame.
    context.utils = utilCallbacks();
    PF_InData in{};
    in.inter = interactCallbacks();
    in.utils = &context.utils;
    in.effect_ref = ref;
    in.quality = PF_Quality_HI;
    in.current_time = comp.timeOf(frame);
    in.local_time_step = comp.timeStep();
    // The time of frame `duration`, one past the last frame, so it spans the whole composition.
    in.total_time = comp.timeOf(comp.duration);
    in.time_scale = comp.timeScale();
    in.width = comp.width;
    in.height = comp.height;
    in.downsample_x = {1, 1};
    in.downsample_y = {1, 1};
    in.sequence_data = sequenceData;
    // Each command gets a freshly restored suite table.
    in.pica_basicP = basicSuiteService();
    return in;
}

// Keyed by the address of the destination field. An entry waits there until takeLongName removes
// it, and a later long copy into the same field replaces it.
std::map<const char*, std::string>& longNames() {
    static std::map<const char*, std::string> names;
    return names;
}

// Returns an empty string when the field got no long name. A found name is removed, so it can be
// taken only once.
std::string takeLongName(const char* field) {
    auto& names = longNames();
    auto it = names.find(field);
    if (it == names.end()) return {};
    std::string name = std::move(it->second);
    names.erase(it);
    return name;
}

char* copyParamName(char* dst, const char* src) {
    if (!dst) return dst;
    // A null source yields an empty name rather than a read through null.
    if (!src) {
        dst[0] = '\0';
        return dst;
    }
    // A name of exactly PF_MAX_PARAM_NAME_LEN characters ("Leading (Interval
    // between Lines)") fills the field and goes without a terminator; readers
    // take the name with strnlen over the whole field.
    size_t n = strnlen(src, PF_MAX_PARAM_NAME_LEN);
    // At most PF_MAX_PARAM_NAME_LEN bytes are copied, and a terminator is added only when it fits.
    std::memcpy(dst, src, n);
    if (n < PF_MAX_PARAM_NAME_LEN) dst[n] = '\0';
    return dst;
}

}  // namespace zolhost

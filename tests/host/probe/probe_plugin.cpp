// A small plug-in that exercises the host: it checks every in_data it is
// handed and, when its "Action" popup changes, does one thing a real effect
// may do to a host (grow its record behind a stale flat size, fail with a
// message, check a parameter out over time, re-show a control, rewrite a
// value). PROBE_FAIL=<command number> makes that command fail.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/effect_api/effect_api.h"
#include "platform/win/winapi.h"

namespace {

// Values follow the "Action" popup's choices in order, starting at 1, so changed() can switch on
// params[1]->u.pd.value directly. kNone is the popup's default, and like any value not listed here
// it does nothing.
enum Action : int32_t {
    kNone = 1,
    kGrowData = 2,
    kFail = 3,
    kCheckout = 4,
    kDisableNext = 5,
    kRewriteValue = 6,
    kBadCheckin = 7,
};

// ProbeMain returns this when complete() rejects in_data or when out is null, so a host test can
// tell an incomplete call apart from the probe's own refusals.
constexpr PF_Err kIncompleteInData = -9001;
// Returned with a message in out->return_msg, both for the Fail action and for a command selected
// by PROBE_FAIL.
constexpr PF_Err kRefusedAction = -4242;
// Bytes added to the record by growData: the 8-byte setup record becomes 108 bytes.
constexpr uint32_t kGrowBy = 100;

// Returns false unless every pointer and callback the probe or a real effect may call is set and
// the timing and downsample values are usable as divisors. Global setup, global setdown and params
// setup are exempt from the frame-size check; every other command needs a positive width and
// height.
bool complete(const PF_InData* in, PF_Cmd cmd) {
    if (!in || !in->effect_ref || !in->utils || !in->pica_basicP) return false;
    const PF_InteractCallbacks& i = in->inter;
    if (!i.add_param || !i.register_ui || !i.checkout_param || !i.checkin_param || !i.progress) return false;
    const PF_UtilCallbacks& u = *in->utils;
    if (!u.host_new_handle || !u.host_lock_handle || !u.host_unlock_handle || !u.host_dispose_handle ||
        !u.host_get_handle_size || !u.get_platform_data || !u.get_drawing_data || !u.ansi.strcpy)
        return false;
    if (!in->pica_basicP->AcquireSuite || !in->pica_basicP->ReleaseSuite) return false;
    // A zero time_scale, or a step or total that is not positive, would make frame arithmetic such
    // as current_time / local_time_step meaningless.
    if (in->time_scale == 0 || in->local_time_step <= 0 || in->total_time <= 0) return false;
    if (in->downsample_x.den == 0 || in->downsample_y.den == 0) return false;
    bool instanceCmd = cmd != PF_Cmd_GLOBAL_SETUP && cmd != PF_Cmd_GLOBAL_SETDOWN && cmd != PF_Cmd_PARAMS_SETUP;
    if (instanceCmd && (in->width <= 0 || in->height <= 0)) return false;
    return true;
}

PF_Err addParams(PF_InData* in, PF_OutData* out) {
    // Each parameter starts as a zeroed def, is named through the host's own strcpy, and gets its
    // type-specific union fields from fill before add_param is called with index -1. The host's
    // error is returned, so the chain below stops at the first failure.
    auto add = [&](PF_ParamType type, const char* name, auto&& fill) {
        PF_ParamDef def{};
        def.param_type = type;
        in->utils->ansi.strcpy(def.name, name);
        fill(def);
        return in->inter.add_param(in->effect_ref, -1, &def);
    };
    PF_Err err = PF_Err_NONE;
    // num_choices must match the seven names in choices, which in turn match the Action values 1
    // to 7.
    if ((err = add(PF_Param_POPUP, "Action", [](PF_ParamDef& d) {
             d.u.pd.num_choices = 7;
             d.u.pd.dflt = 1;
             d.u.pd.value = 1;
             d.u.pd.choices = "None|Grow Data|Fail|Checkout|Disable Next|Rewrite Value|Bad Checkin";
         })))
        return err;
    if ((err = add(PF_Param_FLOAT_SLIDER, "Amount", [](PF_ParamDef& d) {
             d.u.fs_d.valid_min = -10;
             d.u.fs_d.valid_max = 10;
             d.u.fs_d.slider_min = -1;
             d.u.fs_d.slider_max = 1;
             // The default of 1.5 lies outside the slider range of -1 to 1 but inside the valid
             // range of -10 to 10.
             d.u.fs_d.dflt = d.u.fs_d.value = 1.5;
             d.u.fs_d.precision = 2;
             d.u.fs_d.curve_tolerance = 0.05f;
         })))
        return err;
    if ((err = add(PF_Param_SLIDER, "Count", [](PF_ParamDef& d) {
             d.u.sd.valid_min = 0;
             d.u.sd.valid_max = 100;
             d.u.sd.slider_min = 0;
             d.u.sd.slider_max = 50;
             d.u.sd.dflt = d.u.sd.value = 5;
         })))
        return err;
    if ((err = add(PF_Param_POINT, "Where", [](PF_ParamDef& d) {
             // Point defaults are 16.16 fixed point: 25 << 16 is 25.0 and 75 << 16 is 75.0.
             d.u.td.x_dflt = 25 << 16;
             d.u.td.y_dflt = 75 << 16;
         })))
        return err;
    if ((err = add(PF_Param_COLOR, "Tint", [](PF_ParamDef& d) {
             d.u.cd.dflt = d.u.cd.value = PF_Pixel{255, 10, 20, 30};
         })))
        return err;
    // Also 16.16 fixed point: 45 << 16 is 45.0.
    if ((err = add(PF_Param_ANGLE, "Turn", [](PF_ParamDef& d) { d.u.ad.dflt = d.u.ad.value = 45 << 16; })))
        return err;
    if ((err = add(PF_Param_CHECKBOX, "Enabled", [](PF_ParamDef& d) {
             d.u.bd.dflt = d.u.bd.value = 1;
             d.u.bd.label = "on";
         })))
        return err;
    // The group holds "Next", index 9, which disableNext works on.
    if ((err = add(PF_Param_GROUP_START, "Group", [](PF_ParamDef&) {}))) return err;
    if ((err = add(PF_Param_FLOAT_SLIDER, "Next", [](PF_ParamDef& d) {
             d.u.fs_d.valid_min = 0;
             d.u.fs_d.valid_max = 1;
             d.u.fs_d.slider_max = 1;
             d.u.fs_d.dflt = d.u.fs_d.value = 0.5;
         })))
        return err;
    // A group end keeps the previous name in its name field, as real effects do.
    if ((err = add(PF_Param_GROUP_END, "Next", [](PF_ParamDef&) {}))) return err;
    // 11 counts the input layer at params[0] plus the ten definitions above: Action 1, Amount 2,
    // Count 3, Where 4, Tint 5, Turn 6, Enabled 7, Group 8, Next 9, group end 10. changed() and
    // checkoutSeries rely on these indices.
    out->num_params = 11;
    return PF_Err_NONE;
}

// Allocates through the host, fills every byte with fill, then stamps the 8-byte tag "PROBE"
// followed by zero bytes at the start. A record shorter than 8 bytes keeps only the fill. Returns
// null when the host cannot allocate.
PF_Handle newRecord(PF_InData* in, uint64_t size, unsigned char fill) {
    PF_Handle h = in->utils->host_new_handle(size);
    if (!h) return nullptr;
    auto* p = static_cast<unsigned char*>(in->utils->host_lock_handle(h));
    std::memset(p, fill, size);
    if (size >= 8) std::memcpy(p, "PROBE\0\0\0", 8);
    in->utils->host_unlock_handle(h);
    return h;
}

PF_Err sequenceSetup(PF_InData* in, PF_OutData* out) {
    // The setup record is just the tag, and the flat size given to the host matches it: 8 bytes.
    PF_Handle h = newRecord(in, 8, 0);
    if (!h) return PF_Err_OUT_OF_MEMORY;
    out->sequence_data = h;
    out->flat_sdata_size = 8;
    return PF_Err_NONE;
}

PF_Err growData(PF_InData* in, PF_OutData* out) {
    // The new record is the old size plus kGrowBy, filled with 0xAB behind the tag. For example, 8
    // becomes 108. The old handle is disposed and in->sequence_data cleared before the new one is
    // handed out, so the host never receives the freed handle back.
    uint64_t old = in->utils->host_get_handle_size(in->sequence_data);
    PF_Handle h = newRecord(in, old + kGrowBy, 0xAB);
    if (!h) return PF_Err_OUT_OF_MEMORY;
    in->utils->host_dispose_handle(in->sequence_data);
    in->sequence_data = nullptr;
    out->sequence_data = h;  // flat_sdata_size stays at the setup value on purpose
    return PF_Err_NONE;
}

// Checks "Amount" out at frames 0 .. Count - 1 and keeps the values as the
// record, so a test can read the host's interpolation through the callback.
PF_Err checkoutSeries(PF_InData* in, PF_OutData* out, PF_ParamList params) {
    // Count is params[3]. The record is an 8-byte tag followed by one double per frame; the
    // default Count of 5 gives 8 + 5 * 8 = 48 bytes.
    int32_t count = params[3]->u.sd.value;
    PF_Handle h = in->utils->host_new_handle(8 + static_cast<uint64_t>(count) * sizeof(double));
    if (!h) return PF_Err_OUT_OF_MEMORY;
    auto* p = static_cast<unsigned char*>(in->utils->host_lock_handle(h));
    std::memcpy(p, "SERIES\0\0", 8);
    PF_Err last = PF_Err_NONE;
    for (int32_t k = 0; k < count; ++k) {
        PF_ParamDef def{};
        // Amount (index 2) is asked for at time k * local_time_step, with that step as the
        // duration and the host's time_scale unchanged.
        last = in->inter.checkout_param(in->effect_ref, 2, k * in->local_time_step, in->local_time_step,
                                        in->time_scale, &def);
        // A failed checkout stores -999.0 for that frame and skips the checkin, since nothing was
        // checked out. A successful one is checked in right after its value is copied.
        double v = last ? -999.0 : def.u.fs_d.value;
        std::memcpy(p + 8 + k * sizeof(double), &v, sizeof v);
        if (!last) in->inter.checkin_param(in->effect_ref, &def);
    }
    in->utils->host_unlock_handle(h);
    in->utils->host_dispose_handle(in->sequence_data);
    in->sequence_data = nullptr;
    out->sequence_data = h;
    // Only the last frame's error is returned. An earlier failure shows only as -999.0 in the
    // record.
    return last;
}

PF_Err disableNext(PF_InData* in, PF_ParamList params) {
    // If the suite cannot be acquired, the action quietly does nothing and still reports success.
    const void* suite = nullptr;
    if (!in->pica_basicP || in->pica_basicP->AcquireSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1, &suite) ||
        !suite)
        return PF_Err_NONE;
    // A copy of "Next" (index 9) gets the disabled UI flag and the collapse flag and goes to
    // PF_UpdateParamUI. The host's own param list entry is left as it was. The suite is released
    // only on the path that acquired it.
    PF_ParamDef copy = *params[9];
    copy.ui_flags |= PF_PUI_DISABLED;
    copy.flags |= PF_ParamFlag_COLLAPSE_TWIRLY;
    static_cast<const PF_ParamUtilsSuite1*>(suite)->PF_UpdateParamUI(in->effect_ref, 9, &copy);
    in->pica_basicP->ReleaseSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1);
    return PF_Err_NONE;
}

PF_Err changed(PF_InData* in, PF_OutData* out, PF_ParamList params, const PF_UserChangedParamExtra* extra) {
    // Only a change of Action (index 1) does anything. A missing extra, or a change to any other
    // parameter, is ignored.
    if (!extra || extra->param_index != 1) return PF_Err_NONE;
    switch (params[1]->u.pd.value) {
        case kGrowData: return growData(in, out);
        case kFail:
            // The message is written before the error is returned, so the host can show the two
            // together.
            std::strcpy(out->return_msg, "probe refused the action");
            return kRefusedAction;
        case kCheckout: return checkoutSeries(in, out, params);
        case kDisableNext: return disableNext(in, params);
        case kRewriteValue:
            // Count is rewritten to 42 in the host's own param list, and the change flag tells the
            // host to take the new value.
            params[3]->u.sd.value = 42;
            params[3]->change_flags = PF_ChangeFlag_CHANGED_VALUE;
            return PF_Err_NONE;
        case kBadCheckin: {
            // A zeroed def that was never checked out is handed back. Whatever the host's checkin
            // says about it becomes the command's result.
            PF_ParamDef def{};
            return in->inter.checkin_param(in->effect_ref, &def);
        }
        default: return PF_Err_NONE;
    }
}

}  // namespace

// The asm label gives ProbeMain the symbol name "main" and default visibility, so the plug-in
// exports it under that name while C++ code here calls it ProbeMain.
extern "C" __attribute__((visibility("default"))) PF_Err ProbeMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out,
                                                                   PF_ParamList params, PF_LayerDef* output,
                                                                   void* extra) __asm__("main");

extern "C" PF_Err ProbeMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamList params, PF_LayerDef* output,
                            void* extra) {
    // Every command is checked before anything else, including commands that PROBE_FAIL will make
    // fail.
    if (!complete(in, cmd) || !out) return kIncompleteInData;
    // PROBE_FAIL is compared as an integer with the command number, so PROBE_FAIL=11 fails only
    // command 11, and only after in_data has passed the checks.
    if (const char* fail = std::getenv("PROBE_FAIL"); fail && std::atoi(fail) == cmd) {
        std::strcpy(out->return_msg, "probe told to fail");
        return kRefusedAction;
    }
    switch (cmd) {
        case PF_Cmd_GLOBAL_SETUP:
            out->my_version = 0x00010000;
            // Global setup asks for no output flags.
            out->out_flags = 0;
            return PF_Err_NONE;
        case PF_Cmd_PARAMS_SETUP: return addParams(in, out);
        case PF_Cmd_SEQUENCE_SETUP: return sequenceSetup(in, out);
        // Resetup keeps a record the host passes in and builds a fresh one only when none is
        // given.
        case PF_Cmd_SEQUENCE_RESETUP: return in->sequence_data ? PF_Err_NONE : sequenceSetup(in, out);
        case PF_Cmd_SEQUENCE_FLATTEN:
            // The record holds only bytes, so the same handle serves as its flat form. Clearing
            // in->sequence_data leaves the handle with a single owner.
            out->sequence_data = in->sequence_data;
            in->sequence_data = nullptr;
            return PF_Err_NONE;
        case PF_Cmd_SEQUENCE_SETDOWN:
            // Both pointers are cleared after disposal so the host is not handed the freed handle.
            if (in->sequence_data) in->utils->host_dispose_handle(in->sequence_data);
            in->sequence_data = nullptr;
            out->sequence_data = nullptr;
            return PF_Err_NONE;
        case PF_Cmd_USER_CHANGED_PARAM:
            return changed(in, out, params, static_cast<const PF_UserChangedParamExtra*>(extra));
        // The warning frame is current_time / local_time_step with integer division. With a step
        // of 100, PROBE_WARN_FRAME=3 shows the box for any current_time from 300 to 399.
        case PF_Cmd_RENDER: {
            // A plug-in's own warning box, on the frame PROBE_WARN_FRAME.
            if (const char* warn = std::getenv("PROBE_WARN_FRAME");
                warn && in->local_time_step > 0 && std::atoi(warn) == in->current_time / in->local_time_step)
                MessageBoxA(nullptr, "probe cannot draw this frame", "Probe Break", MB_ICONWARNING);
            // The frame is the input layer as the host handed it, so tests
            // can see what the host gives a plug-in.
            if (!params || !params[0] || !output || !output->data) return PF_Err_NONE;
            const PF_LayerDef& layer = params[0]->u.ld;
            // The copy runs only when the input layer has pixels and the same width and height as
            // the output. Otherwise the output keeps what the host gave it.
            if (!layer.data || layer.width != output->width || layer.height != output->height) return PF_Err_NONE;
            // Rows are copied one at a time because either layer's rowbytes may exceed width * 4.
            // Each row copies exactly width * 4 bytes, at 4 bytes per pixel.
            for (int32_t y = 0; y < output->height; ++y)
                std::memcpy(reinterpret_cast<char*>(output->data) + static_cast<size_t>(y) * output->rowbytes,
                            reinterpret_cast<const char*>(layer.data) + static_cast<size_t>(y) * layer.rowbytes,
                            static_cast<size_t>(output->width) * 4);
            return PF_Err_NONE;
        }
        default: return PF_Err_NONE;
    }
}

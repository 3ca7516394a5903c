/*
 * Keeps one applied effect's parameter state (a definition plus optional keyframes per parameter),
 * its sequence-data handle and a context registered under ref_ for the callbacks. send is the
 * single path to the plug-in: it builds a working copy of the parameters at the command's frame,
 * fills in_data/out_data, points context_.working at that copy for the duration of the call, and
 * afterwards takes back the sequence data and keeps any values the plug-in rewrote. setup or
 * resetup marks the instance set up, so the destructor knows to send setdown. The checkout,
 * checkin, updateParamUI and progress methods answer the plug-in's calls made during send.
 */
#include "host/core/instance.h"

#include <cmath>
#include <cstring>

#include "host/core/handles.h"
#include "host/core/plugin.h"

namespace zolhost {

namespace {
// enabled() treats a parameter as disabled when any of these bits are set in its ui_flags.
constexpr int32_t kInterplayBits = PF_PUI_DISABLED;
}

Instance::Instance(Plugin& plugin, const Composition& comp) : plugin_(plugin), comp_(comp) {
    for (const PF_ParamDef& d : plugin.definitions()) {
        ParamState s;
        s.def = d;
        // A new instance starts at the defaults.
        switch (kindOf(d)) {
            case Kind::Popup: s.def.u.pd.value = d.u.pd.dflt; break;
            case Kind::Checkbox: s.def.u.bd.value = d.u.bd.dflt; break;
            case Kind::Slider: s.def.u.sd.value = d.u.sd.dflt; break;
            case Kind::FloatSlider: s.def.u.fs_d.value = d.u.fs_d.dflt; break;
            case Kind::Angle: s.def.u.ad.value = d.u.ad.dflt; break;
            case Kind::Color: s.def.u.cd.value = d.u.cd.dflt; break;
            // Both default and value are fixed-point, so the scale keeps the format: an x default
            // of 50.0 on a 1920-wide composition becomes 960.0, rounded to the nearest fixed unit.
            case Kind::Point:
                // Defaults are percent of the layer; values are its pixels.
                s.def.u.td.x_value = static_cast<PF_Fixed>(
                    std::llround(static_cast<double>(d.u.td.x_dflt) * comp.width / 100.0));
                s.def.u.td.y_value = static_cast<PF_Fixed>(
                    std::llround(static_cast<double>(d.u.td.y_dflt) * comp.height / 100.0));
                break;
            default: break;
        }
        params_.push_back(s);
    }
    context_.plugin = &plugin;
    context_.instance = this;
    // The returned reference goes into every in_data this instance builds and is unregistered in
    // the destructor.
    ref_ = registerContext(&context_);
}

Instance::~Instance() {
    try {
        // A destructor must not throw, so a failing setdown is swallowed; setdown normally clears
        // sequenceData_, and the next line frees a handle only when it did not.
        if (setUp_) setdown();
    } catch (...) {
    }
    if (sequenceData_) handles::dispose(sequenceData_);
    unregisterContext(ref_);
}

namespace {

// A point reaches a render in the pixels of the frame being drawn: at a
// lower resolution it shrinks with the layer, as a host's point controls do,
// so that "First Point" at the layer's centre stays at the frame's centre.
PF_Fixed downsampled(PF_Fixed v, PF_RationalScale s) {
    // A zero denominator is treated as no scaling, which avoids a division by zero, and 1/1 is the
    // identity.
    if (s.den == 0 || (s.num == 1 && s.den == 1)) return v;
    // Widened to 64 bits so v * num cannot overflow; 960.0 at a scale of 1/2 becomes 480.0.
    return static_cast<PF_Fixed>(static_cast<int64_t>(v) * s.num / static_cast<int64_t>(s.den));
}

}  // namespace

PF_Err Instance::send(PF_Cmd cmd, const CallOptions& opts) {
    std::vector<PF_ParamDef> working = paramsAt(opts.frame);
    // Only a render sees downsampled points; every other command gets layer pixels, so a value the
    // plug-in rewrites is stored at full scale.
    if (cmd == PF_Cmd_RENDER)
        for (PF_ParamDef& d : working)
            if (d.param_type == PF_Param_POINT) {
                d.u.td.x_value = downsampled(d.u.td.x_value, opts.downsampleX);
                d.u.td.y_value = downsampled(d.u.td.y_value, opts.downsampleY);
            }
    // Slot 0 is the input layer; the layer of this call is remembered so that a checkout of
    // parameter 0 during the call returns the same pixels.
    if (opts.input) working[0].u.ld = *opts.input;
    inputLayer_ = working[0].u.ld;
    // The plug-in gets pointers into working, so working must not be resized until the call
    // returns.
    std::vector<PF_ParamDef*> ptrs;
    ptrs.reserve(working.size());
    for (auto& d : working) ptrs.push_back(&d);

    PF_InData in = makeInData(context_, ref_, comp_, opts.frame, sequenceData_);
    in.quality = opts.quality;
    in.downsample_x = opts.downsampleX;
    in.downsample_y = opts.downsampleY;
    PF_OutData out{};
    out.num_params = static_cast<int32_t>(working.size());
    out.sequence_data = sequenceData_;
    out.flat_sdata_size = flatSize_;

    // Exposed only while the plug-in runs, so updateParamUI can also change the copy the plug-in
    // is reading; cleared afterwards so no dangling pointer to the local vector is left.
    context_.working = &working;
    PF_Err err = plugin_.call(cmd, &in, &out, ptrs.data(), opts.output, opts.extra);
    context_.working = nullptr;

    // The plug-in may fill the whole buffer without a terminator; forcing one keeps the string
    // copy inside the array.
    out.return_msg[sizeof out.return_msg - 1] = '\0';
    lastMessage_ = out.return_msg;
    lastOutFlags_ = out.out_flags;
    PF_Handle before = sequenceData_;
    // On setdown the host frees both the handle it passed and any different live handle the
    // plug-in returned, then forgets both; for other commands it adopts whatever handle and flat
    // size the plug-in returned, which may be a reallocated one.
    if (cmd == PF_Cmd_SEQUENCE_SETDOWN) {
        // Whatever the plug-in left of its record is the host's to free.
        if (handles::isLive(before)) handles::dispose(before);
        if (out.sequence_data != before && handles::isLive(out.sequence_data)) handles::dispose(out.sequence_data);
        sequenceData_ = nullptr;
    } else {
        sequenceData_ = out.sequence_data;
        flatSize_ = out.flat_sdata_size;
    }

    // A plug-in may rewrite a value (a preset it loads): the host keeps it,
    // as a keyframe at the command's time when the parameter is animated.
    lastChanged_.clear();
    // Values rewritten during a render are ignored.
    if (cmd != PF_Cmd_RENDER) {
        // Starts at 1 to skip the input layer and stays within both vectors.
        for (size_t i = 1; i < working.size() && i < params_.size(); ++i) {
            if (!(working[i].change_flags & PF_ChangeFlag_CHANGED_VALUE)) continue;
            // The new value is written into a copy of the stored definition, so it is
            // range-checked against the host's definition rather than anything the plug-in
            // changed; an out-of-range value is dropped without being recorded.
            PF_ParamDef probe = params_[i].def;
            writeValue(probe, readValue(working[i]));
            Value v = readValue(probe);
            try {
                checkRange(probe, v);
            } catch (const ValueError&) {
                continue;
            }
            lastChanged_.push_back(static_cast<int32_t>(i));
            // A parameter with no keyframes takes the value as static; an animated one gets a
            // keyframe at the command's frame, leaving other keyframes as they are.
            if (params_[i].keys.empty())
                writeValue(params_[i].def, v);
            else
                zolhost::setKeyframe(params_[i].keys, opts.frame, v);
        }
    }
    return err;
}

PF_Err Instance::setup() {
    PF_Err err = send(PF_Cmd_SEQUENCE_SETUP);
    // Marked set up even when the plug-in returns an error, so the destructor still sends setdown.
    setUp_ = true;
    return err;
}

PF_Err Instance::resetup(PF_Handle sequenceData) {
    // The old handle is freed unless it is the one being adopted, which would otherwise be freed
    // while in use.
    if (sequenceData_ && sequenceData_ != sequenceData) handles::dispose(sequenceData_);
    sequenceData_ = sequenceData;
    // The flat size is taken from the handle's own size, not from a stored count.
    flatSize_ = static_cast<int32_t>(handles::size(sequenceData));
    PF_Err err = send(PF_Cmd_SEQUENCE_RESETUP);
    setUp_ = true;
    return err;
}

PF_Err Instance::flatten(std::vector<uint8_t>& bytes) {
    // If flattening fails, no resetup is sent and the error is returned as it is.
    if (PF_Err err = send(PF_Cmd_SEQUENCE_FLATTEN)) return err;
    // The handle now holds the flat form; its bytes are copied before resetup turns it back into
    // the working form.
    bytes = handles::bytes(sequenceData_);
    return send(PF_Cmd_SEQUENCE_RESETUP);
}

PF_Err Instance::updateParamsUI(int32_t frame) {
    CallOptions o;
    o.frame = frame;
    return send(PF_Cmd_UPDATE_PARAMS_UI, o);
}

PF_Err Instance::userChangedParam(int32_t index, int32_t frame) {
    // The extra block tells the plug-in which parameter changed.
    PF_UserChangedParamExtra extra{index};
    CallOptions o;
    o.frame = frame;
    o.extra = &extra;
    return send(PF_Cmd_USER_CHANGED_PARAM, o);
}

PF_Err Instance::setdown() {
    PF_Err err = send(PF_Cmd_SEQUENCE_SETDOWN);
    setUp_ = false;
    return err;
}

std::vector<PF_ParamDef> Instance::definitions() const {
    std::vector<PF_ParamDef> defs;
    defs.reserve(params_.size());
    for (const auto& p : params_) defs.push_back(p.def);
    return defs;
}

// Animated parameters get their interpolated value; every change flag is cleared so that, after a
// call, a set CHANGED_VALUE can only come from the plug-in.
std::vector<PF_ParamDef> Instance::paramsAt(double frame) const {
    std::vector<PF_ParamDef> defs = definitions();
    for (size_t i = 0; i < params_.size(); ++i) {
        if (!params_[i].keys.empty()) writeValue(defs[i], valueAt(static_cast<int32_t>(i), frame));
        defs[i].change_flags = PF_ChangeFlag_NONE;
    }
    return defs;
}

Value Instance::valueAt(int32_t index, double frame) const {
    const ParamState& p = params_.at(static_cast<size_t>(index));
    // The static value is passed along with the keys, so an unanimated parameter still yields a
    // value.
    return zolhost::valueAt(kindOf(p.def), readValue(p.def), p.keys, frame);
}

void Instance::setValue(int32_t index, const Value& v) {
    ParamState& p = params_.at(static_cast<size_t>(index));
    writeValue(p.def, v);
    // Clearing the keys makes the parameter constant at v.
    p.keys.clear();
}

void Instance::setKeyframe(int32_t index, int32_t frame, const Value& v) {
    zolhost::setKeyframe(params_.at(static_cast<size_t>(index)).keys, frame, v);
}

void Instance::setKeyframes(int32_t index, std::vector<Keyframe> keys) {
    ParamState& p = params_.at(static_cast<size_t>(index));
    p.keys.clear();
    // Each key goes through the same insertion as a single setKeyframe, after the old keys are
    // dropped.
    for (const auto& k : keys) zolhost::setKeyframe(p.keys, k.frame, k.value);
}

void Instance::setFlags(int32_t index, int32_t uiFlags, int32_t flags) {
    ParamState& p = params_.at(static_cast<size_t>(index));
    p.def.ui_flags = uiFlags;
    p.def.flags = flags;
}

bool Instance::enabled(int32_t index) const {
    return !(params_.at(static_cast<size_t>(index)).def.ui_flags & kInterplayBits);
}

PF_Err Instance::apply(const Assignment& a) {
    // An assignment with a frame adds a keyframe; without one it replaces the value and any
    // keyframes, and the plug-in is then told at frame 0.
    if (a.frame)
        setKeyframe(a.index, *a.frame, a.value);
    else
        setValue(a.index, a.value);
    return userChangedParam(a.index, a.frame.value_or(0));
}

std::vector<uint8_t> Instance::sequenceBytes() const { return handles::bytes(sequenceData_); }

PF_Err Instance::checkout(int32_t index, int32_t time, int32_t step, uint32_t scale, PF_ParamDef& out) {
    if (index < 0 || index >= static_cast<int32_t>(params_.size())) return PF_Err_INVALID_INDEX;
    if (scale == 0) return PF_Err_BAD_CALLBACK_PARAM;
    // The plug-in's clock may differ from the host's; on the host's own
    // clock a whole frame stays whole.
    double frame = static_cast<double>(time) * comp_.timeScale() / scale / comp_.timeStep();
    // Floating-point error could leave 0.9999999999; snapping within 1e-9 keeps a whole frame
    // whole, so it hits its keyframe exactly.
    if (double r = std::round(frame); std::fabs(frame - r) < 1e-9) frame = r;
    out = params_[static_cast<size_t>(index)].def;
    writeValue(out, valueAt(index, frame));
    out.change_flags = PF_ChangeFlag_NONE;
    // Parameter 0 carries the layer passed by the most recent send, not a stored value.
    if (index == 0) out.u.ld = inputLayer_;
    ++checkedOut_;
    return PF_Err_NONE;
}

PF_Err Instance::checkin(PF_ParamDef& def) {
    // A checkin without a matching checkout is refused, so the count never goes negative.
    if (checkedOut_ <= 0) return PF_Err_BAD_CALLBACK_PARAM;
    --checkedOut_;
    return PF_Err_NONE;
}

PF_Err Instance::updateParamUI(int32_t index, const PF_ParamDef& def) {
    if (index < 0 || index >= static_cast<int32_t>(params_.size())) return PF_Err_INVALID_INDEX;
    auto& mine = params_[static_cast<size_t>(index)].def;
    mine.ui_flags = def.ui_flags;
    mine.flags = def.flags;
    // The working copy exists only during a send; updating it too lets the plug-in see the new
    // flags in the same call, while the stored definition keeps them afterwards.
    if (context_.working && static_cast<size_t>(index) < context_.working->size()) {
        (*context_.working)[static_cast<size_t>(index)].ui_flags = def.ui_flags;
        (*context_.working)[static_cast<size_t>(index)].flags = def.flags;
    }
    return PF_Err_NONE;
}

void Instance::progress(int32_t current, int32_t total) {
    // Without a listener, progress reports are dropped.
    if (onProgress) onProgress(current, total);
}

}  // namespace zolhost

/*
 * Implements the test host declared in fake_host.h. Static callbacks are installed in the util,
 * basic-suite and param-utils tables, and each reaches the live FakeHost through the static
 * `current` pointer, where it counts its calls and records what it was given. Handles live in a
 * map keyed by the address of their own record, each backed by exactly the requested bytes. The
 * parameter array starts with one layer definition, and UseRegisteredParams appends what add_param
 * received. LoadedPlugin sets `current` before every call into a plug-in. TempFolder and
 * IsolatedRegistry give a test its own folder and config location.
 */
#include "fake_host.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fakehost {

// Set by the constructor and by each LoadedPlugin call. Every callback dereferences it unchecked,
// so a host must outlive any plug-in call that can reach its callbacks.
FakeHost* FakeHost::current = nullptr;

namespace {

// A fixed nonzero value handed out as in.effect_ref; callbacks compare the reference they receive
// against it and count a mismatch in badCalls.
PF_ProgPtr effectRef() { return reinterpret_cast<PF_ProgPtr>(static_cast<uintptr_t>(0x5EFF)); }

// The two bits the interplay may change.
constexpr int32_t kLookBits = 0x20;

// Copies both definitions, clears kLookBits in ui_flags and flags of each copy, then compares
// every byte. updateParamUi uses a mismatch to count definitions changed in anything beyond the
// interplay bits.
bool sameButLooks(const PF_ParamDef& a, const PF_ParamDef& b) {
    PF_ParamDef x = a, y = b;
    x.ui_flags &= ~kLookBits;
    y.ui_flags &= ~kLookBits;
    x.flags &= ~kLookBits;
    y.flags &= ~kLookBits;
    return std::memcmp(&x, &y, sizeof x) == 0;
}

}  // namespace

// The newest host becomes current, so callbacks reach it even while an older host still exists.
// The callback tables are filled before ResetCommandRecords, which points in_data at them.
FakeHost::FakeHost() {
    current = this;
    utils_.host_new_handle = newHandle;
    utils_.host_lock_handle = lockHandle;
    utils_.host_unlock_handle = unlockHandle;
    utils_.host_dispose_handle = disposeHandle;
    utils_.host_get_handle_size = handleSize;
    utils_.get_platform_data = platformData;
    utils_.get_drawing_data = drawingData;
    utils_.ansi.strcpy = copyName;
    basic_.AcquireSuite = acquireSuite;
    basic_.ReleaseSuite = releaseSuite;
    paramUtils_.PF_UpdateParamUI = updateParamUi;
    ResetCommandRecords();
    PF_ParamDef layer{};
    // Zeroes padding as well as members, so the stored layer definition is fully defined bytes
    // when it is compared later.
    std::memset(static_cast<void*>(&layer), 0, sizeof layer);
    layer.param_type = PF_Param_LAYER;
    // Element 0 is the input layer; UseRegisteredParams keeps it and everything else follows it.
    params.push_back(layer);
}

// Clears current only if it still points here, so destroying an older host leaves a newer one in
// place.
FakeHost::~FakeHost() {
    if (current == this) current = nullptr;
}

// Wipes both records and restores the host's fixed values (30 time scale, 1280x720, downsample
// 1/1). offerBasicSuite is read here, so a test changing it must call this again.
void FakeHost::ResetCommandRecords() {
    std::memset(static_cast<void*>(&in), 0, sizeof in);
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    in.inter.add_param = addParam;
    in.inter.register_ui = registerUi;
    in.utils = &utils_;
    in.effect_ref = effectRef();
    in.quality = PF_Quality_HI;
    in.time_scale = 30;
    in.local_time_step = 1;
    in.width = 1280;
    in.height = 720;
    in.downsample_x = {1, 1};
    in.downsample_y = {1, 1};
    in.pica_basicP = offerBasicSuite ? &basic_ : nullptr;
}

// ---------------------------------------------------------------- handles

PF_Handle FakeHost::allocate(size_t size) {
    // The handle's value is the record's own address, so it stays unique while the record is in
    // handles_, and find looks it up by that value.
    auto rec = std::make_unique<HandleRec>();
    // Exactly `size` bytes, so one byte beyond is a sanitizer error.
    rec->bytes.reset(new uint8_t[size == 0 ? 1 : size]);
    // A zero-byte request still gets one real byte so the pointer is non-null, but size stays 0,
    // so Bytes and handleSize report nothing.
    std::memset(rec->bytes.get(), fillByte, size == 0 ? 1 : size);
    rec->size = size;
    auto h = reinterpret_cast<PF_Handle>(rec.get());
    handles_.emplace(h, std::move(rec));
    return h;
}

FakeHost::HandleRec* FakeHost::find(PF_Handle h) const {
    auto it = handles_.find(h);
    return it == handles_.end() ? nullptr : it->second.get();
}

PF_Handle FakeHost::MakeHandle(const std::vector<uint8_t>& bytes) {
    PF_Handle h = allocate(bytes.size());
    if (!bytes.empty()) std::memcpy(find(h)->bytes.get(), bytes.data(), bytes.size());
    return h;
}

std::vector<uint8_t> FakeHost::Bytes(PF_Handle h) const {
    HandleRec* r = find(h);
    if (!r) return {};
    return std::vector<uint8_t>(r->bytes.get(), r->bytes.get() + r->size);
}

bool FakeHost::Live(PF_Handle h) const { return find(h) != nullptr; }

PF_Handle FakeHost::newHandle(uint64_t size) {
    FakeHost* h = current;
    ++h->newCalls;
    // A request over 1 GiB (1 << 30 bytes) is refused like refuseHandles; newCalls counts refused
    // calls too.
    if (h->refuseHandles || size > (1u << 30)) return nullptr;
    return h->allocate(static_cast<size_t>(size));
}

void* FakeHost::lockHandle(PF_Handle handle) {
    FakeHost* h = current;
    ++h->lockCalls;
    HandleRec* r = h->find(handle);
    if (!r) return nullptr;
    // lockedNow counts locks minus unlocks of live handles; locking an unknown handle returns null
    // and is not counted.
    ++h->lockedNow;
    return r->bytes.get();
}

void FakeHost::unlockHandle(PF_Handle handle) {
    FakeHost* h = current;
    ++h->unlockCalls;
    // Unlocking a disposed or unknown handle counts the call but leaves lockedNow alone.
    if (h->find(handle)) --h->lockedNow;
}

void FakeHost::disposeHandle(PF_Handle handle) {
    FakeHost* h = current;
    ++h->disposeCalls;
    // Erasing frees the bytes at once, so any pointer from lockHandle dangles afterwards; an
    // unknown handle only adds to the count.
    h->handles_.erase(handle);
}

uint64_t FakeHost::handleSize(PF_Handle handle) {
    HandleRec* r = current->find(handle);
    return r ? r->size : 0;
}

// ---------------------------------------------------------------- callbacks

PF_Err FakeHost::platformData(PF_ProgPtr ref, PF_PlatDataID which, void* out) {
    FakeHost* h = current;
    // A wrong reference is counted but still answered; only the main-window query with a non-null
    // out succeeds.
    if (ref != effectRef()) ++h->badCalls;
    if (which != PF_PlatData_MAIN_WND || !out) return PF_Err_BAD_CALLBACK_PARAM;
    ++h->mainWindowQueries;
    *static_cast<HWND*>(out) = ZolHostMainWindow();
    return PF_Err_NONE;
}

PF_Err FakeHost::drawingData(PF_ProgPtr, PF_PortH, int32_t which, void* out) {
    FakeHost* h = current;
    ++h->drawingQueries;
    // Fails while drawingDC is null; otherwise the pointer value itself is copied into out,
    // whatever the port.
    if (!out || which != PF_DrawingData_DC || !h->drawingDC) return PF_Err_BAD_CALLBACK_PARAM;
    std::memcpy(out, &h->drawingDC, sizeof h->drawingDC);
    return PF_Err_NONE;
}

char* FakeHost::copyName(char* dst, const char* src) {
    // names keeps the whole source string, while dst may get a truncated copy, so tests can
    // compare the two.
    current->names.push_back(src ? src : "");
    // A fixed field: as many characters as fit, terminated when there is room.
    std::strncpy(dst, src ? src : "", PF_MAX_PARAM_NAME_LEN);
    return dst;
}

PF_Err FakeHost::addParam(PF_ProgPtr ref, int32_t index, PF_ParamDef* def) {
    FakeHost* h = current;
    ++h->addCalls;
    if (ref != effectRef() || index != -1 || !def) ++h->badCalls;
    // failAddAt is 1-based and checked after the increment: with 3, the third call returns
    // failWith and its definition is not recorded. With 0 no call fails.
    if (h->addCalls == h->failAddAt) return h->failWith;
    h->added.push_back(*def);
    return PF_Err_NONE;
}

PF_Err FakeHost::registerUi(PF_ProgPtr ref, PF_CustomUIInfo* info) {
    FakeHost* h = current;
    if (ref != effectRef() || !info) ++h->badCalls;
    ++h->registerUiCalls;
    // A null info is counted as bad and not copied; the result is whatever the test put in
    // registerUiResult.
    if (info) h->ui = *info;
    return h->registerUiResult;
}

PF_Err FakeHost::acquireSuite(const char* name, int32_t version, const void** suite) {
    FakeHost* h = current;
    *suite = nullptr;
    // *suite is cleared first, so a refused request leaves null; acquires counts only successful
    // requests, while releases counts every call.
    if (!h->offerParamUtils || std::strcmp(name, kPFParamUtilsSuite) != 0 ||
        version != kPFParamUtilsSuiteVersion1)
        return PF_Err_BAD_CALLBACK_PARAM;
    ++h->acquires;
    *suite = &h->paramUtils_;
    return PF_Err_NONE;
}

PF_Err FakeHost::releaseSuite(const char* name, int32_t version) {
    FakeHost* h = current;
    if (std::strcmp(name, kPFParamUtilsSuite) != 0 || version != kPFParamUtilsSuiteVersion1)
        ++h->badCalls;
    ++h->releases;
    return PF_Err_NONE;
}

PF_Err FakeHost::updateParamUi(PF_ProgPtr ref, int32_t index, const PF_ParamDef* def) {
    FakeHost* h = current;
    // The index must address the host's own params array; anything else fails without changing any
    // definition.
    if (ref != effectRef() || !def || index < 0 || static_cast<size_t>(index) >= h->params.size()) {
        ++h->badCalls;
        return PF_Err_INVALID_INDEX;
    }
    PF_ParamDef& mine = h->params[index];
    // Counts the plug-in passing back the very element that ParamList handed it, rather than a
    // copy.
    if (def == &mine) ++h->updatesWithHostDefinition;
    if (!sameButLooks(*def, mine)) ++h->updatesWithForeignChanges;
    h->updates.push_back({index, def->ui_flags, def->flags});
    // Only ui_flags and flags are written back, as whole values rather than just the interplay
    // bits.
    mine.ui_flags = def->ui_flags;
    mine.flags = def->flags;
    return PF_Err_NONE;
}

// ---------------------------------------------------------------- parameters

void FakeHost::UseRegisteredParams() {
    // Keeps the layer at index 0 and appends every added definition, so it belongs after the
    // plug-in has registered its parameters.
    params.erase(params.begin() + 1, params.end());
    params.insert(params.end(), added.begin(), added.end());
}

PF_ParamList FakeHost::ParamList() {
    // Rebuilt on each call because params may have been resized since; the returned array points
    // into params and is valid only until params changes.
    list_.clear();
    for (PF_ParamDef& d : params) list_.push_back(&d);
    return list_.data();
}

void FakeHost::SetAllLooks(bool enabled) {
    for (PF_ParamDef& d : params) {
        // Enabled clears the interplay bits in both fields; disabled sets them in both.
        d.ui_flags = enabled ? d.ui_flags & ~kLookBits : d.ui_flags | kLookBits;
        d.flags = enabled ? d.flags & ~kLookBits : d.flags | kLookBits;
    }
}

bool FakeHost::Enabled(int32_t index) const {
    const PF_ParamDef& d = params.at(index);
    return !(d.ui_flags & kLookBits) && !(d.flags & kLookBits);
}

// Not the negation of Enabled: a definition with the bits in only one field is neither enabled nor
// disabled.
bool FakeHost::Disabled(int32_t index) const {
    const PF_ParamDef& d = params.at(index);
    return (d.ui_flags & kLookBits) && (d.flags & kLookBits);
}

// ---------------------------------------------------------------- plug-ins

LoadedPlugin::LoadedPlugin(const std::string& path) {
    module_ = LoadLibraryA(path.c_str());
    if (!module_) return;
    // main_ stays null when the file or its "main" export is missing; operator() calls main_
    // unchecked, so callers check loaded() first.
    FARPROC entry = GetProcAddress(module_, "main");
    main_ = reinterpret_cast<PF_EntryFunc>(entry);
}

LoadedPlugin::~LoadedPlugin() {
    if (module_) FreeLibrary(module_);
}

PF_Err LoadedPlugin::operator()(PF_Cmd cmd, FakeHost& host, void* extra) {
    // The host passed here becomes current, so the plug-in's callbacks reach this host for the
    // rest of the call.
    FakeHost::current = &host;
    return main_(cmd, &host.in, &host.out, host.ParamList(), nullptr, extra);
}

// ---------------------------------------------------------------- folders

TempFolder::TempFolder() {
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, terminated buffer; on failure
    // path_ stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "zol-plugins-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::Copy(const std::string& file, const std::string& name) const {
    std::filesystem::path to = path_ / name;
    // An existing file of that name is replaced; a failed copy throws a filesystem_error.
    std::filesystem::copy_file(file, to, std::filesystem::copy_options::overwrite_existing);
    return to.string();
}

std::vector<std::string> TempFolder::LibraryLoads() const {
    std::vector<std::string> lines;
    // A missing loads.txt yields an empty list, which is what a test expects when nothing was
    // loaded.
    std::ifstream in(path_ / "loads.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

IsolatedRegistry::IsolatedRegistry() {
    // Whether the variable was set is kept apart from its value, so the destructor can tell an
    // unset variable from an empty one.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) previous_ = old;
    hadPrevious_ = std::getenv("XDG_CONFIG_HOME") != nullptr;
    // folder_ is built before this body runs, so its path is already valid here.
    setenv("XDG_CONFIG_HOME", (folder_.path() / "config").c_str(), 1);
}

IsolatedRegistry::~IsolatedRegistry() {
    if (hadPrevious_)
        setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

FloatControls CurrentFloatControls() {
    FloatControlState s = GetFloatControl();
    // The low six bits of MXCSR are its sticky exception flags, cleared so only the control
    // settings are compared; the x87 value is kept as is.
    return {s.x87, s.mxcsr & ~0x3Fu};
}

}  // namespace fakehost

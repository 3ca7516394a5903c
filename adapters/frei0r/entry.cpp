// One frei0r plug-in file: the entry points the programs look up, each
// handed on to the adapter with this file's kind (ZOLF0R_KIND, set by the
// build).
extern "C" {
#include <frei0r.h>
}

#include "adapters/frei0r/adapter.h"

#define F0R_EXPORT extern "C" __attribute__((visibility("default")))

F0R_EXPORT int f0r_init() { return 1; }
F0R_EXPORT void f0r_deinit() {}
F0R_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info) { zolf0r_plugin_info(ZOLF0R_KIND, info); }
F0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int index) {
    zolf0r_param_info(ZOLF0R_KIND, info, index);
}
F0R_EXPORT f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    return zolf0r_construct(ZOLF0R_KIND, width, height);
}
F0R_EXPORT void f0r_destruct(f0r_instance_t instance) { zolf0r_destruct(instance); }
F0R_EXPORT void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    zolf0r_set_param(instance, param, index);
}
F0R_EXPORT void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    zolf0r_get_param(instance, param, index);
}
F0R_EXPORT void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe) {
    zolf0r_update(instance, time, inframe, outframe);
}

// The frei0r side of the adapter: what each of the five plug-ins
// (zol_typing, zol_morphing, zol_digitalizer, zol_typing_src,
// zol_morphing_src) answers, implemented once in libzolfrei0r.so. Each
// plug-in file is a thin shell that forwards its f0r_ entry points here
// with its own kind, so that every plug-in loaded into one process shares
// one host core, one lock and one private plug-in folder.
#pragma once

#include <cstdint>

#define ZOLF0R_API extern "C" __attribute__((visibility("default")))

// The five plug-ins, in the order of the table in adapter.cpp.
enum ZolFrei0rKind {
    ZOLF0R_TYPING = 0,
    ZOLF0R_MORPHING = 1,
    ZOLF0R_DIGITALIZER = 2,
    ZOLF0R_TYPING_SRC = 3,
    ZOLF0R_MORPHING_SRC = 4,
};

struct f0r_plugin_info;
struct f0r_param_info;

ZOLF0R_API void zolf0r_plugin_info(int kind, f0r_plugin_info* info);
ZOLF0R_API void zolf0r_param_info(int kind, f0r_param_info* info, int index);
ZOLF0R_API void* zolf0r_construct(int kind, unsigned int width, unsigned int height);
ZOLF0R_API void zolf0r_destruct(void* instance);
ZOLF0R_API void zolf0r_set_param(void* instance, void* param, int index);
ZOLF0R_API void zolf0r_get_param(void* instance, void* param, int index);
ZOLF0R_API void zolf0r_update(void* instance, double time, const uint32_t* inframe, uint32_t* outframe);

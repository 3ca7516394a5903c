// The editors' exports of ZOLQuillarine.DLL, for callers that look them up
// by name. C calling convention.
#pragma once

#include <cstdint>

#include "library_api/SymbolSet.h"
#include "platform/win/winapi.h"

extern "C" {
// The editors: -1 when closed with Ok, 0 otherwise. The parent window is
// passed along and not read.
typedef int32_t (*EditPropertiesProc)(HWND parent);
typedef int32_t (*Edit2PropertiesProc)(HWND parent);
typedef int32_t (*EditDigitalizerProc)(HWND parent, SymbolSet** symbolSet);
}

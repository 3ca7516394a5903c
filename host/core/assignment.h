// NAME=VALUE and NAME@FRAME=VALUE as `zolhost set` takes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/values.h"

namespace zolhost {

struct Assignment {
    int32_t index = 0;
    std::optional<int32_t> frame;  // a keyframe when present
    Value value;
};

// The index a user means by `name`: a number is an index; otherwise the
// registered name, matched exactly first and then without regard to case.
// Group ends carry no name of their own and are found only by index.
// Throws Error naming what was not found.
// A name longer than a definition's field matches only a whole registered
// name of `fullNames` (by index; empty where the name fit the field).
int32_t findParameter(const std::vector<PF_ParamDef>& defs, std::string_view name,
                      const std::vector<std::string>& fullNames = {});

// "Name" (index), or "index (kind)" for one without a name, as messages
// show a parameter after the word "parameter".
std::string parameterLabel(const std::vector<PF_ParamDef>& defs, int32_t index);

// Throws Error with a message that names the parameter and the reason.
// Keyframes lie within the composition's frames 0 to duration - 1.
Assignment parseAssignment(std::string_view text, const std::vector<PF_ParamDef>& defs, int32_t duration,
                           const std::vector<std::string>& fullNames = {});

}  // namespace zolhost

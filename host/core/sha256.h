// SHA-256 of a byte block, as 64 lower-case hexadecimal digits (nettle's
// digest, not our own).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zolhost {

std::string sha256Hex(const std::vector<uint8_t>& bytes);

}  // namespace zolhost

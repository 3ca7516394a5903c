/*
 * Hashes the whole vector with nettle's SHA-256 in one update and writes each digest byte as two
 * hex digits, high nibble first.
 */
#include "host/core/sha256.h"

#include <nettle/sha2.h>

namespace zolhost {

std::string sha256Hex(const std::vector<uint8_t>& bytes) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), bytes.data());
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * SHA256_DIGEST_SIZE);
    for (uint8_t b : digest) {
        // For byte 0x3a: 0x3a >> 4 is 3 and 0x3a & 15 is 10, giving "3a".
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

}  // namespace zolhost

/*
 * Packs three bytes into 24 bits and writes them as four characters of six bits each.
 */
#include "base/Base64.h"

namespace Base64 {

std::string url(std::string_view bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // Exact length without padding: 1, 2 or 3 bytes need 2, 3 or 4 characters.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    auto at = [&](std::size_t n) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[n])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned group = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(group >> shift) & 63];
    }
    // The last one or two bytes, without padding.
    if (std::size_t rest = bytes.size() - i) {
        // Missing bytes count as zero bits: "M" gives "TQ", "Ma" gives "TWE".
        unsigned group = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        if (rest == 2) out += kAlphabet[(group >> 6) & 63];
    }
    return out;
}

}  // namespace Base64

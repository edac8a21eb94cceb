/*
 * Checks the form of an id and turns ids of several JSON types into text, without checking the
 * converted text.
 */
#include "base/AppId.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace AppId {

bool valid(std::string_view text) {
    return !text.empty() && text.size() <= 12 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string text(const Engine::Value& id) {
    if (id.is_string()) return id.get<std::string>();
    // Tested before the signed case so values above the signed 64-bit range survive.
    if (id.is_number_unsigned()) return std::to_string(id.get<std::uint64_t>());
    if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
    if (id.is_number_float()) {
        double value = id.get<double>();
        // The bound keeps the cast within 64 bits: 123.0 gives "123", while 1.5 goes on to the
        // shortest exact form.
        if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e18)
            return std::to_string(static_cast<std::int64_t>(value));
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, end);
    }
    return "None";
}

}  // namespace AppId

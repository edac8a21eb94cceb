#include "base/AppId.h"

#include <algorithm>

namespace AppId {

bool valid(std::string_view text) {
    return !text.empty() && text.size() <= 12 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace AppId

#include "base/Countries.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

namespace Countries {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

bool twoLetters(std::string_view code) {
    return code.size() == 2 && std::isalpha(static_cast<unsigned char>(code[0])) &&
           std::isalpha(static_cast<unsigned char>(code[1]));
}

// ICU answers an unknown region with the code itself, flagged as a fallback.
std::string lookup(const std::string& upperCode) {
    if (!twoLetters(upperCode)) return upperCode;
    icu::Locale region("", upperCode.c_str());
    icu::UnicodeString display;
    region.getDisplayCountry(icu::Locale("en", "US"), display);
    if (display.isEmpty() || display == icu::UnicodeString::fromUTF8(upperCode)) return upperCode;
    std::string out;
    display.toUTF8String(out);
    return out;
}

struct Entry {
    std::string name;
    std::string lowerName;
};

struct Table {
    std::vector<std::string> codes;
    std::unordered_map<std::string, Entry> entries;  // lower-case code → names
    std::mutex mutex;                                // guards entries added after start
};

Table& table() {
    static Table* built = [] {
        auto* t = new Table;
        for (const char* const* code = uloc_getISOCountries(); *code; ++code) {
            std::string lowered = lower(*code);
            if (!twoLetters(lowered)) continue;
            t->codes.push_back(lowered);
            std::string name = lookup(upper(lowered));
            t->entries.emplace(lowered, Entry{name, lower(name)});
        }
        return t;
    }();
    return *built;
}

const Entry& entry(std::string_view code) {
    Table& t = table();
    std::string key = lower(code);
    std::lock_guard lock(t.mutex);
    auto found = t.entries.find(key);
    if (found != t.entries.end()) return found->second;
    std::string name = lookup(upper(code));
    return t.entries.emplace(key, Entry{name, lower(name)}).first->second;
}

}  // namespace

const std::vector<std::string>& codes() { return table().codes; }

std::string name(std::string_view code) { return entry(code).name; }

bool matches(std::string_view code, std::string_view query) {
    if (query.empty() || code == query) return true;
    return entry(code).lowerName.find(query) != std::string::npos;
}

}  // namespace Countries

#include "base/Countries.h"

#include <atomic>
#include <cctype>
#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include "base/Text.h"

namespace Countries {
namespace {

bool twoLetters(std::string_view code) {
    return code.size() == 2 && std::isalpha(static_cast<unsigned char>(code[0])) &&
           std::isalpha(static_cast<unsigned char>(code[1]));
}

icu::UnicodeString displayName(const char* upperCode) {
    icu::UnicodeString display;
    icu::Locale("", upperCode).getDisplayCountry(icu::Locale("en", "US"), display);
    return display;
}

// ICU answers a code it does not know with the code itself, and names ZZ,
// its placeholder for no region, "Unknown Region": neither is a name.
std::string lookup(const std::string& upperCode) {
    if (!twoLetters(upperCode)) return upperCode;
    static const icu::UnicodeString unknown = displayName("ZZ");
    icu::UnicodeString display = displayName(upperCode.c_str());
    if (display.isEmpty() || display == icu::UnicodeString::fromUTF8(upperCode) || display == unknown)
        return upperCode;
    std::string out;
    display.toUTF8String(out);
    return out;
}

struct Entry {
    std::string name;
    std::string lowerName;
};

Entry entryFor(std::string_view code) {
    std::string name = lookup(Text::upper(std::string(code)));
    return {name, Text::lower(name)};
}

// Built once, read-only afterwards, so lookups need no lock.
struct Table {
    std::vector<std::string> codes;
    std::unordered_map<std::string, Entry> entries;  // lower-case code → names
};

const Table& table() {
    static const Table built = [] {
        Table t;
        for (const char* const* code = uloc_getISOCountries(); *code; ++code) {
            std::string lowered = Text::lower(*code);
            if (!twoLetters(lowered)) continue;
            t.codes.push_back(lowered);
            t.entries.emplace(lowered, entryFor(lowered));
        }
        return t;
    }();
    return built;
}

// A code outside ICU's list (a made-up one) is rare: it is looked up each time.
const Entry* known(std::string_view code) {
    const Table& t = table();
    auto found = t.entries.find(Text::lower(std::string(code)));
    return found == t.entries.end() ? nullptr : &found->second;
}

}  // namespace

const std::vector<std::string>& codes() { return table().codes; }

std::string name(std::string_view code) {
    // The first name asked (the toolbar's country, as the window starts) is
    // looked up alone: naming every country first takes a start milliseconds.
    static std::atomic<bool> first{true};
    if (first.exchange(false)) return entryFor(code).name;
    if (const Entry* entry = known(code)) return entry->name;
    return entryFor(code).name;
}

bool matches(std::string_view code, std::string_view query) {
    if (query.empty() || code == query) return true;
    if (const Entry* entry = known(code)) return entry->lowerName.find(query) != std::string::npos;
    return entryFor(code).lowerName.find(query) != std::string::npos;
}

}  // namespace Countries

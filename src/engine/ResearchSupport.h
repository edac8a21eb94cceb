#pragma once
// Small helpers shared by the keyword research commands.

#include <algorithm>
#include <string>
#include <vector>

#include "base/Text.h"
#include "engine/Engine.h"

namespace Engine::Research {

// A record's member when it is text, else "".
inline std::string member(const Value& record, const char* key) {
    if (!record.is_object()) return {};
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The member, or null when the record lacks it.
inline Value memberOrNull(const Value& record, const char* key) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    return it == record.end() ? Value(nullptr) : *it;
}

// "name | subtitle" of a lockup record, the text that keyword candidates come from.
inline std::string listingText(const Value& record) { return member(record, "name") + " | " + member(record, "subtitle"); }

// A known popularity read as a number; missing, null and non-numbers are 0.
inline double popNumber(const Value* value) { return value && value->is_number() ? value->get<double>() : 0.0; }

// Sorts items stably by `before`, breaking ties by term in Unicode scalar
// order of the composed text (UTF-8 bytes of the NFC form sort the same way).
template <typename Item, typename Term, typename Before>
void sortWithTerms(std::vector<Item>& items, Term term, Before before) {
    std::vector<std::pair<std::string, Item>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) keyed.emplace_back(Text::canonical(term(item)), std::move(item));
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
        if (before(x.second, y.second)) return true;
        if (before(y.second, x.second)) return false;
        return x.first < y.first;
    });
    items.clear();
    for (auto& entry : keyed) items.push_back(std::move(entry.second));
}

}  // namespace Engine::Research

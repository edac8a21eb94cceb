#pragma once
// The keys of a table as a set: the command words a handler table answers,
// derived from the table so no second list can drift from it.

#include <set>

namespace Engine {

template <class Map>
std::set<typename Map::key_type> keysOf(const Map& table) {
    std::set<typename Map::key_type> keys;
    for (const auto& entry : table) keys.insert(entry.first);
    return keys;
}

}  // namespace Engine

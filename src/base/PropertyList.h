#pragma once
// The calls the program makes into libplist, loaded on the first of them:
// only search hints and imported app icons are property lists, so every
// other command starts without it.

#include <plist/plist.h>

namespace PropertyList {

struct Calls {
    decltype(&plist_from_memory) fromMemory = nullptr;
    decltype(&plist_from_bin) fromBinary = nullptr;
    decltype(&plist_free) free = nullptr;
    decltype(&plist_get_node_type) nodeType = nullptr;
    decltype(&plist_dict_get_item) dictItem = nullptr;
    decltype(&plist_dict_new_iter) dictNewIter = nullptr;
    decltype(&plist_dict_next_item) dictNextItem = nullptr;
    decltype(&plist_array_get_size) arraySize = nullptr;
    decltype(&plist_array_get_item) arrayItem = nullptr;
    decltype(&plist_get_string_val) stringValue = nullptr;
    decltype(&plist_get_data_val) dataValue = nullptr;
    decltype(&plist_get_uid_val) uidValue = nullptr;
};

// libplist's calls; throws Engine::Failure when it cannot be loaded.
const Calls& calls();

}  // namespace PropertyList

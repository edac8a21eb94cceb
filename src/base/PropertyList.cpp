/*
 * Loads libplist on the first call and keeps the outcome for the rest of the process, whether a
 * full table of function pointers or nothing. After a failed load each later call throws again
 * without another attempt.
 */
#include "base/PropertyList.h"

#include <optional>

#include "base/Failure.h"
#include "base/RuntimeLibrary.h"

namespace PropertyList {

const Calls& calls() {
    static const std::optional<Calls> loaded =
        RuntimeLibrary::load<Calls>("libplist-2.0.so.3", [](void* library, Calls& c) {
            using RuntimeLibrary::bind;
            // Each string must name the function its member was declared from: bind() casts
            // whatever address it finds, so the compiler cannot catch a mismatch. One missing name
            // rejects the whole library.
            return bind(library, c.fromMemory, "plist_from_memory") && bind(library, c.fromBinary, "plist_from_bin") &&
                   bind(library, c.free, "plist_free") && bind(library, c.nodeType, "plist_get_node_type") &&
                   bind(library, c.dictItem, "plist_dict_get_item") &&
                   bind(library, c.dictNewIter, "plist_dict_new_iter") &&
                   bind(library, c.dictNextItem, "plist_dict_next_item") &&
                   bind(library, c.arraySize, "plist_array_get_size") &&
                   bind(library, c.arrayItem, "plist_array_get_item") &&
                   bind(library, c.stringValue, "plist_get_string_val") &&
                   bind(library, c.dataValue, "plist_get_data_val") && bind(library, c.uidValue, "plist_get_uid_val");
        });
    if (!loaded) throw Engine::Failure("OSError: the property list library could not be loaded");
    return *loaded;
}

}  // namespace PropertyList

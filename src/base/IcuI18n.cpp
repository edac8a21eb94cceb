/*
 * Fills one table of function pointers from ICU's i18n library and returns that same table on
 * later calls. The file name and the symbol names both follow the ICU headers compiled against, so
 * the signatures in the table match the library that is loaded. A failed load is remembered too:
 * later calls throw again without another attempt.
 */
#include "base/IcuI18n.h"

#include <unicode/uvernum.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "base/RuntimeLibrary.h"

// ICU's headers rename every call after the version (uregex_open_72); the
// name to look up is the renamed one.
#define ICU_I18N_NAME(call) ICU_I18N_TEXT(call)
// The second macro lets the call expand to its versioned name before # quotes it; # applied
// directly would quote the plain name.
#define ICU_I18N_TEXT(call) #call

namespace IcuI18n {

const Calls& calls() {
    static const std::string file = "libicui18n.so." + std::to_string(U_ICU_VERSION_MAJOR_NUM);
    static const std::optional<Calls> loaded = RuntimeLibrary::load<Calls>(file.c_str(), [](void* library, Calls& c) {
        using RuntimeLibrary::bind;
        // The chain stops at the first missing name, so a table is either complete or not there.
        return bind(library, c.regexOpen, ICU_I18N_NAME(uregex_openUText)) &&
               bind(library, c.regexClone, ICU_I18N_NAME(uregex_clone)) &&
               bind(library, c.regexClose, ICU_I18N_NAME(uregex_close)) &&
               bind(library, c.regexSetText, ICU_I18N_NAME(uregex_setUText)) &&
               bind(library, c.regexFindNext, ICU_I18N_NAME(uregex_findNext)) &&
               bind(library, c.regexMatches, ICU_I18N_NAME(uregex_matches64)) &&
               bind(library, c.regexGroupCount, ICU_I18N_NAME(uregex_groupCount)) &&
               bind(library, c.regexStart, ICU_I18N_NAME(uregex_start64)) &&
               bind(library, c.regexEnd, ICU_I18N_NAME(uregex_end64)) &&
               bind(library, c.numberOpen, ICU_I18N_NAME(unum_open)) &&
               bind(library, c.numberFormat, ICU_I18N_NAME(unum_formatInt64)) &&
               bind(library, c.numberClose, ICU_I18N_NAME(unum_close));
    });
    if (!loaded) throw std::runtime_error("ImportError: ICU's i18n library could not be loaded");
    return *loaded;
}

}  // namespace IcuI18n

#pragma once
// The calls the program makes into ICU's i18n library (regular expressions,
// number formats), loaded on the first of them: most commands match no
// pattern, so they start without it and its thousands of relocations.

#include <unicode/uregex.h>
#include <unicode/unum.h>

namespace IcuI18n {

struct Calls {
    decltype(&uregex_openUText) regexOpen = nullptr;
    decltype(&uregex_clone) regexClone = nullptr;
    decltype(&uregex_close) regexClose = nullptr;
    decltype(&uregex_setUText) regexSetText = nullptr;
    decltype(&uregex_findNext) regexFindNext = nullptr;
    decltype(&uregex_matches64) regexMatches = nullptr;
    decltype(&uregex_groupCount) regexGroupCount = nullptr;
    decltype(&uregex_start64) regexStart = nullptr;
    decltype(&uregex_end64) regexEnd = nullptr;
    decltype(&unum_open) numberOpen = nullptr;
    decltype(&unum_formatInt64) numberFormat = nullptr;
    decltype(&unum_close) numberClose = nullptr;
};

// The library's calls; throws std::runtime_error when it cannot be loaded.
const Calls& calls();

}  // namespace IcuI18n

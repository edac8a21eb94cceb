// Lengths in user-perceived characters (grapheme clusters), as the App Store
// counts them.

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

#include "base/Text.h"
#include "connect/ASC.h"

namespace ASC {
namespace {

// Offsets (in UTF-16 units) where each grapheme cluster ends.
std::vector<int32_t> boundaries(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::vector<int32_t> ends;
    if (U_FAILURE(status)) {
        // When ICU supplies no iterator, code points are counted instead: surrogate pairs stay
        // whole, but a letter followed by a combining accent counts as two.
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) ends.push_back(text.moveIndex32(i, 1));
        return ends;
    }
    it->setText(text);
    it->first();
    // next() gives the end of each cluster, so the number of entries is the character count and
    // empty text yields none.
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next()) ends.push_back(end);
    return ends;
}

}  // namespace

std::size_t characters(const std::string& text) {
    return boundaries(icu::UnicodeString::fromUTF8(Text::validUtf8(text))).size();
}

std::string firstCharacters(const std::string& text, std::size_t count) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(Text::validUtf8(text));
    auto ends = boundaries(unicode);
    if (ends.size() <= count) return Text::validUtf8(text);
    std::string out;
    // For "abc" and a count of 2 the ends are 1, 2, 3, and ends[1] = 2 keeps "ab". Zero is handled
    // apart because count - 1 would wrap around.
    unicode.tempSubString(0, count == 0 ? 0 : ends[count - 1]).toUTF8String(out);
    return out;
}

}  // namespace ASC

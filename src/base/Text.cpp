/*
 * Splits, trims, changes case, normalizes and measures UTF-8 strings. Splitting and trimming
 * decode the bytes in place and cut the original, while case, normalization and grapheme work goes
 * through ICU's UTF-16 strings. Byte offsets and UTF-16 offsets therefore both occur here and must
 * not be mixed. When an ICU service is unavailable the results degrade instead of throwing:
 * canonical() returns its input, and graphemes are counted as code points.
 */
#include "base/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <limits>
#include <memory>

namespace {

// Code point at byte offset `i` of valid UTF-8, advancing `i`.
UChar32 next(const std::string& text, std::size_t& i) {
    UChar32 c;
    auto length = static_cast<int32_t>(text.size());
    auto index = static_cast<int32_t>(i);
    // An ill-formed sequence gives a negative c but still advances the index, so loops over the
    // text end.
    U8_NEXT(text.data(), index, length, c);
    i = static_cast<std::size_t>(index);
    return c;
}

// UTF-16 offset just past the first `count` grapheme clusters (all of the
// text when it has fewer); counts them into `found`.
int32_t graphemeEnd(const icu::UnicodeString& text, std::size_t count, std::size_t& found) {
    found = 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    int32_t end = 0;
    if (U_FAILURE(status)) {
        // Without break rules, code points are the closest measure.
        for (; found < count && end < text.length(); ++found) end = text.moveIndex32(end, 1);
        return end;
    }
    breaks->setText(text);
    breaks->first();
    // For "e", U+0301, "x" and a count of 1, the first boundary is 2, so the accent stays with its
    // letter.
    for (; found < count; ++found) {
        int32_t next = breaks->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    return end;
}

}  // namespace

namespace Text {

std::string validUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    auto length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        // ASCII bytes stand for themselves and need no decoding.
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes.data(), i, length, c);
        if (c < 0) {
            // These bytes are U+FFFD. A cut-off sequence is replaced as one: E2 82 before "x"
            // becomes a single U+FFFD, and "x" is kept.
            out += "\xEF\xBF\xBD";
        } else {
            out.append(bytes.data() + start, i - start);
        }
    }
    return out;
}

std::string lower(const std::string& text) {
    std::string out;
    // The root locale keeps the result independent of the user's language; Turkish rules would map
    // "I" to a dotless i.
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string upper(const std::string& text) {
    std::string out;
    // The length may change: "ß" becomes "SS".
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::vector<std::string> splitWhitespace(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        UChar32 c = next(text, i);
        // Malformed bytes count as part of a piece and are copied unchanged.
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            // A moved-from string has no specified content, so it is cleared before reuse.
            piece.clear();
        } else {
            piece.append(text, start, i - start);
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

std::string trim(const std::string& text) {
    // npos means that nothing but white space was seen. For " a b ", first ends as 1 and last as
    // 4, which cuts "a b".
    std::size_t first = std::string::npos, last = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        UChar32 c = next(text, i);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            if (first == std::string::npos) first = start;
            last = i;
        }
    }
    return first == std::string::npos ? std::string() : text.substr(first, last - first);
}

std::string canonical(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
    // Text already in NFC is returned as its original bytes, without a conversion back.
    if (nfc->isNormalized(source, status) && U_SUCCESS(status)) return text;
    // ICU calls return at once when handed a failed status, so an error from the check must not
    // carry over.
    status = U_ZERO_ERROR;
    icu::UnicodeString normal = nfc->normalize(source, status);
    if (U_FAILURE(status)) return text;
    std::string out;
    normal.toUTF8String(out);
    return out;
}

std::string join(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += separator;
        out += pieces[i];
    }
    return out;
}

std::string sizeText(std::size_t bytes) {
    // 3145728 gives "3 MiB", 1572864 gives "1572864 bytes", and 0, a multiple too, gives "0 MiB".
    if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::size_t graphemes(const std::string& text) {
    std::size_t found = 0;
    // The largest count is never reached, so the walk ends only with the text.
    graphemeEnd(icu::UnicodeString::fromUTF8(validUtf8(text)), std::numeric_limits<std::size_t>::max(), found);
    return found;
}

std::string prefixGraphemes(const std::string& text, std::size_t count) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(validUtf8(text));
    std::size_t found = 0;
    // The end is a UTF-16 offset, so the cut is made in the converted string, not in the bytes of
    // the argument.
    int32_t end = graphemeEnd(unicode, count, found);
    std::string out;
    // tempSubString only aliases the characters of unicode, so it is used up within this
    // statement.
    unicode.tempSubString(0, end).toUTF8String(out);
    return out;
}

}  // namespace Text

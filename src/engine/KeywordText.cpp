/*
 * Turns listing text into keyword candidates in layers. titleWords blanks invisible spaces,
 * lower-cases the text and cuts it into segments of words; grams takes runs of neighbouring words
 * inside each segment; phrases adds pairs of words that may come from different segments and sorts
 * the result. The stop-word set filters grams and phrases but not titleWords. Nothing is kept
 * between calls apart from the word pattern and the stop-word set, each built once on first use.
 */
#include "engine/KeywordText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "base/Regex.h"
#include "base/Text.h"
#include "base/Unique.h"

namespace Engine {
namespace {

// Spaces that look like nothing but would glue two words together.
bool isInvisibleSpace(UChar32 c) {
    // U+3164 is classed as a letter, so the word pattern would take it as part of a word if it
    // were not turned into a space.
    return c == 0x00A0 || c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF || c == 0x3164;
}

// Characters that cut a listing text into segments; no candidate spans one.
bool isSeparator(UChar32 c) {
    switch (c) {
    case 0x007C: case 0x003A: case 0x002D: case 0x2013: case 0x2014: case 0x002C: case 0x00B7: case 0x2022:
    case 0x002F: case 0x0026: case 0x002B: case 0x0028: case 0x0029: case 0x005B: case 0x005D: case 0x0021:
    case 0x003F: case 0x002E: case 0x003B: case 0x0022: case 0x201C: case 0x201D:
        return true;
    default:
        return false;
    }
}

// The set holds canonical forms, so the word must be brought to the same form before the lookup.
bool isStopWord(const std::string& word) { return stopWords().count(Text::canonical(word)) > 0; }

std::vector<std::string> words(const icu::UnicodeString& segment) {
    static const Text::Regex wordPattern("[\\p{L}\\p{N}]+(?:'[\\p{L}\\p{N}]+)?");
    std::string text;
    segment.toUTF8String(text);
    std::vector<std::string> out;
    for (auto& match : wordPattern.all(text)) {
        std::string& word = match.front();
        // Code points: every byte that does not continue one starts one.
        auto characters = std::count_if(word.begin(), word.end(),
                                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        // A lone "é" is two bytes but one character and is dropped, while "5" stays; "½" is a
        // number but not a digit, so it goes too.
        if (characters > 1 || digits(word)) out.push_back(std::move(word));
    }
    return out;
}

}  // namespace

const std::set<std::string>& stopWords() {
    static const std::set<std::string> words = [] {
        const std::string text =
            "a an the and or for of to in on at by with your my our you me it its is are be from into any all this "
            "that\n"
            "up out as vs via de del la le les el los las et y e o u un une des du da di il lo per con por para pour "
            "avec sur en\n"
            "der die das den dem und für mit von zu im am auf ein eine van het een voor met op og for med til på av "
            "och att i\n"
            "ja tai ja ve bir için ile no not";
        std::set<std::string> set;
        for (const auto& word : Text::splitWhitespace(text)) set.insert(Text::canonical(word));
        return set;
    }();
    return words;
}

bool digits(const std::string& text) {
    if (text.empty()) return false;
    auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0) return false;
        // Digits outside ASCII count as well, and so do superscripts such as "²"; malformed UTF-8
        // has already returned false.
        auto type = u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE);
        if (type != U_NT_DECIMAL && type != U_NT_DIGIT) return false;
    }
    return true;
}

std::vector<std::vector<std::string>> titleWords(const std::string& text) {
    icu::UnicodeString spaced;
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
    for (int32_t i = 0; i < source.length();) {
        UChar32 c = source.char32At(i);
        spaced.append(isInvisibleSpace(c) ? UChar32{0x20} : c);
        i += U16_LENGTH(c);
    }
    // The root locale keeps the result independent of the user's language; Turkish rules would
    // turn "I" into a dotless "ı".
    spaced.toLower(icu::Locale::getRoot());

    std::vector<std::vector<std::string>> segments;
    icu::UnicodeString segment;
    for (int32_t i = 0; i < spaced.length();) {
        UChar32 c = spaced.char32At(i);
        i += U16_LENGTH(c);
        if (isSeparator(c)) {
            segments.push_back(words(segment));
            segment.remove();
        } else {
            segment.append(c);
        }
    }
    // No separator follows the last segment, so it is added here: n separators give n + 1
    // segments.
    segments.push_back(words(segment));
    return segments;
}

std::vector<std::string> grams(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& segment : titleWords(text)) {
        for (std::size_t n = 1; n <= 3 && n <= segment.size(); ++n) {
            for (std::size_t start = 0; start + n <= segment.size(); ++start) {
                std::vector<std::string> run(segment.begin() + start, segment.begin() + start + n);
                // Only the ends are tested: "edit for free" gives "edit", "free" and the whole
                // run, but not "edit for".
                if (isStopWord(run.front()) || isStopWord(run.back())) continue;
                // "top 10" passes, "2024 10" does not.
                if (std::all_of(run.begin(), run.end(), [](const std::string& w) { return digits(w); })) continue;
                out.push_back(Text::join(run, " "));
            }
        }
    }
    return unique(out);
}

std::vector<std::string> phrases(const std::string& text) {
    std::vector<std::string> out = grams(text);
    std::vector<std::string> kept;
    for (const auto& segment : titleWords(text))
        for (const auto& word : segment)
            if (!isStopWord(word) && !digits(word)) kept.push_back(word);
    kept = unique(kept);
    // Pairs run in both orders and across segments, so k words add k * (k - 1) phrases: 3 give 6,
    // 20 give 380. Some pairs are already present as grams, hence the second pass of unique.
    for (std::size_t a = 0; a < kept.size(); ++a)
        for (std::size_t b = 0; b < kept.size(); ++b)
            if (a != b) out.push_back(kept[a] + " " + kept[b]);
    out = unique(out);
    // Ordered by Unicode scalars of the composed text; UTF-8 bytes sort the same way.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(out.size());
    // The key is computed before the pair takes the phrase over, since std::move alone moves
    // nothing.
    for (auto& phrase : out) keyed.emplace_back(Text::canonical(phrase), std::move(phrase));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    out.clear();
    for (auto& [key, phrase] : keyed) out.push_back(std::move(phrase));
    return out;
}

}  // namespace Engine

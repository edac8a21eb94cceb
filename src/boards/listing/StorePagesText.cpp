/*
 * Independent helpers without shared state that turn store page records into cell text and simple
 * choices. A missing date, traffic share or result shows as an en dash, a missing improvement or
 * test date as nothing, and an unlisted country falls back to en-US.
 */
#include "boards/listing/StorePagesText.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include <QUrl>

#include "base/Text.h"

namespace StorePagesText {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 30> kCCLocale = {{
    {"us", "en-US"}, {"gb", "en-GB"}, {"ca", "en-CA"}, {"au", "en-AU"}, {"de", "de-DE"}, {"at", "de-DE"},
    {"ch", "de-DE"}, {"fr", "fr-FR"}, {"be", "fr-FR"}, {"es", "es-ES"}, {"mx", "es-MX"}, {"it", "it"},
    {"nl", "nl-NL"}, {"dk", "da"},    {"no", "no"},    {"se", "sv"},    {"fi", "fi"},    {"pl", "pl"},
    {"pt", "pt-PT"}, {"br", "pt-BR"}, {"ie", "en-GB"}, {"il", "he"},    {"sa", "ar-SA"}, {"ae", "ar-SA"},
    {"jp", "ja"},    {"kr", "ko"},    {"in", "en-US"}, {"tr", "tr"},    {"nz", "en-AU"}, {"sg", "en-US"},
}};

// The pattern must take exactly one double; snprintf cuts longer output to the buffer and still
// ends it with a null.
std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

}  // namespace

std::string ccLocale(const std::string& cc) {
    for (const auto& [code, locale] : kCCLocale)
        if (code == cc) return std::string(locale);
    return "en-US";
}

std::optional<std::string> latestVersion(const std::optional<std::vector<std::optional<std::string>>>& versions) {
    if (!versions) return std::nullopt;
    // Latest means last in the list, with empty entries skipped: "1.0", "1.1", none gives "1.1".
    // Version numbers are not compared.
    for (auto it = versions->rbegin(); it != versions->rend(); ++it)
        if (*it) return *it;
    return std::nullopt;
}

std::string dateCell(const std::optional<std::string>& dateTime) {
    if (!dateTime) return "–";
    // Ten characters cover the YYYY-MM-DD part of an ISO date-time.
    return Text::prefixGraphemes(*dateTime, 10);
}

std::string trafficCell(const std::optional<std::int64_t>& proportion) {
    return proportion ? std::to_string(*proportion) + "%" : "–";
}

std::string experimentTitle(const ASCExperiment& experiment) {
    // The name wins when both are present; the error text stands in only for a missing name.
    if (experiment.name) return *experiment.name;
    if (experiment.error) return *experiment.error;
    return "–";
}

std::string appleResultCell(const std::optional<AppleResult>& result) {
    if (!result) return "–";
    // The improvement is a ratio to the baseline, so 1.12 reads "+12%" and 0.95 reads "-5%"; the
    // confidence is a plain fraction, so 0.95 reads "95%".
    std::string improvement = result->improvement ? format("%+.0f%%", (*result->improvement - 1) * 100) : "";
    std::string confidence = result->confidence ? format("%.0f%%", *result->confidence * 100) : "–";
    return result->result.value_or("–") + " · " + improvement + " · conf " + confidence;
}

std::string datesCell(const LabTest& test) { return test.start.value_or("") + " → " + test.end.value_or(""); }

bool running(const std::optional<std::string>& status) { return status && *status == "running"; }

bool openable(const std::optional<std::string>& url) {
    if (!url) return false;
    // Strict mode rejects malformed text that Qt's tolerant mode would try to repair. The host and
    // scheme checks then leave only absolute web addresses: a relative path or a mailto: link is
    // refused.
    QUrl parsed(QString::fromStdString(*url), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() && (scheme == "http" || scheme == "https");
}

}  // namespace StorePagesText

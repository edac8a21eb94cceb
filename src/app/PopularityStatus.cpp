/*
 * Derives a popularity status from the refresh log and the caller's session flags, then words it
 * for the window. read() takes the date from the log's first line and adds up the counts on the
 * lines after it, and the level follows from that date, the sign-in state and a running fetch. The
 * text methods only read the finished status. The keep-alive part separately translates a service
 * manager's answer into a label and a detail.
 */
#include "app/PopularityStatus.h"

#include <limits>
#include <string>

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringDecoder>

#include "ads/KeepAliveAgent.h"
#include "base/Folders.h"
#include "base/Regex.h"

namespace {

constexpr std::chrono::seconds kFresh{129600};  // 36 hours

// The log's text, or none when it cannot be read as UTF-8.
std::optional<QString> readText(const std::filesystem::path& log) {
    QFile file(QString::fromStdString(log.string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    // Text with invalid bytes is refused as a whole, so a damaged log gives neither a date nor a
    // count.
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// A total past 64 bits stays at the largest count rather than wrapping to a
// negative one.
std::int64_t addCapped(std::int64_t sum, std::int64_t n) {
    std::int64_t out = 0;
    // The builtin reports overflow instead of leaving it undefined as plain signed addition would.
    // The counts added here have no minus sign, so the upper limit is the only one that can be
    // passed.
    if (__builtin_add_overflow(sum, n, &out)) return std::numeric_limits<std::int64_t>::max();
    return out;
}

QDateTime local(std::chrono::system_clock::time_point at) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// Whether the locale writes hours with a day-period marker (AM/PM).
bool usesDayPeriod(const QLocale& locale) {
    // Qt time formats mark the day period with AP, ap or similar, so a letter a in the short
    // format tells a 12-hour locale.
    return locale.timeFormat(QLocale::ShortFormat).contains(u'a', Qt::CaseInsensitive);
}

}  // namespace

PopularityStatus PopularityStatus::read(std::optional<bool> connected, bool syncing,
                                        std::chrono::system_clock::time_point now) {
    return read(Folders::dataFolder() / "popularity-refresh.log", connected, syncing, now);
}

PopularityStatus PopularityStatus::read(const std::filesystem::path& log, std::optional<bool> connected, bool syncing,
                                        std::chrono::system_clock::time_point now) {
    PopularityStatus status;
    status.signedIn = connected;
    if (std::optional<QString> text = readText(log)) {
        // Made on the first log read: compiling it costs more than the rest of a start's status.
        static const Text::Regex kPair(R"(^\S+ [a-z]{2}: \d+$)");
        // Empty lines are dropped first, so the date is the first line with content and blank
        // lines between entries don't matter.
        QStringList lines = text->split(u'\n', Qt::SkipEmptyParts);
        std::optional<std::int64_t> sum;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            std::string line = lines[i].toStdString();
            // Only lines such as "abc us: 40" count; other output in the log is passed over.
            if (!kPair.matches(line)) continue;
            bool ok = false;
            // Searches for the last colon because the first word may contain colons itself. A
            // number too large for 64 bits leaves ok false and the line adds nothing.
            std::int64_t n = lines[i].mid(lines[i].lastIndexOf(u':') + 1).trimmed().toLongLong(&ok);
            if (ok) sum = addCapped(sum.value_or(0), n);
        }
        // A log without a single usable count sets no date either, so a run that recorded no
        // figures does not pass as a sync. Lines with 40 and 2 give 42, and a lone 0 still counts
        // as a result.
        if (sum) {
            status.keywords = sum;
            QDateTime at = QDateTime::fromString(lines.front().trimmed(), Qt::ISODate);
            if (at.isValid())
                status.synced = std::chrono::system_clock::time_point(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
        }
    }
    // An unknown sign-in state counts as off, like a signed-out one. A running fetch makes even a
    // recent date stale, and so does an age of exactly 36 hours. The date and count read above are
    // kept at each level.
    if (connected != true) status.level = Level::off;
    else if (syncing || !status.synced) status.level = Level::stale;
    else status.level = now - *status.synced < kFresh ? Level::good : Level::stale;
    return status;
}

QString PopularityStatus::title() const {
    switch (level) {
        case Level::good: return "Popularity synced";
        // The first wording is for a signed-in user without any dated result, the second for the
        // other stale cases.
        case Level::stale: return signedIn == true && !synced ? "Popularity not synced yet" : "Popularity is getting old";
        case Level::off: return "Popularity needs Apple Ads";
    }
    return {};
}

QString PopularityStatus::accessibility(const QLocale& locale) const {
    switch (level) {
        case Level::good: return "Popularity synced " + shortDate(locale).value_or(QString());
        case Level::stale: return "Popularity not fresh";
        case Level::off: return "Popularity: not signed in to Apple Ads";
    }
    return {};
}

std::optional<QString> PopularityStatus::shortDate(const QLocale& locale) const {
    if (!synced) return std::nullopt;
    return locale.toString(local(*synced), "MMM d");
}

std::optional<QString> PopularityStatus::longDate(const QLocale& locale) const {
    if (!synced) return std::nullopt;
    // In a Qt format, h counts to 12 only when AP is present, so five past three in the afternoon
    // reads 3:05 PM or 15:05.
    return locale.toString(local(*synced), usesDayPeriod(locale) ? "MMM d, h:mm AP" : "MMM d, HH:mm");
}

QString KeepAliveStatus::label() const {
    switch (kind) {
        case Kind::enabled: return "on";
        case Kind::needsApproval: return "needs your OK in the service manager";
        case Kind::notRegistered: return "off until you sign in to Apple Ads";
        case Kind::unavailable: return "off: the desktop's service manager doesn't answer, so the hourly timer can't run";
        case Kind::unknown: return "unknown";
    }
    return {};
}

std::string KeepAliveStatus::detail() const {
    if (kind != Kind::unavailable) return {};
    return reason.empty() ? "no systemd user service manager answers"
                          : "no systemd user service manager answers: " + reason;
}

KeepAliveStatus KeepAliveStatus::from(KeepAlive::AgentStatus status) {
    switch (status) {
        case KeepAlive::AgentStatus::enabled: return {Kind::enabled};
        case KeepAlive::AgentStatus::requiresApproval: return {Kind::needsApproval};
        case KeepAlive::AgentStatus::notRegistered: return {Kind::notRegistered};
        // An agent that is not found is shown as an unavailable service manager, the one kind that
        // carries a reason.
        case KeepAlive::AgentStatus::notFound: return {Kind::unavailable};
        case KeepAlive::AgentStatus::other: return {Kind::unknown};
    }
    return {Kind::unknown};
}

KeepAliveStatus KeepAliveStatus::current(KeepAlive::ServiceManager& manager) {
    KeepAliveStatus status = from(manager.status());
    // from() leaves the reason empty because it sees only the status value; the manager is asked
    // for its problem after the status call, and just for this kind.
    if (status.kind == Kind::unavailable) status.reason = manager.problem();
    return status;
}

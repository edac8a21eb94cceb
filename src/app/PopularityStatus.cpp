#include "app/PopularityStatus.h"

#include <string>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringDecoder>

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
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

PopularityStatus PopularityStatus::read(std::optional<bool> connected, bool syncing,
                                        std::chrono::system_clock::time_point now) {
    return read(Folders::dataFolder() / "popularity-refresh.log", connected, syncing, now);
}

PopularityStatus PopularityStatus::read(const std::filesystem::path& log, std::optional<bool> connected, bool syncing,
                                        std::chrono::system_clock::time_point now) {
    static const Text::Regex kPair(R"(^\S+ [a-z]{2}: \d+$)");
    PopularityStatus status;
    status.signedIn = connected;
    if (std::optional<QString> text = readText(log)) {
        QStringList lines = text->split(u'\n', Qt::SkipEmptyParts);
        std::vector<std::int64_t> numbers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            std::string line = lines[i].toStdString();
            if (!kPair.matches(line)) continue;
            bool ok = false;
            std::int64_t n = lines[i].mid(lines[i].lastIndexOf(u':') + 1).trimmed().toLongLong(&ok);
            if (ok) numbers.push_back(n);
        }
        if (!numbers.empty()) {
            std::int64_t sum = 0;
            for (std::int64_t n : numbers) sum += n;
            status.keywords = sum;
            QDateTime at = QDateTime::fromString(lines.front().trimmed(), Qt::ISODate);
            if (at.isValid())
                status.synced = std::chrono::system_clock::time_point(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
        }
    }
    if (connected != true) status.level = Level::off;
    else if (syncing || !status.synced) status.level = Level::stale;
    else status.level = now - *status.synced < kFresh ? Level::good : Level::stale;
    return status;
}

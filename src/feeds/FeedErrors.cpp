/*
 * Keeps a short in-memory log of failed requests, each as one line of time, source, command word
 * and cleaned message. note() builds the line first, with command() reducing the request to a
 * plain word and scrub() masking the arguments and cutting the length, and takes the lock only to
 * append it and drop the oldest. lines() copies the ring under the same lock. The helpers count
 * graphemes, so a cut does not split what the user sees as one character.
 */
#include "feeds/FeedErrors.h"

#include <algorithm>
#include <ctime>

#include <QString>

#include "base/Text.h"

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Characters as the user sees them (grapheme clusters).
qsizetype characters(const QString& text) { return static_cast<qsizetype>(Text::graphemes(text.toStdString())); }

QString leading(const QString& text, qsizetype count) {
    return QString::fromStdString(Text::prefixGraphemes(text.toStdString(), static_cast<std::size_t>(count)));
}

bool tokenChar(QChar c) {
    char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '+' ||
           u == '/' || u == '=' || u == '.' || u == '-';
}

// Each run of at least `least` characters that `accepts` takes becomes `with`.
template <class Accepts>
QString replaceRuns(const QString& text, Accepts accepts, qsizetype least, QStringView with) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && accepts(text[end])) ++end;
        // A run of 31 token characters is copied unchanged when `least` is 32; one of 32 is
        // replaced whole, however much longer it gets.
        if (end - i >= least) {
            out += with;
        } else {
            out += QStringView(text).mid(i, end - i);
        }
        // The character that ended the run is refused by `accepts`, so it is copied and skipped.
        if (end < text.size()) out += text[end];
        i = end + 1;
    }
    return out;
}

}  // namespace

FeedErrors& FeedErrors::shared() {
    static FeedErrors ring;
    return ring;
}

std::string FeedErrors::timeOfDay(std::chrono::system_clock::time_point at) {
    // Rounded down first, because to_time_t may round or truncate a fraction.
    std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(at));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &utc);
    return text;
}

std::string FeedErrors::command(const Engine::Command& args) {
    if (args.empty()) return "feed";
    const std::string& word = args.front();
    // Guards the log against free text in the first argument: "add-app" passes, while "Add" and
    // "2x" become "feed".
    if (word.empty() || word.size() > 32 || word[0] < 'a' || word[0] > 'z') return "feed";
    bool plain = std::all_of(word.begin(), word.end(),
                             [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
    return plain ? word : "feed";
}

std::string FeedErrors::redact(const std::string& text) {
    return replaceRuns(QString::fromStdString(text), tokenChar, 32, u"[redacted]").toStdString();
}

std::string FeedErrors::scrub(const std::string& message, const Engine::Command& args) {
    QString text = QString::fromStdString(message);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));

    // Longest first, so an argument that holds a shorter one is masked whole.
    // A literal, case-insensitive search: outside text never becomes a pattern.
    struct Mask {
        QString text;
        qsizetype length;
    };
    std::vector<Mask> masks;
    // Starts at 1: the command word is not an argument to hide.
    for (std::size_t i = 1; i < args.size(); ++i) {
        QString arg = QString::fromStdString(args[i]);
        masks.push_back({arg, characters(arg)});
    }
    std::stable_sort(masks.begin(), masks.end(), [](const Mask& a, const Mask& b) { return a.length > b.length; });
    // An empty argument has nothing to search for, and a one-character one would blank out letters
    // all over the message.
    for (const auto& mask : masks)
        if (mask.length >= 2) text.replace(mask.text, kEllipsis, Qt::CaseInsensitive);

    // Must follow the masking: replacing a long token first would leave an argument inside it
    // unmatched.
    text = replaceRuns(text, tokenChar, 32, u"[redacted]");
    text = replaceRuns(text, [](QChar c) { return c.isSpace(); }, 2, u" ");
    // 239 characters plus the ellipsis make exactly 240.
    if (characters(text) > 240) text = leading(text, 239) + kEllipsis;
    return text.toStdString();
}

void FeedErrors::note(const std::string& script, const Engine::Command& args, bool inProcess,
                      const std::string& message, std::chrono::system_clock::time_point at) {
    // Built before the lock is taken, so other threads do not wait for the text work.
    std::string line = timeOfDay(at) + " " + (inProcess ? std::string("engine") : script) + " " + command(args) +
                       ": " + scrub(message, args);
    std::lock_guard guard(lock_);
    ring_.push_back(std::move(line));
    while (ring_.size() > kCapacity) ring_.pop_front();
}

std::vector<std::string> FeedErrors::lines() const {
    std::lock_guard guard(lock_);
    return {ring_.begin(), ring_.end()};
}

/*
 * Gives out the texts set by the build and composes two longer ones from them: the feedback link
 * and the diagnostics report. About::current() supplies the version line of the feedback link by
 * default, while the report uses the About its caller put into it. Nothing is stored between
 * calls, and missing values are written as words such as "unknown" so that a reader can tell them
 * from zero.
 */
#include "app/ShellLinks.h"

#include <QByteArray>
#include <QSysInfo>
#include <QUrl>

#include "feeds/FeedErrors.h"

#ifndef OSTRALYN_VERSION
#define OSTRALYN_VERSION ""
#endif
#ifndef OSTRALYN_BUILD
#define OSTRALYN_BUILD ""
#endif
// The links and the support address are set by the build (src/app/CMakeLists.txt).

namespace ShellLinks {
namespace {

std::string orDev(const std::string& text) { return text.empty() ? "dev" : text; }

// Escapes everything but letters, digits and "-._~". A line feed becomes %0A, and an "&" in the
// system's name becomes %26 instead of ending the body field.
std::string percentEncoded(const std::string& text) {
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

// "signed in", "signed out", or "unknown" before the session was checked.
std::string signedIn(std::optional<bool> connected) {
    if (!connected) return "unknown";
    return *connected ? "signed in" : "signed out";
}

// An empty list still writes a line, so a reader sees that there were no errors.
void appendList(std::string& out, const std::vector<std::string>& lines, bool mask) {
    if (lines.empty()) out += "\n  none";
    for (const std::string& line : lines) out += "\n  " + (mask ? FeedErrors::redact(line) : line);
}

}  // namespace

std::string help() { return OSTRALYN_HELP_URL; }
std::string releaseNotes() { return OSTRALYN_RELEASE_NOTES_URL; }
std::string privacy() { return OSTRALYN_PRIVACY_URL; }
std::string terms() { return OSTRALYN_TERMS_URL; }
std::string supportAddress() { return OSTRALYN_SUPPORT_ADDRESS; }

About About::of(const std::string& version, const std::string& build, const std::string& os) {
    return {orDev(version), orDev(build), os};
}

About About::current() { return of(OSTRALYN_VERSION, OSTRALYN_BUILD, QSysInfo::prettyProductName().toStdString()); }

std::optional<std::string> feedbackURL(std::optional<int> appCount, const About& about) {
    std::string apps = appCount ? std::to_string(*appCount) + " apps" : "apps unknown";
    // Begins with blank lines, leaving room above the rule for the user's own message.
    std::string body = "\n\n---\nOstralyn " + about.version + " (" + about.build + ") \u00b7 " + about.os +
                       " \u00b7 " + apps;
    // The parts are already escaped, so strict parsing rejects a malformed link instead of
    // repairing it.
    QUrl url(QString::fromStdString("mailto:" + supportAddress() + "?subject=" + percentEncoded("Ostralyn feedback") +
                                    "&body=" + percentEncoded(body)),
             QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "mailto") return std::nullopt;
    // Keeps the escapes in the text; a decoded form would put raw line feeds into the link.
    return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string diagnostics(const Report& report) {
    const About& about = report.about;
    std::string out = "Ostralyn " + about.version + " (build " + about.build + ")";
    out += "\n" + about.os + " \u00b7 " + report.locale + " \u00b7 " + report.timeZone;
    out += "\napps: " + (report.appCount ? std::to_string(*report.appCount) : std::string("unknown"));
    out += "\nApple Ads: " + signedIn(report.connected) + " \u00b7 popularity synced: " +
           report.synced.value_or("never") + " \u00b7 keywords: " +
           (report.keywords ? std::to_string(*report.keywords) : std::string("unknown"));
    out += "\nKeep-alive: " + report.keepAlive;
    out += std::string("\nLocation: ") + (report.unstable ? "not in a permanent place" : "ok");
    out += "\nRecent errors (" + std::to_string(report.shellErrors.size()) + "):";
    // Masking works on each line as it is written out; the report's own list stays unchanged.
    appendList(out, report.shellErrors, true);
    out += "\nEngine errors (" + std::to_string(report.feedErrors.size()) + ", last " +
           std::to_string(FeedErrors::kCapacity) + ", arguments masked):";
    // The ring scrubbed its lines when it took them.
    appendList(out, report.feedErrors, false);
    return out;
}

}  // namespace ShellLinks

#include "ui/kit/UserMessage.h"

#include <curl/curl.h>

#include <QRegularExpression>
#include <QString>

#include "base/Regex.h"
#include "engine/Engine.h"
#include "base/Folders.h"

namespace {

const char* const kGeneric = "Something went wrong. Try again.";
const char* const kInternal =
    "Something went wrong inside Ostralyn. Try again. If it keeps happening, send Help > Copy Diagnostics.";
const char* const kOffline = "You're offline or Apple can't be reached. Check your connection and try again.";

bool containsAny(const std::string& text, std::initializer_list<const char*> needles) {
    for (const char* needle : needles)
        if (text.find(needle) != std::string::npos) return true;
    return false;
}

// The key is missing or refused: the window says how to connect one.
const char* const kNotConnected = "App Store Connect isn't connected. To connect your API key, run in a terminal: ";
const char* const kConnectAnother = " To connect another key, run in a terminal: ";

const std::string kDamaged = "Ostralyn can't read its keyword database at ";
const char* const kUnreadable = "Ostralyn got an answer it couldn't read. Try again in a few minutes.";

// What only the program's own words would show: error kinds, library
// exceptions, status lines, identifiers and program names.
bool looksRaw(const std::string& text) {
    static const Text::Regex raw(
        "(?i)(error:|exception|\\[json|http error|\\bstatus [0-9]+|\\b[a-z0-9]+_[a-z0-9_]+\\b|\\.py\\b|"
        "\\bsystemd|systemctl|traceback)");
    return raw.contains(text);
}

// Unicode-aware trimming of white space and line breaks.
std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }
std::string lowered(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

}  // namespace

namespace UserMessage {

std::string documented(const std::string& text) {
    const std::string trim = trimmed(text);
    if (trim.empty()) return kGeneric;
    const std::string lower = lowered(trim);
    if (containsAny(lower, {"database is locked", "database is busy"}))
        return "The keyword database is busy. Try again in a moment.";
    if (containsAny(lower, {"readonly database", "read-only database"}))
        return lower.find("database file is read-only") != std::string::npos
                   ? "The database file is read-only, so this change can't be saved."
                   : "The data folder is read-only, so this change can't be saved.";
    if (containsAny(lower, {"http error 429", "too many requests", "http error 403"}))
        return "Apple is limiting requests right now. Try again in a few minutes.";
    static const Text::Regex serverError("http error 5[0-9][0-9]");
    if (serverError.contains(lower)) return "Apple's servers didn't answer. Try again in a few minutes.";
    if (containsAny(lower, {"unknown storefront", "no storefront id"}))
        return "Ostralyn doesn't support that country's App Store yet.";
    if (containsAny(lower, {"offline", "not connected to the internet", "network connection was lost",
                            "could not connect to the server", "timed out", "urlerror", "nodename nor servname"}))
        return kOffline;
    if (trim.rfind("NOT CONNECTED:", 0) == 0 && lower.find("app store connect") != std::string::npos)
        return kNotConnected + std::string(kConnectKeyCommand);
    if (trim.rfind("App Store Connect refused the key", 0) == 0) return tidy(trim) + kConnectAnother + kConnectKeyCommand;
    for (const char* kind : {"IndexError", "TypeError", "KeyError", "AttributeError", "ZeroDivisionError", "Traceback",
                             "NameError"})
        if (trim.rfind(kind, 0) == 0) return kInternal;
    static const Text::Regex errorKind("^[A-Za-z]*(Error|Exit|Exception): *");
    auto match = errorKind.search(trim);
    if (!match) return tidy(trim);
    QString rest = QString::fromStdString(tidy(trim.substr(match->front().size())));
    if (rest.isEmpty()) return kInternal;
    // Upper-case the first character, which may be more than one code unit.
    int firstLength = rest.at(0).isHighSurrogate() && rest.size() > 1 ? 2 : 1;
    return (rest.left(firstLength).toUpper() + rest.mid(firstLength)).toStdString();
}

std::string plain(const std::string& text) {
    const std::string trim = trimmed(text);
    const std::string lower = lowered(trim);
    // Its own sentence names a path, which may hold anything: it passes as it is.
    if (trim.rfind(kDamaged, 0) == 0) return trim;
    if (containsAny(lower, {"file is not a database", "database disk image is malformed"}))
        return kDamaged + Folders::database().string() +
               ": the file is damaged or isn't a database. The file was left untouched.";
    static const Text::Regex connectStatus("app store connect ([0-9]{3})");
    if (auto status = connectStatus.search(lower)) {
        const std::string& code = (*status)[1];
        if (code == "429") return "App Store Connect is limiting requests right now. Try again in a few minutes.";
        if (code == "403") return "App Store Connect didn't allow this. Check that your API key has App Manager access.";
        if (code[0] == '5') return "App Store Connect didn't answer. Try again in a few minutes.";
    }
    static const Text::Regex serverWords("(answered|status) 5[0-9][0-9]");
    if (serverWords.contains(lower)) return "Apple's servers didn't answer. Try again in a few minutes.";
    // Refusals other than the rate limits, which the documented rules word.
    static const Text::Regex refused("(http error|answered|status) 4(?!03|29)[0-9][0-9]|bad request");
    if (refused.contains(lower)) return "The App Store turned this request down. Try again later.";
    if (containsAny(lower, {"[json.", "parse error", "syntax error while parsing", "unexpected end of input",
                            "isn't in the correct format", "isn\u2019t in the correct format"}))
        return kUnreadable;
    if (lower.find("no feed producer is set up") != std::string::npos)
        return "This board's figures come from a feed producer, and none is set up.";
    if (containsAny(lower, {"service manager", "org.freedesktop.systemd1"}))
        return "The desktop's service manager doesn't answer, so the hourly timer can't be set up.";
    // Whole even when the line it came in was cut short.
    if (trim.rfind("App Store Connect refused the key", 0) == 0)
        return std::string("App Store Connect refused the key (401). Check that it is active and has App Manager "
                           "access.") + kConnectAnother + kConnectKeyCommand;
    const std::string sentence = documented(trim);
    // Words no rule knows stay behind Details rather than on screen.
    return looksRaw(sentence) ? kGeneric : sentence;
}

std::string tidy(const std::string& text) {
    QString out = QString::fromStdString(trimmed(text));
    // An error kind at the start or after an app's or a service's "name: ".
    static const QRegularExpression kind("(^|: )[A-Za-z]*(Error|Exit|Exception): *");
    out.replace(kind, "\\1");
    // A title that ends a sentence, joined to its detail by ": ".
    static const QRegularExpression doubled("([.!?\u2026]): ");
    out.replace(doubled, "\\1 ");
    return out.trimmed().toStdString();
}

std::string detail(const std::string& text) {
    const std::string tidied = tidy(text);
    const std::string sentence = plain(text);
    if (tidied.empty() || lowered(sentence).find(lowered(tidied)) != std::string::npos) return {};
    return tidied;
}

namespace {

// A failure judged by `judge`: a connection libcurl could not make is the
// offline sentence at once; any other failure goes by its text.
std::string judged(std::exception_ptr error, std::string (*judge)(const std::string&)) {
    try {
        if (error) std::rethrow_exception(error);
        return judge(std::string());
    } catch (const UserMessage::NetworkFailure& failure) {
        switch (failure.curlCode) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return kOffline;
        default:
            return judge(std::string(failure.what()));
        }
    } catch (const Engine::Failure& failure) {
        return judge(failure.message());
    } catch (const std::exception& failure) {
        return judge(std::string(failure.what()));
    } catch (...) {
        return judge(std::string());
    }
}

}  // namespace

std::string connectPlain(const std::string& text) {
    // libcurl's words for a transfer that ran past its time-out; a connection
    // or a name look-up that timed out stays offline.
    if (lowered(text).find("operation timed out") != std::string::npos)
        return "App Store Connect didn't answer in time. Try again in a few minutes.";
    return plain(text);
}

std::string plain(std::exception_ptr error) { return judged(error, [](const std::string& text) { return plain(text); }); }

std::string documented(std::exception_ptr error) {
    return judged(error, [](const std::string& text) { return documented(text); });
}

std::string detail(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
        return {};
    } catch (const Detailed& failure) {
        return failure.detail;
    } catch (const Engine::Failure& failure) {
        return detail(failure.message());
    } catch (const std::exception& failure) {
        return detail(std::string(failure.what()));
    } catch (...) {
        return {};
    }
}

}  // namespace UserMessage

/*
 * Turns raw failure texts and exceptions into a sentence for the user, plus an optional technical
 * detail. The exception overloads reduce a failure to its text or a libcurl code and pass the text
 * to the string overloads, where the matching happens. There the first match wins, so the order of
 * the tests is part of the behaviour. detail() calls plain() itself, to leave out what the
 * sentence already says.
 */
#include "ui/kit/UserMessage.h"

#include <curl/curl.h>

#include <QRegularExpression>
#include <QString>

#include "base/Regex.h"
#include "engine/Engine.h"

namespace {

const char* const kGeneric = "Something went wrong. Try again.";
const char* const kInternal =
    "Something went wrong inside Ostralyn. Try again. If it keeps happening, send Help > Copy Diagnostics.";
const char* const kOffline = "You're offline or Apple can't be reached. Check your connection and try again.";

bool containsAny(const std::string& text, std::initializer_list<const char*> needles) {
    // The comparison is case-sensitive and plain() passes lowered text, so needles must be written
    // in lower case.
    for (const char* needle : needles)
        if (text.find(needle) != std::string::npos) return true;
    return false;
}

// Unicode-aware trimming of white space and line breaks.
std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }
std::string lowered(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// The raw text without the program-language error kinds ("URLError: ", also
// after a ": ") and with ".: " written as ". ".
std::string tidy(const std::string& text) {
    QString out = QString::fromStdString(trimmed(text));
    // "URLError: timed out" becomes "timed out", and "Failed: KeyError: x" becomes "Failed: x",
    // because the captured ": " is put back.
    static const QRegularExpression kind("(^|: )[A-Za-z]*(Error|Exit|Exception): *");
    out.replace(kind, "\\1");
    static const QRegularExpression doubled("([.!?\u2026]): ");
    out.replace(doubled, "\\1 ");
    return out.trimmed().toStdString();
}

}  // namespace

namespace UserMessage {

std::string plain(const std::string& text) {
    const std::string trim = trimmed(text);
    if (trim.empty()) return kGeneric;
    const std::string lower = lowered(trim);
    // The specific causes come before the error-kind handling below, so "URLError: timed out" ends
    // as the offline sentence and not as "Timed out".
    if (containsAny(lower, {"database is locked", "database is busy"}))
        return "The keyword database is busy. Try again in a moment.";
    if (containsAny(lower, {"http error 429", "too many requests", "http error 403"}))
        return "Apple is limiting requests right now. Try again in a few minutes.";
    static const Text::Regex serverError("http error 5[0-9][0-9]");
    if (serverError.contains(lower)) return "Apple's servers didn't answer. Try again in a few minutes.";
    if (containsAny(lower, {"unknown storefront", "no storefront id"}))
        return "Ostralyn doesn't support that country's App Store yet.";
    if (containsAny(lower, {"offline", "not connected to the internet", "network connection was lost",
                            "could not connect to the server", "timed out", "urlerror", "nodename nor servname"}))
        return kOffline;
    // These kinds count only at the very start and in this exact case, so a message that mentions
    // one later isn't affected. The test has to precede the prefix removal, or "KeyError: 'x'"
    // would be shown as "'x'".
    for (const char* kind : {"IndexError", "TypeError", "KeyError", "AttributeError", "ZeroDivisionError", "Traceback",
                             "NameError"})
        if (trim.rfind(kind, 0) == 0) return kInternal;
    static const Text::Regex errorKind("^[A-Za-z]*(Error|Exit|Exception): *");
    // With no kind in front, the trimmed text is shown as it is. "ValueError: bad term" loses its
    // prefix and becomes "Bad term", while a bare "ValueError:" leaves nothing to show and gives
    // the internal sentence.
    auto match = errorKind.search(trim);
    if (!match) return trim;
    QString rest = QString::fromStdString(trim.substr(match->front().size()));
    if (rest.isEmpty()) return kInternal;
    // Upper-case the first character, which may be more than one code unit.
    int firstLength = rest.at(0).isHighSurrogate() && rest.size() > 1 ? 2 : 1;
    return (rest.left(firstLength).toUpper() + rest.mid(firstLength)).toStdString();
}

std::string connectPlain(const std::string& text) {
    // libcurl's words for a transfer that ran past its time-out; a connection
    // or a name look-up that timed out stays offline.
    if (lowered(text).find("operation timed out") != std::string::npos)
        return "App Store Connect didn't answer in time. Try again in a few minutes.";
    // The check above has to run first, since plain() would read "timed out" as being offline.
    return plain(text);
}

std::string detail(const std::string& text) {
    const std::string tidied = tidy(text);
    const std::string sentence = plain(text);
    // A detail that only repeats the sentence is dropped: "ValueError: bad term" gives none, as
    // "Bad term" already holds it. "HTTP Error 503: Service Unavailable" is kept, because its
    // sentence speaks only of Apple's servers.
    if (tidied.empty() || lowered(sentence).find(lowered(tidied)) != std::string::npos) return {};
    return tidied;
}

// A connection libcurl could not make is the offline sentence at once; any
// other failure goes by its text.
std::string plain(std::exception_ptr error) {
    // Rethrowing is how the type inside an exception_ptr is found. Handlers are tried from the
    // top, so the specific kinds must stay above std::exception. A null pointer gives the generic
    // sentence.
    try {
        if (error) std::rethrow_exception(error);
        return plain(std::string());
    } catch (const NetworkFailure& failure) {
        switch (failure.curlCode) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        // Judged by code, a time-out is offline here whatever its text says; connectPlain() makes
        // its distinction on text alone.
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return kOffline;
        default:
            return plain(std::string(failure.what()));
        }
    } catch (const Engine::Failure& failure) {
        return plain(failure.message());
    } catch (const std::exception& failure) {
        return plain(std::string(failure.what()));
    } catch (...) {
        return plain(std::string());
    }
}

std::string detail(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
        // No error means no detail, where plain() would still give a sentence.
        return {};
    } catch (const Detailed& failure) {
        // A detail the failure carries itself is returned untouched, without the tidying or the
        // comparison with the sentence.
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

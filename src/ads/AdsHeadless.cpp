#include "ads/AdsHeadless.h"

#include <cstdlib>
#include <iostream>
#include <thread>

#include <QApplication>

#include "ads/AdsAddress.h"
#include "ads/AdsShared.h"
#include "ads/CookieVault.h"
#include "ads/KeepAliveAgent.h"
#include "ads/PopRequestAnswer.h"
#include "ads/PopularityRecords.h"
#include "base/Files.h"
#include "base/Folders.h"
#include "base/JsonReader.h"
#include "base/LogFile.h"
#include "base/Text.h"
#include "engine/InputFile.h"

namespace AdsHeadless {
namespace {

// An address as files and logs keep it: sign-in addresses carry tokens in their query.
std::string shown(const std::string& where) {
    auto address = AdsAddress::parse(where);
    return address && !address->host.empty() ? address->forLog() : where;
}

std::string isoNow() { return LogFile::timeStamp(Clock::current().now()); }

// Atomically, readable by the user only; a failure is ignored, as the modes report only through files.
void writePrivate(const std::filesystem::path& path, const std::string& bytes) {
    try {
        Files::writeAtomically(path, bytes, 0600);
    } catch (const Files::WriteFailure&) {
        // Nobody reads these modes' output but the files themselves.
    }
}

struct Request {
    std::vector<std::string> terms;
    std::string cc;
    int tries = 10;  // session checks before giving up; the tool server asks for fewer
};

std::optional<Request> readRequest(const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = Engine::readInputFile(path.string(), 64);
    } catch (const std::exception&) {
        return std::nullopt;  // answered as "bad request file"
    }
    Engine::Value file = JsonReader::parse(Text::validUtf8(bytes));
    if (file.is_discarded() || !file.is_object()) return std::nullopt;
    auto terms = file.find("terms");
    auto cc = file.find("cc");
    if (terms == file.end() || !terms->is_array() || cc == file.end() || !cc->is_string()) return std::nullopt;
    Request request{{}, cc->get<std::string>()};
    for (const auto& term : *terms) {
        if (!term.is_string()) return std::nullopt;
        request.terms.push_back(term.get<std::string>());
    }
    // The tool server asks for fewer checks; a value it would not send is ignored like any other key.
    if (auto tries = file.find("tries"); tries != file.end() && tries->is_number_integer() && *tries >= 1 && *tries <= 10)
        request.tries = tries->get<int>();
    return request;
}

AdsConsole::Session stateOf(const AdsConsole& console) {
    return console.state().session.value_or(AdsConsole::Session::unreachable);
}

// Replaces "popularity-refresh.log" in `dataFolder` for a run that ends now:
// its time, then one line per app and country. Without the folder there is
// no log; a failed write is ignored.
void writeRefreshLog(const std::filesystem::path& dataFolder, const std::vector<std::string>& lines) {
    std::string text = isoNow() + "\n" + Text::join(lines, "\n") + "\n";
    std::error_code missing;
    if (std::filesystem::is_directory(dataFolder, missing)) writePrivate(dataFolder / "popularity-refresh.log", text);
}

}  // namespace

Surroundings process() {
    Surroundings around;
    try {
        around.console = &AdsShared::console();
    } catch (const AdsShared::Unavailable& refusal) {
        around.unavailable = refusal.what();
    }
    around.engine = AdsShared::engine;
    around.log = [](const std::string& line) { CookieVault::log(line); };
    around.alertOncePerOutage = [](bool signedIn) { KeepAlive::alertOncePerOutage(signedIn); };
    around.dataFolder = Folders::dataFolder();
    return around;
}

void popRequest(const Surroundings& around, const std::string& requestPath) {
    std::filesystem::path path = std::filesystem::absolute(requestPath);
    std::filesystem::path out = path.parent_path() / "pop-request.out.json";
    // An answer left by an earlier run must never pass for this one's.
    std::error_code ignored;
    std::filesystem::remove(out, ignored);

    Engine::Value answer = {{"ok", false}};
    auto request = readRequest(path);
    if (!request) {
        answer["error"] = "bad request file";
    } else if (!around.console) {
        answer["error"] = around.unavailable;
    } else if (AdsConsole& console = *around.console; !console.check(request->tries)) {
        answer["error"] = stateOf(console) == AdsConsole::Session::signedOut ? PopRequestAnswer::kNotSignedIn
                                                                             : PopRequestAnswer::kUnreachable;
    } else {
        try {
            answer = {{"ok", true}, {"stored", console.fetchAndStore(request->cc, request->terms)}};
        } catch (const std::exception& error) {
            answer["error"] = Text::validUtf8(error.what());
        }
    }
    writePrivate(out, answer.dump());
}

bool popRequestReadable(const std::string& requestPath) {
    return readRequest(std::filesystem::absolute(requestPath)).has_value();
}

void keepAlive(const Surroundings& around) {
    std::filesystem::path out = around.dataFolder / "ads-session.json";
    std::error_code ignored;
    std::filesystem::remove(out, ignored);

    bool ok = false;
    AdsConsole::Session state = AdsConsole::Session::unreachable;
    std::string page = "no page";
    if (AdsConsole* console = around.console) {
        ok = console->check(10);
        state = stateOf(*console);
        page = shown(console->where());
    }
    std::string why = around.console ? "page: " + page : around.unavailable;
    around.log(std::string("keep-alive: ") + AdsConsole::rawValue(state) + (ok ? "" : " (" + why + ")"));
    Files::makePrivateFolders(around.dataFolder);
    Engine::Value status = {{"ok", ok}, {"state", AdsConsole::rawValue(state)}, {"at", isoNow()}, {"page", page}};
    if (!around.console) status["error"] = around.unavailable;
    writePrivate(out, status.dump());
    // An unreachable console neither prompts a sign-in nor ends an outage.
    if (state != AdsConsole::Session::unreachable) around.alertOncePerOutage(ok);
}

void refreshAll(const Surroundings& around) {
    std::vector<std::string> lines;
    if (!around.console) {
        lines.push_back(around.unavailable);
    } else if (AdsConsole& console = *around.console; !console.check(10)) {
        std::string page = shown(console.where());
        lines.push_back(stateOf(console) == AdsConsole::Session::signedOut
                            ? "NOT SIGNED IN to Apple Ads (page: " + page + "): open Ostralyn > Apple Ads sign-in"
                            : "Apple Ads unreachable (page: " + page + "): offline or Apple is down, skipped");
    } else {
        std::vector<Pair> pairs;
        try {
            pairs = FeedRecord::decode<PairsFeed>(around.engine({"pairs"})).pairs.value_or(std::vector<Pair>{});
        } catch (const std::exception&) {
            // No pairs to refresh: the log keeps only its time line.
        }
        // "<app> <cc>: " and what the pair's refresh returned, or why it failed.
        for (const Pair& pair : pairs) {
            std::string outcome;
            try {
                outcome = std::to_string(around.console->refresh(pair.app_id, pair.cc, 7));
            } catch (const std::exception& error) {
                outcome = Text::validUtf8(error.what());
            }
            lines.push_back(pair.app_id + " " + pair.cc + ": " + outcome);
        }
    }
    writeRefreshLog(around.dataFolder, lines);
}

int withEventLoop(const std::function<int()>& body) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(platform && *platform) && !(x11 && *x11) && !(wayland && *wayland)) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // WebEngine reads the application's arguments as its own switches, so it gets none of ours.
    static int argc = 1;
    static char name[] = "ostralyn";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    int status = 0;
    std::thread worker([&] {
        try {
            status = body();
        } catch (const std::exception& error) {
            std::cerr << "ostralyn: " << error.what() << "\n";
            status = 1;
        } catch (...) {
            std::cerr << "ostralyn: the run ended with an unknown error\n";
            status = 1;
        }
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    worker.join();
    if (AdsShared::made()) AdsShared::endProcess(status);
    return status;
}

}  // namespace AdsHeadless

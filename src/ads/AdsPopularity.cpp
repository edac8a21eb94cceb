// The keyword popularity fetch: one request inside the console page, the
// reading of its reply, and the chunked fetch that stores its rows.

#include <algorithm>
#include <stdexcept>

#include "ads/AdsAddress.h"
#include "ads/AdsConsole.h"
#include "ads/AdsConsoleImpl.h"
#include "ads/PopularityRecords.h"
#include "base/AppId.h"
#include "base/JsonReader.h"
#include "base/Text.h"
#include "store/AppStore.h"
#include "ui/kit/UserMessage.h"

namespace {

using namespace std::chrono_literals;
using AdsProbe::Answer;

const char* const kSignedOut = "Apple Ads signed you out. Sign in again to get popularity.";
const char* const kUnreachable = "Couldn't reach Apple Ads. Try again later.";
const char* const kNotOwned = "Popularity needs an app your Apple Ads account owns. Add your own app.";
const char* const kRateLimited = "Apple Ads is limiting requests right now. Try again in a few minutes.";

// Fixed text: the page supplies only adamId, cc and terms, each a JSON literal.
// The request goes to the page's own origin, which was checked to be the
// console, so it carries the signed-in cookies.
const char* const kPageScript = R"js(const r = await fetch(location.origin + '/cm/api/v2/keywords/popularities?adamId=' + adamId, {
  method: 'POST',
  headers: {'Content-Type': 'application/json'},
  body: JSON.stringify({storefronts: [cc], terms: terms})
});
return [r.status, await r.text()];)js";

constexpr std::chrono::milliseconds kScriptTimeout = 60s;
constexpr std::size_t kChunk = 100;
constexpr int kRateLimitWaits = 11;
constexpr std::chrono::milliseconds kRateLimitWait = 60s;
constexpr std::chrono::milliseconds kAfterSuccess = 2s;
constexpr std::size_t kLoggedCharacters = 300;

// Status and text of the script's [status, text] result.
std::pair<int, std::string> readResult(const Engine::Value& result) {
    if (!result.is_array() || result.empty()) return {0, ""};
    int status = 0;
    const auto& first = result.front();
    if (first.is_number()) {
        double value = first.get<double>();
        if (value > -1e9 && value < 1e9) status = static_cast<int>(value);
    }
    const auto& last = result.back();
    return {status, last.is_string() ? last.get<std::string>() : std::string()};
}

// The rows of a successful reply, or nothing when "data" is not a list of objects.
std::optional<std::vector<Engine::Value>> rowsOf(const Engine::Value& reply) {
    if (!reply.is_object()) return std::nullopt;
    auto data = reply.find("data");
    if (data == reply.end() || !data->is_array()) return std::nullopt;
    std::vector<Engine::Value> rows;
    for (const auto& entry : *data) {
        if (!entry.is_object()) return std::nullopt;
        auto name = entry.find("name");
        auto popularity = entry.find("popularity");
        rows.push_back(Engine::Value{{"term", name == entry.end() ? Engine::Value("") : *name},
                                     {"pop", popularity == entry.end() ? Engine::Value(nullptr) : *popularity}});
    }
    return rows;
}

}  // namespace

std::vector<Engine::Value> AdsConsole::popularities(const std::string& adamId, const std::string& cc,
                                                    const std::vector<std::string>& terms) {
    auto address = AdsAddress::parse(page().url());
    if (!address || !address->on(hosts().console) || !address->secureEnough()) {
        if (pageState() == Session::signedOut) throw Failure(kSignedOut, 401, Answer::signedOut, std::nullopt);
        throw Failure(kUnreachable, 0, Answer::failed, std::nullopt);
    }
    // Only an App Store id reaches the request's address; anything else cannot
    // be an app of this account.
    if (!AppId::valid(adamId)) throw Failure(kNotOwned, 0, Answer::notOwned, std::nullopt);

    Engine::Value termList = Engine::Value::array();
    for (const auto& term : terms) termList.push_back(Text::validUtf8(term));
    Engine::Value arguments{{"adamId", adamId}, {"cc", Text::upper(Text::validUtf8(cc))}, {"terms", termList}};
    // A failed script call (a page that cannot fetch, a time-out) passes on as it is, unlogged.
    auto [status, text] = readResult(page().callAsync(kPageScript, arguments, kScriptTimeout));
    Answer kind = Answer::failed;
    if (status == 200) {
        // A page or a reply cut short fails with the JSON reader's own error, unlogged.
        JsonReader::Reading reply = JsonReader::read(text);
        if (!reply.ok()) throw std::runtime_error(reply.message);
        if (auto rows = rowsOf(reply.value)) return *rows;
    } else {
        kind = AdsProbe::answer(status, text);
    }
    auto code = AdsProbe::code(text);
    impl_->log("popularities " + std::to_string(status) + " " + code.value_or("-") + ": " +
               Text::prefixGraphemes(text, kLoggedCharacters));
    // The reply's body may be a whole page: behind the sentence stand only its status and code.
    std::string detail = status > 0 ? "HTTP " + std::to_string(status) : "no HTTP status";
    if (code) detail += ", code " + *code;

    switch (kind) {
    case Answer::rateLimited: throw Failure(kRateLimited, status, kind, code, detail);
    case Answer::notOwned:
        if (probeApp() == adamId && impl_->deps.writeProbeApp) impl_->deps.writeProbeApp("");
        throw Failure(kNotOwned, status, kind, code, detail);
    case Answer::signedOut:
        impl_->publish([](State& s) { s.session = Session::signedOut; });
        impl_->publish([](State& s) { s.connected = false; });
        throw Failure(kSignedOut, status, kind, code, detail);
    default: throw Failure(kUnreachable, status, kind, code, detail);
    }
}

long long AdsConsole::fetchAndStore(const std::string& cc, const std::vector<std::string>& terms,
                                    std::stop_token stop) {
    if (terms.empty()) return 0;
    auto app = probeApp();
    if (!app) {
        check(1, stop);
        if (stop.stop_requested()) throw Engine::Cancelled();
        app = probeApp();
    }
    if (!app) throw Failure(kNotOwned, 0, Answer::notOwned, std::nullopt);

    const Clock& clock = impl_->clock();
    auto setProgress = [&](std::optional<std::string> text) {
        impl_->publish([&](State& s) { s.progress = std::move(text); });
    };
    const std::size_t total = terms.size();
    const std::string country = Text::upper(cc);
    long long stored = 0;
    try {
        for (std::size_t start = 0; start < total; start += kChunk) {
            std::size_t size = std::min(kChunk, total - start);
            std::vector<std::string> chunk(terms.begin() + start, terms.begin() + start + size);
            setProgress("Popularity " + country + " " + std::to_string(start + size) + "/" + std::to_string(total));
            std::vector<Engine::Value> rows;
            for (int waits = 0;; ++waits) {
                try {
                    rows = popularities(*app, cc, chunk);
                    break;
                } catch (const Failure& failure) {
                    if (failure.kind != Answer::rateLimited || waits == kRateLimitWaits) throw;
                }
                setProgress("Apple Ads rate limit, waiting a minute\u2026");
                if (clock.sleep(kRateLimitWait, stop)) throw Engine::Cancelled();
            }
            if (clock.sleep(kAfterSuccess, stop)) throw Engine::Cancelled();
            // Every row the console gave counts, as put-pop counts it; a refused value is still not stored.
            stored += impl_->deps.storePopularity(cc, rows);
        }
    } catch (const Engine::Cancelled&) {
        setProgress(std::nullopt);
        throw;
    } catch (...) {
        setProgress(std::nullopt);
        if (stored == 0) throw;
        std::exception_ptr error = std::current_exception();
        std::string message = "Got popularity for " + std::to_string(stored) + " of " + std::to_string(total) +
                              " keywords. " + UserMessage::plain(error);
        try {
            throw;
        } catch (const Failure& failure) {
            throw Failure(message, failure.status, failure.kind, failure.code, failure.detail);
        } catch (...) {
            throw Failure(message, 0, Answer::failed, std::nullopt, UserMessage::detail(error));
        }
    }
    setProgress(std::nullopt);
    return stored;
}

long long AdsConsole::refresh(const std::string& appID, const std::string& cc, int days, std::stop_token stop) {
    auto reply = FeedRecord::decode<NeedPop>(impl_->deps.engine({"need-pop", appID, cc, "--days", std::to_string(days)}));
    return fetchAndStore(cc, reply.terms.value_or(std::vector<std::string>{}), stop);
}

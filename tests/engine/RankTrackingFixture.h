#pragma once
// The fake App Store answering searches and lookups from a table of result
// ids per term, with terms that throttle, and a database to rank into.

#include <map>
#include <set>
#include <sstream>

#include "engine/EngineDatabase.h"
#include "store/StoreFixture.h"
#include "support/TestKit.h"

class RankTracking : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Throttled terms get 429 from the search service and the web page alike.
        store.handle(Fakes::FakeAppStore::kSearch, [this](const Fakes::Request& r) {
            std::string term = r.value("term");
            if (throttled.count(term)) return Fakes::Answer{429, "slow down", "text/plain"};
            if (onSearch) onSearch(term);
            return Fakes::FakeAppStore::search({idsOf(term)});
        });
        store.handle(Fakes::FakeAppStore::webPath("us"), [this](const Fakes::Request& r) {
            std::string term = r.value("term");
            if (throttled.count(term)) return Fakes::Answer{429, "slow down", "text/plain"};
            if (onSearch) onSearch(term);
            return Fakes::FakeAppStore::webPage(idsOf(term));
        });
        store.handle(Fakes::FakeAppStore::kLookup, [this](const Fakes::Request& r) {
            if (lookupStatus != 200) return Fakes::Answer{lookupStatus, "no", "text/plain"};
            std::vector<std::string> ids;
            std::stringstream list(r.value("id"));
            for (std::string id; std::getline(list, id, ',');) ids.push_back(id);
            return Fakes::FakeAppStore::lookup(ids);
        });
    }

    std::vector<std::string> idsOf(const std::string& term) const {
        auto found = results.find(term);
        return found == results.end() ? std::vector<std::string>{} : found->second;
    }

    // Tracks the terms for app "123" in "us".
    void track(const std::vector<std::string>& terms) {
        for (const auto& term : terms) temp.seed("INSERT INTO tracked VALUES ('123','us','" + term + "','d','manual');");
    }

    // Only searches that reached an answer (web-page back-off retries count once each).
    std::vector<std::string> searched() const {
        std::vector<std::string> terms;
        for (const auto& r : store.requests())
            if (r.path == Fakes::FakeAppStore::kSearch || r.path == Fakes::FakeAppStore::webPath("us"))
                terms.push_back(r.value("term"));
        return terms;
    }

    std::vector<std::chrono::milliseconds> pauses() const {
        std::vector<std::chrono::milliseconds> out;
        for (auto sleep : clock.sleeps())
            if (sleep != std::chrono::seconds(30)) out.push_back(sleep);
        return out;
    }

    TestKit::TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();
    std::map<std::string, std::vector<std::string>> results;
    std::set<std::string> throttled;
    std::function<void(const std::string&)> onSearch;
    int lookupStatus = 200;
};

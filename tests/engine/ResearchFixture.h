#pragma once
// The fake App Store answering the keyword research commands from tables:
// search results per term, lockup listings per id, hints per prefix; lookups
// answer every id asked unless the country is left out. A database beside it.

#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "engine/EngineDatabase.h"
#include "engine/EngineJson.h"
#include "store/StoreFixture.h"
#include "support/TestKit.h"

// Each command fails through the dispatcher with its message.
struct CommandFailure {
    Engine::Command command;
    std::string expected;
};
inline void expectFailures(const std::vector<CommandFailure>& cases) {
    TestKit::TempDatabase temp;
    auto db = temp.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(Engine::json(c.command));
        EXPECT_EQ(TestKit::failureOf([&] { Engine::dispatch(c.command, db.get()); }), c.expected);
    }
}

class Research : public StoreTest {
protected:
    using Strings = std::vector<std::string>;

    void SetUp() override {
        StoreTest::SetUp();
        store.handle(Fakes::FakeAppStore::kSearch, [this](const Fakes::Request& r) {
            auto found = results.find(r.value("term"));
            return Fakes::FakeAppStore::search({found == results.end() ? Strings{} : found->second});
        });
        store.handle(Fakes::FakeAppStore::kLookup, [this](const Fakes::Request& r) {
            if (auto it = lookupAnswers.find(r.value("country")); it != lookupAnswers.end()) return it->second;
            if (unsold.count(r.value("country"))) return Fakes::FakeAppStore::lookup({});
            return Fakes::FakeAppStore::lookup(split(r.value("id")));
        });
        store.handle(Fakes::FakeAppStore::kLockup, [this](const Fakes::Request& r) {
            if (lockupStatus != 200) return Fakes::Answer{lockupStatus, "no", "text/plain"};
            Engine::Value records = Engine::Value::object();
            for (const auto& id : split(r.value("id")))
                if (auto it = listings.find(id); it != listings.end())
                    records[id] = {{"name", it->second.first}, {"subtitle", it->second.second}};
            return Fakes::FakeAppStore::json({{"results", records}});
        });
        store.handle(Fakes::FakeAppStore::kHints, [this](const Fakes::Request& r) {
            std::string term = r.value("term");
            if (failingHints.count(term)) return Fakes::Answer{503, "", "text/plain"};
            auto found = hints.find(term);
            return Fakes::FakeAppStore::hints(found == hints.end() ? Strings{} : found->second);
        });
    }

    static Strings split(const std::string& list) {
        Strings ids;
        std::stringstream in(list);
        for (std::string id; std::getline(in, id, ',');) ids.push_back(id);
        return ids;
    }

    // The query value of every request to the path, in order.
    Strings sent(const std::string& path, const std::string& key) const {
        Strings out;
        for (const auto& r : store.requests(path)) out.push_back(r.value(key));
        return out;
    }

    TestKit::TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();
    std::map<std::string, Strings> results;
    std::map<std::string, std::pair<std::string, std::string>> listings;  // id to name, subtitle
    std::map<std::string, Strings> hints;
    std::set<std::string> failingHints;
    std::set<std::string> unsold;                         // countries whose lookups find nothing
    std::map<std::string, Fakes::Answer> lookupAnswers;  // the answer of every lookup in a country
    int lockupStatus = 200;
};

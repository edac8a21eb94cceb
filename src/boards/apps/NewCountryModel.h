#pragma once
// The new-country sheet's state: the candidate countries with their search
// and expansion, the chosen country's seed lists, the chosen lists, and the
// two tracking steps (copy the words, first rank check). QtCore only.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "feeds/AppRecords.h"
#include "feeds/CountryRecords.h"

class FeedRunner;

class NewCountryModel : public QObject {
    Q_OBJECT
public:
    enum class StepState { running, done, failed };
    // What the seed panel holds: the invitation to pick, the wait for the
    // lists, the lists, the failed reply's message, or an answer without lists.
    enum class Panel { invite, waiting, lists, failed, empty };

    // The candidate list as drawn: the rows, what is left out and its footer.
    struct Listing {
        std::vector<std::string> shown;
        std::int64_t hidden = 0;
        bool adsHeader = false;
        bool inScroll = false;  // the expanded list scrolls, at most 260 points tall
        enum class Footer { none, keepTyping, showMore } footer = Footer::none;
        QString footerText;
    };

    // `preselect` and `preSeeds` give the sheet as it looks right after a
    // country was picked (the snapshot renderer); the sheet passes none.
    NewCountryModel(AppRow app, NewCountryFeed feed, FeedRunner* feeds = nullptr,
                    std::optional<std::string> preselect = std::nullopt, std::optional<SeedsFeed> preSeeds = std::nullopt,
                    QObject* parent = nullptr);

    // The seed lists chosen when a reply arrives.
    static std::set<std::string> defaults(const SeedsFeed& reply);
    // A list's key: "ads" for the Apple Ads list, else its country.
    static std::string key(const Seed& seed);

    // A new candidates reply (the sheet reloaded); the search, the chosen
    // country, its lists and the steps stay.
    void setFeed(NewCountryFeed feed);
    void setQuery(std::string query);
    // Return in the search field: the first match, if any.
    void submit();
    void toggleMore();
    void select(const std::string& code);
    void toggle(const Seed& seed);
    void track();
    // The sheet is gone: the model deletes itself once no step runs, so a
    // started run still ends in the engine.
    void release();

    bool busy() const;
    Panel panel() const;
    std::vector<std::string> matches() const;
    Listing listing() const;
    // Distinct words over the chosen lists.
    std::int64_t unionCount() const;
    bool chipEnabled(const Seed& seed) const;
    bool trackEnabled() const;
    // The footer button: Open once the ranks are done, else Track.
    bool offersOpen() const { return sel_ && ranks_ == StepState::done; }
    QString trackLabel() const;
    QString trackTip() const;

    static QString chipTitle(const Seed& seed);
    static QString chipTip(const Seed& seed);
    static QString rowTip(const NewCountryFeed& feed, const std::string& code);

    const AppRow& app() const { return app_; }
    const NewCountryFeed& feed() const { return feed_; }
    const std::string& query() const { return query_; }
    const std::optional<std::string>& sel() const { return sel_; }
    const std::optional<SeedsFeed>& seeds() const { return seeds_; }
    const std::set<std::string>& chosen() const { return chosen_; }
    std::optional<StepState> words() const { return words_; }
    std::optional<StepState> ranks() const { return ranks_; }
    const std::optional<std::string>& ranksNote() const { return ranksNote_; }
    const std::optional<std::string>& error() const { return error_; }
    bool more() const { return more_; }

signals:
    void changed();
    // A seeds request or a tracking run ended (applied or dropped).
    void settled();

private:
    void copyWords(std::string code, std::vector<std::string> keys);
    void checkRanks(std::string code);
    void settle();
    void fail(std::string sentence);

    AppRow app_;
    NewCountryFeed feed_;
    FeedRunner* feeds_;
    std::string query_;
    std::optional<std::string> sel_;
    std::optional<SeedsFeed> seeds_;
    std::set<std::string> chosen_;
    std::optional<StepState> words_;
    std::optional<StepState> ranks_;
    std::optional<std::string> ranksNote_;
    std::optional<std::string> error_;
    bool more_ = false;
    bool released_ = false;
};

#pragma once
// The app pick step's state: the search field's text, the debounced search
// on a worker pool (a newer text, Retry or leaving the screen drops the
// running one), what the result area shows, and the one pick per showing
// that goes into the onboarding model. QtCore only; the step draws it.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "onboarding/AppSearch.h"

class OnboardingModel;

class AppPickModel : public QObject {
    Q_OBJECT

public:
    struct Options {
        AppSearch::Fetch fetch = AppSearch::fetch;
        int debounceMs = 350;  // quiet time after the last edit before a request
        int nextDelayMs = 450;  // from the pick to `next`
    };
    // What the result area shows; the first that applies wins.
    enum class Shows { link, unreachable, noHits, hits };
    // The screen holds at most this many hits, although 6 are asked for.
    static constexpr std::size_t kShownHits = 4;

    AppPickModel(OnboardingModel& model, std::function<void()> next, Options options, QObject* parent = nullptr);
    AppPickModel(OnboardingModel& model, std::function<void()> next, QObject* parent = nullptr)
        : AppPickModel(model, std::move(next), Options{}, parent) {}
    ~AppPickModel() override;

    const std::string& query() const { return query_; }
    // A new text restarts the search.
    void setQuery(const std::string& query);
    // Fetches the same term again after the quiet time.
    void retry();
    // The search starts with the step on screen and stops when it leaves.
    void start();
    void stop();
    void setDebounce(int ms) { options_.debounceMs = ms; }
    void setNextDelay(int ms) { options_.nextDelayMs = ms; }

    std::optional<std::string> linkedID() const { return AppSearch::linkedID(query_); }
    const std::vector<StoreHit>& hits() const { return hits_; }
    std::vector<StoreHit> shownHits() const;
    bool searching() const { return searching_; }
    bool unreachable() const { return unreachable_; }
    const std::optional<std::string>& noHits() const { return noHits_; }
    int attempt() const { return attempt_; }
    const std::optional<std::string>& picked() const { return picked_; }
    Shows shows() const;
    // The no-apps text for the model's storefront; empty while there is none.
    QString noHitsText() const;
    // Fetches still running on the pool, dropped ones included.
    int fetching() const { return fetching_; }

    // The one pick per showing; later picks are ignored.
    void pick(const std::string& id, const std::string& name, const std::optional<std::string>& genre,
              const std::optional<std::string>& icon);
    void pickHit(const StoreHit& hit);
    // A typed id or pasted link; a link's storefront becomes the model's.
    void pickLink(const std::string& id);
    // Return in the field: picks the id or link, if the field holds one.
    void submit();

signals:
    void changed();

private:
    void restart();
    void send();
    void deliver(unsigned generation, std::optional<std::string> body);

    OnboardingModel& model_;
    std::function<void()> next_;
    Options options_;
    QTimer quiet_;
    std::string query_;
    std::vector<StoreHit> hits_;
    bool searching_ = false;
    bool unreachable_ = false;
    std::optional<std::string> noHits_;
    int attempt_ = 0;
    std::optional<std::string> picked_;
    bool live_ = false;
    // Raised by every restart; a reply of an older generation is dropped.
    unsigned generation_ = 0;
    std::optional<std::stop_source> stop_;
    std::string term_;
    int fetching_ = 0;
};

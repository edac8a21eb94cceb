#pragma once
// The decisions inbox's state over one reply of the producer: the filter,
// the proposer, the selection, the hidden set, the decide in flight and its
// error, and the lists and counts derived from them. QtCore only; the
// widgets draw it and route the keys here.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QObject>

#include "boards/decisions/DecisionRules.h"
#include "feeds/DecisionRecords.h"

class FeedRunner;

class DecisionsInbox : public QObject {
    Q_OBJECT
public:
    struct Deps {
        FeedRunner* feeds = nullptr;  // null: FeedRunner::shared()
        std::function<void()> reload;  // runs the decisions request again
    };

    DecisionsInbox(DecisionsFeed feed, Deps deps, QObject* parent = nullptr);

    // A new reply; the filters, the selection and the hidden set stay.
    void setFeed(DecisionsFeed feed);
    const DecisionsFeed& feed() const { return feed_; }
    void setReload(std::function<void()> reload) { deps_.reload = std::move(reload); }

    DecisionsFilter view() const { return view_; }
    const std::optional<std::string>& source() const { return source_; }
    const std::optional<std::string>& sel() const { return sel_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& err() const { return err_; }
    const std::set<std::string>& hidden() const { return hidden_; }

    // The reply's items less the hidden ones, in reply order.
    const std::vector<const DecisionItem*>& items() const;
    // The items that pass the proposer and the filter.
    const std::vector<const DecisionItem*>& shown() const;
    const DecisionItem* current() const;
    // Position of `current` in `shown`; none when nothing is shown.
    std::optional<std::size_t> currentRow() const;
    const std::vector<DecidedRow>& decided() const;

    // A filter row: sets the filter, clears the proposer and the selection.
    void chooseFilter(DecisionsFilter filter);
    // A proposer row toggles it; the filter goes back to "For you".
    void chooseSource(const std::string& from);
    // A click on a table row.
    void select(const std::string& id);
    // Moves the selection by `delta` rows, clamped at both ends.
    void step(int delta);
    // Logs `choice` for the item with the producer. A second decide of an
    // item still in flight is ignored.
    void decide(const DecisionItem& item, const std::string& choice);
    // Tab: decides the current item's predicted call; false when the key
    // should move the focus instead (no prediction, or the decided list is the view).
    bool tab();

    int filterCount(DecisionsFilter filter) const;
    // (proposer, items) largest first; equal counts by proposer text.
    const std::vector<std::pair<std::string, int>>& proposers() const;
    int total() const { return int(items().size()); }
    int staleCount() const;
    int predictedCount() const;
    // The largest age among `shown`, at least 1.
    std::int64_t largestAge() const;
    // The smallest "read_on" among the decided rows.
    std::optional<std::string> earliestReadOn() const;

signals:
    void changed();
    // Only the selection moved: the lists and counts are unchanged.
    void selectionMoved();

private:
    void invalidate();
    void apply(const std::string& id, const std::string& choice, std::optional<std::string> next, bool ok,
               std::optional<std::string> error);

    DecisionsFeed feed_;
    Deps deps_;
    DecisionsFilter view_ = DecisionsFilter::forYou;
    std::optional<std::string> source_;
    std::optional<std::string> sel_;
    bool busy_ = false;
    std::optional<std::string> err_;
    std::set<std::string> hidden_;
    std::set<std::string> inFlight_;

    // Derived lists, rebuilt when the reply, the filters or the hidden set change.
    mutable bool fresh_ = false;
    mutable std::vector<const DecisionItem*> items_, shown_;
    mutable std::unordered_map<std::string, std::size_t> shownAt_;
    // Counts over `items`, taken in the same pass, so a repaint does not walk the list.
    mutable std::map<DecisionsFilter, int> counts_;
    mutable std::vector<std::pair<std::string, int>> proposers_;
    mutable int predicted_ = 0;
    mutable std::int64_t largestAge_ = 1;
};

/*
 * Checks App Store links and drives the add-app run as a chain of feed calls, each started from
 * the previous one's reply. start() resets the run and enters runStep(), which calls itself for
 * the next index until the last step answers or one fails; both ends go through finish(). Steps
 * share the link, the per-key state and result maps and a country that the first reply may
 * replace. release() must be the owner's last call, since the object may then delete itself.
 */
#include "boards/apps/AddAppModel.h"

#include <cctype>

#include <QUrl>

#include "base/Regex.h"
#include "base/Text.h"
#include "feeds/CommandRecords.h"
#include "feeds/FeedRunner.h"
#include "store/AppStoreLink.h"
#include "ui/kit/UserMessage.h"

namespace {

// Spaces and tabs only: a line break alone still counts as text for "Add".
bool blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// `prefix` must already be lower case: only `text` is folded before comparing.
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

const std::array<AddAppModel::Step, 5>& AddAppModel::steps() {
    static const std::array<Step, 5> table = {{
        {"app", "app.add", "App", "Name, icon, countries it sells in"},
        {"keywords", "step.words", "Keywords", "Words from its title and subtitle"},
        {"rivals", "goal.rival", "Rivals", "Apps that rank next to it on those words"},
        {"countries", "globe.meridian", "Countries", "Where it sells, with ratings, for it and its rivals"},
        {"ranks", "step.ranks", "Ranks", "First rank check, then daily"},
    }};
    return table;
}

// For "apps.apple.com/us/app/x/id1234567890?mt=8" the missing scheme is added first, as QUrl would
// otherwise find no host; the path then ends in the id and "1234567890" is returned.
std::optional<std::string> AddAppModel::appStoreLinkID(const std::string& text) {
    std::string s = Text::trim(text);
    if (s.empty() || Text::graphemes(s) > 299) return std::nullopt;
    static const Text::Regex space("\\s");
    if (space.contains(s)) return std::nullopt;
    if (!startsWithNoCase(s, "http://") && !startsWithNoCase(s, "https://")) s = "https://" + s;
    QUrl url(QString::fromStdString(s), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    // Exactly the store's host: no other subdomain, nothing hidden behind userinfo.
    if (url.host().toLower().toStdString() != kWebHost) return std::nullopt;
    // Only ASCII digits make an id, as in the engine.
    static const Text::Regex id("(^|/)id([0-9]{6,})/?$");
    // path() leaves out the query and fragment, so the pattern's end anchor still matches when
    // they follow the id. Five digits or fewer give none.
    auto found = id.search(url.path().toStdString());
    if (!found) return std::nullopt;
    return (*found)[2];
}

AddAppModel::AddAppModel(FeedRunner& feeds, std::string cc, std::optional<std::string> initialLink, QObject* parent)
    : QObject(parent), feeds_(feeds), cc_(std::move(cc)), initialLink_(std::move(initialLink)) {}

void AddAppModel::setLink(const std::string& link) {
    if (link == link_) return;
    link_ = link;
    emit changed();
}

std::optional<AddAppModel::StepState> AddAppModel::state(const std::string& key) const {
    auto it = state_.find(key);
    if (it == state_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> AddAppModel::result(const std::string& key) const {
    auto it = result_.find(key);
    if (it == result_.end()) return std::nullopt;
    return it->second;
}

bool AddAppModel::canAdd() const { return !running_ && !blank(link_); }

// Checking "ranks" alone is enough: it is the last step, and a failure stops the chain before it.
bool AddAppModel::canOpen() const { return appID_ && !running_ && state("ranks") == StepState::done; }

std::pair<std::string, std::string> AddAppModel::openTarget() const {
    return {appID_.value_or(""), foundCC_.value_or(cc_)};
}

void AddAppModel::start() {
    if (!canAdd()) return;
    // Set before the first changed(), so a slot that calls start() again is turned away by
    // canAdd(). appID_ keeps an earlier run's value until the app step answers, but the cleared
    // state_ holds canOpen() false.
    running_ = true;
    started_ = true;
    error_.reset();
    state_.clear();
    result_.clear();
    // A storefront found in the link wins over the window's country.
    std::string country = AppStoreLink::storefront(link_).value_or(cc_);
    emit changed();
    runStep(0, std::move(country));
}

void AddAppModel::showed() {
    if (!initialLink_) return;
    std::string t = Text::trim(*initialLink_);
    if (t.empty()) return;
    if (link_.empty()) setLink(t);
    if (appStoreLinkID(t) && !started_) start();
}

void AddAppModel::release() {
    released_ = true;
    if (!running_) deleteLater();
}

void AddAppModel::runStep(std::size_t index, std::string country) {
    const std::string key = steps()[index].key;
    state_[key] = StepState::running;
    emit changed();
    // The link goes as typed; the engine finds the id in it.
    auto step = feeds_.run<AddStepResult>({"add-app", key, link_, "--cc", country}, "kw_engine.py");
    Feed::deliver(
        std::move(step), this,
        [this, index, key, country](AddStepResult reply) mutable {
            state_[key] = StepState::done;
            if (key == "app") {
                appID_ = reply.appId;
                if (reply.name) result_["app"] = *reply.name;
                else result_.erase("app");
                // The reply's country goes to the remaining steps and to openTarget(). With "us"
                // passed in and "de" in the reply, keywords to ranks run with "--cc de".
                if (reply.cc) country = *reply.cc;
                foundCC_ = country;
            } else if (key == "ranks") {
                result_[key] = std::to_string(reply.top10.value_or(0)) + " in top 10";
            } else {
                std::optional<std::int64_t> count = key == "keywords" ? reply.keywords
                                                    : key == "rivals" ? reply.rivals
                                                                      : reply.countries;
                result_[key] = std::to_string(count.value_or(0));
            }
            emit stepFinished(QString::fromStdString(key));
            if (index + 1 < steps().size()) {
                runStep(index + 1, std::move(country));
                return;
            }
            finish();
        },
        [this, key](std::exception_ptr failure) {
            // Later steps are not run and stay without a state, while results already gathered
            // remain until the next start().
            state_[key] = StepState::failed;
            error_ = UserMessage::plain(failure);
            emit stepFinished(QString::fromStdString(key));
            finish();
        });
}

void AddAppModel::finish() {
    running_ = false;
    emit changed();
    // Deletion is deferred because this runs inside a reply handler, with runStep()'s callback
    // still on the stack.
    if (released_) deleteLater();
}

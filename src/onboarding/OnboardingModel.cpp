/*
 * Holds what a first run collects and moves two of its values, the picked app and the ads choice,
 * in and out of the user settings. The setters share assign, which signals only on a real
 * difference, while restored and sample fill the fields directly and so emit nothing. save,
 * restored and forget meet at the two keys below; the other fields live in memory only.
 */
#include "onboarding/OnboardingModel.h"

#include "settings/UserSettings.h"

namespace {

const char* const kPick = "onboarding.pick";
const char* const kAds = "onboarding.ads";

bool asciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

OnboardingModel::OnboardingModel(QObject* parent) : QObject(parent), cc_(countryOf(QLocale::system())) {}

template <class T>
void OnboardingModel::assign(T& field, const T& value) {
    // An equal value ends here, so a listener that writes the same value back cannot start a loop
    // of signals.
    if (field == value) return;
    field = value;
    emit changed();
}

void OnboardingModel::setApp(const std::optional<OnboardingPick>& app) { assign(app_, app); }
void OnboardingModel::setAds(bool ads) { assign(ads_, ads); }
void OnboardingModel::setKeywords(int keywords) { assign(keywords_, keywords); }
void OnboardingModel::setRivals(int rivals) { assign(rivals_, rivals); }
void OnboardingModel::setCountries(int countries) { assign(countries_, countries); }
void OnboardingModel::setTop10(int top10) { assign(top10_, top10); }
void OnboardingModel::setTerms(const std::vector<TrackedTerm>& terms) { assign(terms_, terms); }
void OnboardingModel::setCc(const std::string& cc) { assign(cc_, cc); }

QString OnboardingModel::name() const { return app_ ? QString::fromStdString(app_->name) : QStringLiteral("Your app"); }

std::string OnboardingModel::countryOf(const QLocale& locale) {
    // "419" (Latin America) and the like are regions without a storefront.
    const QString code = QLocale::territoryToCode(locale.territory());
    // The length is tested first, which keeps both index reads in range. "DE" becomes "de"; a
    // three-digit code fails and falls through to "us".
    if (code.size() == 2 && asciiLetter(code[0]) && asciiLetter(code[1])) return code.toLower().toStdString();
    return "us";
}

std::optional<OnboardingPick> OnboardingModel::pickFromJson(const std::string& json) {
    try {
        return FeedRecord::decodeJson<OnboardingPick>(json);
    } catch (const std::exception&) {
        // A stored pick that no longer reads is no pick: the flow asks again.
        return std::nullopt;
    }
}

std::string OnboardingModel::pickJson(const OnboardingPick& pick) { return FeedRecord::encode(pick).dump(); }

void OnboardingModel::save() const {
    // With no pick the stored one is left untouched, so saving an empty model does not erase an
    // earlier pick.
    if (app_) UserSettings::setText(kPick, pickJson(*app_));
    UserSettings::setText(kAds, ads_ ? "yes" : "no");
}

std::unique_ptr<OnboardingModel> OnboardingModel::restored(QObject* parent) {
    auto model = std::make_unique<OnboardingModel>(parent);
    if (auto stored = UserSettings::text(kPick)) model->app_ = pickFromJson(*stored);
    // Only the exact text "yes" reads as true; a missing value or different text gives false.
    model->ads_ = UserSettings::text(kAds) == std::optional<std::string>("yes");
    return model;
}

void OnboardingModel::forget() {
    UserSettings::setText(kPick, "");
    UserSettings::setText(kAds, "");
}

std::unique_ptr<OnboardingModel> OnboardingModel::sample(QObject* parent) {
    auto model = std::make_unique<OnboardingModel>(parent);
    model->app_ = OnboardingPick{"1500000001", "Stillwater", "Health & Fitness", std::nullopt};
    model->ads_ = true;
    model->keywords_ = 10;
    model->rivals_ = 10;
    model->countries_ = 38;
    model->top10_ = 6;
    static const char* const kTerms =
        R"([{"term":"stillwater","rank":1},{"term":"swim tracker","rank":4},{"term":"lap counter","rank":7},)"
        R"({"term":"pool workout","rank":14},{"term":"swim training","rank":22},{"term":"open water","rank":null}])";
    try {
        // The JSON null for "open water" leaves that term without a rank, so the sample has both
        // ranked and unranked terms.
        model->terms_ = FeedRecord::decodeJson<std::vector<TrackedTerm>>(kTerms);
    } catch (const std::exception&) {
        // The text is fixed; should it ever stop decoding, the sample shows no terms.
    }
    return model;
}

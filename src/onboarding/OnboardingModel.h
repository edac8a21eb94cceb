#pragma once
// What a first run learns and builds: the picked app, the popularity choice,
// the storefront and the first plan's figures and keywords. The steps write
// into it; the flow saves, restores and forgets its stored part.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLocale>
#include <QObject>
#include <QString>

#include "feeds/AppRecords.h"
#include "feeds/FeedRecord.h"

// The app the user picked.
struct OnboardingPick {
    std::string id;
    std::string name;
    std::optional<std::string> genre;
    std::optional<std::string> icon;  // the artwork's absolute URL

    static constexpr auto fields() {
        using R = OnboardingPick;
        using FeedRecord::field;
        return std::tuple{field("id", &R::id), field("name", &R::name), field("genre", &R::genre),
                          field("icon", &R::icon)};
    }
    bool operator==(const OnboardingPick& other) const { return FeedRecord::equal(*this, other); }
};

class OnboardingModel : public QObject {
    Q_OBJECT

public:
    explicit OnboardingModel(QObject* parent = nullptr);

    const std::optional<OnboardingPick>& app() const { return app_; }
    void setApp(const std::optional<OnboardingPick>& app);
    bool ads() const { return ads_; }
    void setAds(bool ads);
    int keywords() const { return keywords_; }
    void setKeywords(int keywords);
    int rivals() const { return rivals_; }
    void setRivals(int rivals);
    int countries() const { return countries_; }
    void setCountries(int countries);
    int top10() const { return top10_; }
    void setTop10(int top10);
    const std::vector<TrackedTerm>& terms() const { return terms_; }
    void setTerms(const std::vector<TrackedTerm>& terms);
    const std::string& cc() const { return cc_; }
    void setCc(const std::string& cc);

    // The picked app's name, or "Your app".
    QString name() const;

    // Writes the pick (when there is one) and the ads choice to the preferences.
    void save() const;
    // A model with the pick and the ads choice read back; the rest defaults.
    static std::unique_ptr<OnboardingModel> restored(QObject* parent = nullptr);
    // Removes the stored pick and ads choice.
    static void forget();
    // A filled model for pictures, new on each call.
    static std::unique_ptr<OnboardingModel> sample(QObject* parent = nullptr);

    // The storefront of a locale's region: two letters lower-cased, else "us".
    static std::string countryOf(const QLocale& locale);
    // A pick from its stored JSON text; none when the text is not a pick.
    static std::optional<OnboardingPick> pickFromJson(const std::string& json);
    static std::string pickJson(const OnboardingPick& pick);

signals:
    // Any field changed.
    void changed();

private:
    template <class T>
    void assign(T& field, const T& value);

    std::optional<OnboardingPick> app_;
    bool ads_ = false;
    int keywords_ = 0;
    int rivals_ = 0;
    int countries_ = 0;
    int top10_ = 0;
    std::vector<TrackedTerm> terms_;
    std::string cc_;
};

#pragma once
// The first run's step that asks which app to grow: a search field for the
// app's name, its store link or its id, up to four hits from Apple's public
// search to pick from (or the link row, the offline panel, the no-apps text),
// and the Astro import link. The pick goes into the onboarding model.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QWidget>

#include "onboarding/AppPickModel.h"
#include "ui/kit/AppIcons.h"

class AstroImportLink;
class ChoiceRow;
class OnboardingModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class MotionView;
class Spinner;
class StepTitle;

// A hit's artwork, loaded off the GUI thread and clipped to a rounded square;
// the lettered tile of the hit's name until it loads, when it fails and when
// there is no address.
class HitArtwork : public QWidget {
public:
    HitArtwork(std::optional<std::string> url, const QString& name, QWidget* parent = nullptr);
    bool loaded() const { return !image_.isNull(); }
    const AppIconFace& face() const { return face_; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    std::optional<std::string> url_;
    QImage image_;
    AppIconFace face_;
    bool asked_ = false;
};

class AppPickStep : public QWidget {
public:
    // `fetch` defaults to the engine's App Store HTTP layer.
    AppPickStep(OnboardingModel& model, std::function<void()> next, QWidget* parent = nullptr,
                AppSearch::Fetch fetch = AppSearch::fetch);

    AppPickModel& picker() { return picker_; }
    QLineEdit* field() const { return field_; }
    Spinner* spinner() const { return spinner_; }
    // The rows the result area shows now (hits or the link row).
    std::vector<ChoiceRow*> rows() const;
    // The no-apps text or the offline panel's texts, when shown.
    QLabel* message() const { return message_; }
    // The area that holds the rows and messages.
    QWidget* resultArea() const { return results_; }
    QPushButton* retryButton() const { return retry_; }
    AstroImportLink* astroLink() const { return astro_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void rebuild();
    void clearResults();
    void restyle();

    AppPickModel picker_;
    MotionView* motion_;
    StepTitle* title_;
    QWidget* box_;
    QLineEdit* field_;
    Spinner* spinner_;
    QWidget* results_;
    QVBoxLayout* resultsLayout_;
    AstroImportLink* astro_;
    // What the result area was built for; rebuilt only when it changes.
    std::string built_;
    std::vector<std::pair<ChoiceRow*, std::string>> rows_;
    QLabel* message_ = nullptr;
    QLabel* warning_ = nullptr;
    QPushButton* retry_ = nullptr;
};

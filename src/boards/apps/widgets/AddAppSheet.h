#pragma once
// The modal sheet through which the user adds an App Store app: the link
// field, the five steps (their plan, then their progress), the rate-limit
// notice, the error box, the Astro link and "Add" or "Open". It draws an
// AddAppModel; a run goes on in the engine when the sheet closes.

#include <functional>
#include <optional>
#include <string>

#include <QDialog>
#include <QPointer>

#include "boards/apps/AddAppModel.h"
#include "ui/kit/BrandIcon.h"

class AstroImportLink;
class FeedRunner;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class AddAppSteps;

class AddAppSheet : public QDialog {
    Q_OBJECT

public:
    // `opened` gets the new app's id and country from "Open".
    using Opened = std::function<void(const std::string& appID, const std::string& cc)>;

    AddAppSheet(FeedRunner& feeds, const std::string& cc, const std::optional<std::string>& initialLink, Opened opened,
                QWidget* parent = nullptr);
    ~AddAppSheet() override;

    // The pictogram of a step key; appAdd for an unknown one.
    static BrandIcon icon(const std::string& key);

    AddAppModel& model() { return *model_; }
    QLineEdit* linkField() const { return field_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* openButton() const { return open_; }
    QLabel* rateLimitLine() const { return waiting_; }
    QScrollArea* errorBox() const { return errorBox_; }
    QLabel* errorText() const { return errorText_; }
    AstroImportLink* astroLink() const { return astro_; }
    // How far the step list has turned from the plan (0) to the progress
    // rows (1), and the animation that turns it.
    double stepsShift() const;
    QVariantAnimation* stepsTurnover() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    void recolour();

    AddAppModel* model_;
    Opened opened_;
    bool shown_ = false;
    QPointer<QWidget> focusBeforeRun_;  // where the focus was when a run took it
    QLineEdit* field_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* plan_ = nullptr;
    AddAppSteps* steps_ = nullptr;
    QLabel* waiting_ = nullptr;
    QScrollArea* errorBox_ = nullptr;
    QLabel* errorText_ = nullptr;
    AstroImportLink* astro_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* close_ = nullptr;
    BrandIconView* badge_ = nullptr;
};

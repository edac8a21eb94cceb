#pragma once
// The new-country sheet: its body (candidate countries, the chosen
// country's seed lists, the steps and the Track / Open footer) over the
// sheet's model, and the dialog that loads the candidates.

#include <functional>
#include <memory>
#include <string>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "boards/apps/NewCountryModel.h"

class FeedRunner;
class LoaderView;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QLabel;

class NewCountryBody : public QWidget {
    Q_OBJECT
public:
    using Opened = std::function<void(const std::string&)>;

    // `dismiss` closes the sheet (the close button, Open); `opened` gets the
    // new country's code from Open.
    NewCountryBody(AppRow app, NewCountryFeed feed, Opened opened, std::function<void()> dismiss,
                   FeedRunner* feeds = nullptr, std::optional<std::string> preselect = std::nullopt,
                   std::optional<SeedsFeed> preSeeds = std::nullopt, QWidget* parent = nullptr);
    // Over a model that outlives the body, so a rebuilt body shows the same
    // search, country, lists and steps.
    NewCountryBody(NewCountryModel& model, Opened opened, std::function<void()> dismiss, QWidget* parent = nullptr);

    NewCountryModel& model() { return *model_; }
    QLineEdit* search() const { return search_; }
    QPushButton* footerButton() const { return button_; }
    QString footerHint() const;
    // The search field takes the focus when the body is first shown.
    void focusSearchOnShow();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void render();
    void fillList();
    void fillPanel();
    void fillFooter();
    void fitHint();

    NewCountryModel* model_;
    std::function<void(const std::string&)> opened_;
    std::function<void()> dismiss_;
    QLineEdit* search_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listColumn_ = nullptr;
    QWidget* panel_ = nullptr;
    QVBoxLayout* panelColumn_ = nullptr;
    QWidget* errorRow_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* button_ = nullptr;
    bool focusOnShow_ = false;
    bool footerRefocus_ = false;  // the footer's button had the focus when a run disabled it
};

// The dialog: loads the candidates and shows the body. Its model lives as
// long as the dialog, so a reload keeps what the user chose.
class NewCountrySheet : public QDialog {
public:
    NewCountrySheet(AppRow app, std::function<void(const std::string&)> opened, FeedRunner* feeds = nullptr,
                    QWidget* parent = nullptr);
    ~NewCountrySheet() override;

    LoaderView* loader() const { return loader_; }
    // The newest body, if any.
    NewCountryBody* body() const;

private:
    LoaderView* loader_ = nullptr;
    // No parent: a running step outlives the sheet (see the destructor).
    QPointer<NewCountryModel> model_;
    QPointer<NewCountryBody> body_;
};

#pragma once
// Honest stand-ins for the screens that later work builds: each board of an
// app, the Today board, the start screen, the onboarding flow, the add-app
// and new-country sheets and the go-to palette. Each says what it stands
// for; the real screen replaces it under the same route.

#include <functional>
#include <string>

#include <QDialog>
#include <QWidget>

class QLabel;
class QPushButton;

// A titled card with one line saying what will stand here.
class PlaceholderCard : public QWidget {
public:
    PlaceholderCard(const QString& title, const QString& line, QWidget* parent = nullptr);
    QString title() const;
    // Buttons go under the line.
    QPushButton* addButton(const QString& title, std::function<void()> action);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* title_ = nullptr;
    QWidget* buttons_ = nullptr;
};

// The board of one section for one app in one country.
class BoardPlaceholder : public PlaceholderCard {
public:
    BoardPlaceholder(const std::string& section, const std::string& appLabel, const std::string& cc,
                     QWidget* parent = nullptr);
    const std::string& section() const { return section_; }

private:
    std::string section_;
};

// The start screen: no app added yet.
class StartPlaceholder : public PlaceholderCard {
public:
    StartPlaceholder(std::function<void()> add, std::function<void()> signIn, QWidget* parent = nullptr);
};

// The onboarding flow; its one button finishes it.
class OnboardingPlaceholder : public PlaceholderCard {
public:
    explicit OnboardingPlaceholder(std::function<void()> finish, QWidget* parent = nullptr);
    QPushButton* finishButton() const { return finish_; }

private:
    QPushButton* finish_ = nullptr;
};

// A sheet over the main window with a title, its line and Close.
class SheetPlaceholder : public QDialog {
public:
    SheetPlaceholder(const QString& title, const QString& line, QWidget* parent);
};

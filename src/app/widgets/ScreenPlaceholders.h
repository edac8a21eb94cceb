#pragma once
// Honest stand-ins for the screens that later work builds: the boards of an
// app that are not drawn yet. Each says what it stands for; the real screen
// replaces it under the same route.

#include <functional>
#include <string>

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

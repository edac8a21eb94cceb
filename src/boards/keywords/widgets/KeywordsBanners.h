#pragma once
// The keywords screen's own messages: the Apple Ads sign-in banner, the
// action banner of the last failed command, reload or rank check, and the
// panel that stands in for the board when the list never loaded.

#include <functional>
#include <string>

#include <QPushButton>
#include <QWidget>

class BrandIconView;
class QLabel;
class QBoxLayout;

// A filled accent button with white text and an optional pictogram.
class KeywordsProminentButton : public QPushButton {
public:
    explicit KeywordsProminentButton(const QString& title, bool adsIcon = false, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool adsIcon_;
};

class KeywordsAdsBanner : public QWidget {
public:
    // `notNow` puts the banner off for today; `connect` opens the sign-in window.
    KeywordsAdsBanner(std::function<void()> notNow, std::function<void()> connect, QWidget* parent = nullptr);
    // Below 600 points the buttons get a line of their own.
    void setBoardWidth(double width);
    bool narrow() const { return narrow_; }
    QPushButton* notNowButton() const { return notNow_; }
    KeywordsProminentButton* connectButton() const { return connect_; }
    QLabel* titleLabel() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void arrange();
    void restyle();

    bool narrow_ = false;
    BrandIconView* icon_;
    QWidget* lead_;
    QWidget* buttons_;
    QLabel* title_;
    QLabel* subtitle_;
    QPushButton* notNow_;
    KeywordsProminentButton* connect_;
};

class KeywordsActionBanner : public QWidget {
public:
    explicit KeywordsActionBanner(std::function<void()> dismiss, QWidget* parent = nullptr);
    // The failure's text, made plain for the user.
    void setMessage(const std::string& message);
    QLabel* text() const { return text_; }
    QPushButton* dismissButton() const { return dismiss_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    QLabel* text_;
    QPushButton* dismiss_;
};

class KeywordsLoadError : public QWidget {
public:
    explicit KeywordsLoadError(std::function<void()> retry, QWidget* parent = nullptr);
    // The failure's sentence.
    void setMessage(const std::string& sentence);
    QLabel* title() const { return title_; }
    QLabel* message() const { return message_; }
    KeywordsProminentButton* retryButton() const { return retry_; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    QLabel* title_;
    QLabel* message_;
    KeywordsProminentButton* retry_;
};

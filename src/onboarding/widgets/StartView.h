#pragma once
// What the main window shows while no app is added: an invitation to add the
// first app, by the App Store link on the clipboard when there is one, or by
// importing from Astro, and, while the Apple Ads console is not connected, a
// link to sign in to it.

#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QWidget>

#include "ui/kit/BrandIcon.h"

class QPushButton;

// One action row: the pictogram, the title over its detail, a chevron; filled
// with the accent when primary, a card otherwise.
class StartAction : public QAbstractButton {
public:
    static constexpr int kWidth = 360;

    StartAction(BrandIcon icon, bool primary, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& detail);
    const QString& title() const { return title_; }
    const QString& detail() const { return detail_; }
    bool primary() const { return primary_; }
    // The detail as drawn: at most two lines, cut in the middle.
    QStringList shownDetail() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QStringList detailLines(int width) const;

    BrandIcon icon_;
    bool primary_;
    QString title_;
    QString detail_;
};

class StartView : public QWidget {
public:
    using Paste = std::function<void(const std::string& link)>;
    using Connected = std::function<std::optional<bool>()>;

    // `paste` may be empty (the caller cannot take a link); `connected` reads
    // the ads console's signed-in state; `openImporter` defaults to opening
    // the shared Astro importer.
    StartView(std::function<void()> add, Paste paste, std::function<void()> signIn, Connected connected,
              QWidget* parent = nullptr, std::function<void()> openImporter = {});

    // Reads the console's state again (its owner calls this on a change).
    void consoleChanged();
    // Reads the clipboard's text again.
    void checkClipboard();

    const std::optional<QString>& clipboardLink() const { return clipboardLink_; }
    const std::optional<QString>& clipboardText() const { return clipboardText_; }
    StartAction* firstRow() const { return first_; }
    StartAction* secondRow() const { return second_; }
    QPushButton* signInLink() const { return signInLink_; }

    // The snapshot renderer's "Start" section.
    static void installSnapshot();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    void restyle();
    void performFirst();

    std::function<void()> add_;
    Paste paste_;
    std::function<void()> signIn_;
    Connected connected_;
    std::function<void()> openImporter_;
    std::optional<QString> clipboardLink_;
    std::optional<QString> clipboardText_;
    StartAction* first_ = nullptr;
    StartAction* second_ = nullptr;
    QPushButton* signInLink_ = nullptr;
    QWidget* subtitle_ = nullptr;
};

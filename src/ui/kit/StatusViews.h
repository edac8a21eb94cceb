#pragma once
// The views boards share for the states around their content: the loading
// skeleton, the generic error box, the rival boards' error panel and the
// small tinted badge with the colour of an App Store Connect state.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QStringList>
#include <QWidget>

#include "ui/kit/Theme.h"

class QLabel;
class QPainter;
class QVariantAnimation;

// The warning triangle drawn where the system symbol would stand.
void paintWarningSymbol(QPainter& painter, const QRectF& rect, const QColor& color);

// The grey outline of a board: four tiles, a header line and nine list rows.
void paintSkeleton(QPainter& painter, const QRectF& rect, const Theme& theme);
// Width of the second block of list row `row` (0 to 8).
inline double skeletonRowWidth(int row) { return (row * 37) % 160 + 140; }

class Skeleton : public QWidget {
public:
    explicit Skeleton(QWidget* parent = nullptr);
    double pulseOpacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    double opacity_ = 1.0;
    QVariantAnimation* pulse_ = nullptr;
};

// The two error views colour their message from the theme, and colour it
// again when the palette changes, so light and dark never mix in one screen.
class ErrorBox : public QWidget {
public:
    // `message` is the raw failure text; the box shows its plain sentence.
    ErrorBox(const std::string& message, std::function<void()> retry, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    QLabel* message_ = nullptr;
};

class WatchError : public QWidget {
public:
    // Without a title the panel reads "Couldn't load your rivals".
    WatchError(const std::string& message, std::function<void()> retry, QWidget* parent = nullptr,
               std::optional<QString> title = std::nullopt);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    QLabel* message_ = nullptr;
};

// Failures beside content that stays on screen (a reload that failed, the
// apps a feed could not read): a warning symbol, a title and one selectable
// line per failure, wrapped whole, on a faint tint of the bad colour. Hidden
// while there is no line.
class FailureLines : public QWidget {
public:
    explicit FailureLines(QWidget* parent = nullptr);
    void setLines(const QString& title, const QStringList& lines);
    QString title() const;
    QStringList texts() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void restyle();
    QLabel* title_ = nullptr;
    QWidget* lines_ = nullptr;
};

// What a board shows in place of content it has none of: a symbol, a title
// and a sentence saying why, centred, in the secondary and primary colours.
class EmptyNote : public QWidget {
public:
    EmptyNote(const std::string& symbol, const QString& title, const QString& reason, QWidget* parent = nullptr);
    QString title() const;
    QString reason() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    QLabel* title_ = nullptr;
    QLabel* reason_ = nullptr;
};

// The colour of an App Store Connect state word, compared exactly.
QColor stateColor(const std::optional<std::string>& state, const Theme& theme);

void paintBadge(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color);
QSizeF badgeSize(const QString& text);

class Badge : public QWidget {
public:
    Badge(QString text, QColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QColor color_;
};

#pragma once
// The toolbar's popularity status: a pictogram, a dot in the level's colour
// and, unless compact, "Popularity · " and a state word. A click opens a
// popover below it with the whole state and the owner's three actions.

#include <functional>

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include "app/PopularityStatus.h"
#include "ui/kit/Theme.h"

class QLabel;
class QPushButton;
class StatusDot;

// The dot colour of a level and of the keep-alive agent's state.
QColor levelColor(PopularityStatus::Level level, const Theme& theme);
QColor keepAliveColor(const KeepAliveStatus& status, const Theme& theme);
// The system's faint label colour (off, unknown).
QColor tertiaryLabel(const Theme& theme);

struct PopularityActions {
    std::function<void()> signIn, refresh, settings;
};

// The popover's content: header, the Apple Ads and Keep-alive rows, and the
// action row.
class PopularityPopover : public QWidget {
public:
    PopularityPopover(const PopularityStatus& status, const KeepAliveStatus& keepAlive, PopularityActions actions,
                      QWidget* parent = nullptr);

    // The keyword count and the long date, or that nothing was synced here.
    static QString detail(const PopularityStatus& status, const QLocale& locale = QLocale());
    // The value of the "Apple Ads" row.
    static QString adsValue(const PopularityStatus& status);

    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QPushButton* settingsButton() const { return settings_; }
    // "Refresh now" when signed in, otherwise "Sign in".
    QPushButton* mainButton() const { return main_; }
    // The rows' value labels: Apple Ads, Keep-alive.
    QLabel* adsLabel() const { return ads_; }
    QLabel* keepAliveLabel() const { return keepAlive_; }

private:
    QLabel* row(QLayout* into, const QString& label, const QString& value);

    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* ads_ = nullptr;
    QLabel* keepAlive_ = nullptr;
    QPushButton* settings_ = nullptr;
    QPushButton* main_ = nullptr;
};

class PopularityStatusButton : public QAbstractButton {
    Q_OBJECT
public:
    // `keepAlive` is asked each time the popover opens; none: the systemd agent.
    PopularityStatusButton(PopularityActions actions, std::function<KeepAliveStatus()> keepAlive = {},
                           QWidget* parent = nullptr);

    void setStatus(const PopularityStatus& status);
    const PopularityStatus& status() const { return status_; }
    void setCompact(bool compact);
    bool compact() const { return compact_; }

    // The short date of the last sync when there is one, else "signed out"
    // (level off) or "not synced".
    static QString stateWord(const PopularityStatus& status, const QLocale& locale = QLocale());
    // What the label reads after the dot; empty when compact.
    QString text() const;

    bool isOpen() const { return popup_ && popup_->isVisible(); }
    void setOpen(bool open);
    // The open popover's content, or null.
    PopularityPopover* popover() const { return content_; }

    QSize sizeHint() const override;
    // The pictogram and the dot: a tight toolbar elides the words first.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    std::function<void()> closing(std::function<void()> action);
    PopularityPopover* makePopover(QWidget* popup);

    PopularityActions actions_;
    std::function<KeepAliveStatus()> keepAlive_;
    PopularityStatus status_;
    bool compact_ = false;
    QPointer<QFrame> popup_;
    QPointer<PopularityPopover> content_;
};

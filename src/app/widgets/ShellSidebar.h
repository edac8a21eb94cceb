#pragma once
// The main window's leading column: the Today row and the user's apps with
// their top-10 figures, arrow keys and type-to-select while the list has
// focus, a footer the owner fills, and the "Add app" bar. It draws what its
// owner passes and hands every choice back; it keeps only the list's focus
// and the type-to-select buffer.

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QAbstractButton>
#include <QScrollArea>
#include <QWidget>

#include "app/ShellSidebarModel.h"

class QLabel;
class QVBoxLayout;
class AppIcon;

// One row of the list: the Today row (no app) or an app row. A button whose
// press (a click, or the accessible action) asks the owner to select it.
class ShellSidebarRowView : public QAbstractButton {
    Q_OBJECT
public:
    explicit ShellSidebarRowView(std::optional<ShellSidebarRow> app, QWidget* parent = nullptr);

    // The Today row's id or the app's.
    std::string id() const;
    const std::optional<ShellSidebarRow>& app() const { return app_; }
    bool selected() const { return selected_; }

    // The Today row's selection; app rows take theirs from the facts.
    void setToday(bool selected);
    void setFacts(const ShellSidebarRow& facts);
    void setListFocused(bool focused);
    bool listFocused() const { return listFocused_; }
    // The tooltip of the piece under `point`: the figure, the chip, else the full name.
    QString toolTipAt(const QPointF& point) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    struct Pieces {
        QRectF label, figure, chip, offSale;
    };
    Pieces layoutPieces() const;
    void refresh();

    std::optional<ShellSidebarRow> app_;
    bool selected_ = false;
    bool listFocused_ = false;
    AppIcon* icon_ = nullptr;
};

// A group's heading in the list; drawn, so it follows the appearance.
class ShellSidebarHeading : public QWidget {
    Q_OBJECT
public:
    ShellSidebarHeading(QString text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

// The focusable, scrolling list; its keys go to the sidebar.
class ShellSidebarList : public QScrollArea {
public:
    using KeyHandler = std::function<bool(QKeyEvent*)>;
    ShellSidebarList(KeyHandler keys, std::function<void()> focusChanged, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    KeyHandler keys_;
    std::function<void()> focusChanged_;
};

class ShellSidebar : public QWidget {
public:
    struct Actions {
        std::function<void(const std::string&)> select;  // an app id or "today"
        std::function<void()> addApp;
        std::function<void(const AppRow&)> remove;        // null: rows offer no removal
        // The time type-to-select measures its second with; null: the steady clock.
        std::function<ShellSidebarModel::Clock::time_point()> now;
    };

    explicit ShellSidebar(Actions actions, QWidget* parent = nullptr);

    // Groups, selection, counts and cards; whether removal is offered follows the actions.
    void setState(ShellSidebarModel::Inputs inputs);
    // The indeterminate indicator over the list while the first load runs.
    void setBusy(bool busy);
    // A view between the list and the bottom bar (the catch-up status).
    void setFooter(QWidget* footer);

    const ShellSidebarModel& model() const { return model_; }
    ShellSidebarList* list() const { return list_; }
    // The rows in order, the Today row first.
    std::vector<ShellSidebarRowView*> rows() const { return rows_; }
    // The group headings shown, in order.
    std::vector<ShellSidebarHeading*> headings() const { return headings_; }
    QLabel* busyLabel() const { return busy_; }
    QAbstractButton* addButton() const { return add_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    bool handleKey(QKeyEvent* event);
    void choose(const std::optional<std::string>& id);
    void rebuild();
    void refreshRows();
    void scrollTo(const std::string& id);
    ShellSidebarRowView* rowFor(const std::string& id) const;

    Actions actions_;
    ShellSidebarModel model_;
    // Title, dimming and app ids of each shown group: a change rebuilds the rows.
    std::vector<std::tuple<std::string, bool, std::vector<std::string>>> shownShape_;
    ShellSidebarList* list_ = nullptr;
    QVBoxLayout* entries_ = nullptr;
    QVBoxLayout* footer_ = nullptr;
    QLabel* busy_ = nullptr;
    QAbstractButton* add_ = nullptr;
    std::vector<ShellSidebarRowView*> rows_;
    std::vector<ShellSidebarHeading*> headings_;
};

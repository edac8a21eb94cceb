#pragma once
// The board of the current section, with the boards of the three sections
// left most recently kept alive behind it (hidden, disabled, out of reach of
// the keyboard and assistive tools) so they come back as they were left. A
// board is built on its first showing and discarded once it falls out of the
// four kept.

#include <functional>
#include <map>
#include <optional>

#include <QWidget>

#include "app/BoardVisits.h"

class KeptBoards : public QWidget {
public:
    using Factory = std::function<QWidget*(Section)>;

    explicit KeptBoards(Factory factory, QWidget* parent = nullptr);

    void setCurrent(Section section);
    // Drops the kept board of a section; the next showing builds it afresh.
    void discard(Section section);
    std::optional<Section> current() const { return current_; }
    QWidget* currentBoard() const;
    // The kept board of a section, or null.
    QWidget* board(Section section) const;
    const BoardVisits& visits() const { return visits_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    Factory factory_;
    BoardVisits visits_;
    std::optional<Section> current_;
    std::map<Section, QWidget*> boards_;
};

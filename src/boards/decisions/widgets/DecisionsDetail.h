#pragma once
// The detail panel of the current decision: header, title, evidence, plan,
// facts, missing parts, the prediction box, the last error and the decide
// buttons. Rebuilt for each item; the buttons go to the inbox's decide.

#include <optional>
#include <string>

#include <QWidget>

#include "feeds/DecisionRecords.h"

class DecisionsBody;
class QPushButton;

class DecisionsDetail : public QWidget {
    Q_OBJECT
public:
    DecisionsDetail(DecisionsBody* body, QWidget* parent = nullptr);

    void present(const DecisionItem& item, bool busy, const std::optional<std::string>& err);
    const DecisionItem& item() const { return item_; }

    // The buttons, for the tests: Approve, the Dismiss… menu, Later, Ask why (or null).
    QPushButton* approve() const { return approve_; }
    QPushButton* dismiss() const { return dismiss_; }
    QPushButton* later() const { return later_; }
    QPushButton* askWhy() const { return askWhy_; }
    // Focuses the enabled button titled `title`; false when there is none.
    bool focusButton(const QString& title);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DecisionsBody* body_;
    DecisionItem item_;
    QWidget* content_ = nullptr;
    QPushButton* approve_ = nullptr;
    QPushButton* dismiss_ = nullptr;
    QPushButton* later_ = nullptr;
    QPushButton* askWhy_ = nullptr;
};

#pragma once
// The keywords screen's top row: the text filter, the tag picker, the busy
// indicator and, outside a window with a keywords bridge, the rank-check
// controls and the find-keywords toggle. It edits the controller's filter
// and tag filter and calls its check actions; it filters nothing itself.

#include <QWidget>

#include "boards/keywords/KeywordsController.h"

class BrandIconView;
class ChromeButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class RollingCount;
class Spinner;
class SymbolButton;
class SymbolView;

namespace KeywordsBarText {

// "Filter keywords or notes" from 800 points, else "Filter".
QString placeholder(double boardWidth);
// "450 of 2,093" in the user's locale.
QString progress(const RankCheck& check);
// "Checking ranks", or "Stopping the check" once cancelled.
QString heading(const RankCheck& check);
// "Checking ranks, 450 of 2093": plain integers for assistive technologies.
QString progressAccessible(const RankCheck& check);

}  // namespace KeywordsBarText

// The rank-check controls: the last check's caption and Check ranks, or the
// running check's progress and Cancel.
class KeywordsCheckControls : public QWidget {
public:
    explicit KeywordsCheckControls(KeywordsController& controller, QWidget* parent = nullptr);
    void sync();

    QLabel* caption() const { return caption_; }
    ChromeButton* checkButton() const { return check_; }
    QWidget* progressBlock() const { return running_; }
    QLabel* progressText() const { return count_; }
    QLabel* progressHeading() const { return heading_; }
    const RollingCount& progressRoll() const { return *roll_; }
    QProgressBar* progressBar() const { return bar_; }
    ChromeButton* cancelButton() const { return cancel_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    KeywordsController& controller_;
    QLabel* caption_;
    ChromeButton* check_;
    QLabel* checkTitle_;
    QWidget* running_;
    QLabel* heading_;
    QLabel* count_;
    RollingCount* roll_;
    std::int64_t total_ = 0;  // the running check's total, which the rolling count reads
    bool counting_ = false;   // a check was on show at the last sync
    QProgressBar* bar_;
    ChromeButton* cancel_;
};

class KeywordsBar : public QWidget {
public:
    // `withControls`: the window gives no keywords bridge, so the bar draws
    // the check controls and the find-keywords toggle itself.
    KeywordsBar(KeywordsController& controller, bool withControls, QWidget* parent = nullptr);
    void sync();

    QLineEdit* filterField() const { return field_; }
    SymbolButton* clearButton() const { return clear_; }
    QComboBox* tagPicker() const { return tags_; }
    QWidget* busyIndicator() const { return busy_; }
    QLabel* busyLabel() const { return busyText_; }
    KeywordsCheckControls* checkControls() const { return controls_; }
    ChromeButton* inspectorToggle() const { return toggle_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    KeywordsController& controller_;
    QWidget* fieldFrame_;
    SymbolView* funnel_;
    QLineEdit* field_;
    SymbolButton* clear_;
    QComboBox* tags_;
    std::vector<std::string> shownTags_;
    QWidget* busy_;
    Spinner* spinner_;
    QLabel* busyText_;
    KeywordsCheckControls* controls_ = nullptr;
    ChromeButton* toggle_ = nullptr;
    SymbolView* toggleSymbol_ = nullptr;
};

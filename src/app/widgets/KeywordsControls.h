#pragma once
// The keyword controls at the end of the tab row in the Keywords section:
// the last-check date, "Check ranks" or the progress of a running check with
// its Cancel button, and the find-keywords toggle. It draws the window's
// keywords bridge and calls its actions; Escape cancels a running check and
// Ctrl+Alt+I toggles the panel.

#include <QWidget>

#include "shell/KeywordsBridge.h"
#include "app/KeywordsControlsModel.h"

class QAction;
class QLabel;
class QProgressBar;
class ChromeButton;
class RollingCount;
class SymbolView;

class KeywordsControls : public QWidget {
public:
    explicit KeywordsControls(KeywordsBridge& bridge, QWidget* parent = nullptr);

    void setOptions(bool showDate, bool compact);
    bool compact() const { return compact_; }
    bool showDate() const { return showDate_; }
    // The width these controls take with other options, their own kept.
    int widthFor(bool showDate, bool compact);

    const KeywordsControlsModel& shown() const { return model_; }
    QLabel* date() const { return date_; }
    QWidget* progressBlock() const { return progress_; }
    QLabel* progressText() const { return progressText_; }
    const RollingCount& progressRoll() const { return *roll_; }
    QProgressBar* progressBar() const { return bar_; }
    ChromeButton* checkButton() const { return check_; }
    ChromeButton* cancelButton() const { return cancel_; }
    ChromeButton* toggleButton() const { return toggle_; }
    QAction* cancelKey() const { return cancelKey_; }
    QAction* toggleKey() const { return toggleKey_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    int measure();

    KeywordsBridge& bridge_;
    bool showDate_ = true;
    bool compact_ = false;
    KeywordsControlsModel model_;
    QWidget* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    RollingCount* roll_ = nullptr;
    QProgressBar* bar_ = nullptr;
    ChromeButton* cancel_ = nullptr;
    QLabel* date_ = nullptr;
    ChromeButton* check_ = nullptr;
    QLabel* checkTitle_ = nullptr;
    QLabel* checkHint_ = nullptr;
    ChromeButton* toggle_ = nullptr;
    SymbolView* toggleSymbol_ = nullptr;
    QAction* cancelKey_ = nullptr;
    QAction* toggleKey_ = nullptr;
};

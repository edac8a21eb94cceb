#pragma once
// The row above an app's board: the section tabs and, in the Keywords
// section, the keyword controls, in the first of five width variants that
// fits; the last scrolls the icon tabs sideways next to a menu of all
// sections.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "app/TabRowLayout.h"

class QMenu;
class QScrollArea;
class KeywordsBridge;
class KeywordsControls;
class TabBar;

// The 28 × 28 chevron button that lists every section in a menu.
class SectionsMenu : public QAbstractButton {
public:
    explicit SectionsMenu(std::function<void(Section)> choose, QWidget* parent = nullptr);
    void setState(Section current, const std::vector<Section>& allowed, const std::map<Section, std::int64_t>& badges);
    // A menu of the items now; choosing one calls back.
    QMenu* buildMenu(QWidget* parent);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<void(Section)> choose_;
    Section current_ = Section::keywords;
    std::vector<Section> allowed_;
    std::map<Section, std::int64_t> badges_;
};

// Covers the scrolling strip and fades its last part out.
class StripFade : public QWidget {
public:
    explicit StripFade(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

class ShellTabRow : public QWidget {
public:
    struct Inputs {
        Section section = Section::keywords;
        std::vector<Section> allowed;
        std::map<Section, std::int64_t> badges;
        KeywordsBridge* bridge = nullptr;
        double width = 1400;  // the board area's measured width
    };

    explicit ShellTabRow(std::function<void(Section)> choose, QWidget* parent = nullptr);

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return inputs_; }

    TabRow::Variant variant() const { return variant_; }
    // Natural widths of the four fixed variants, padding excluded.
    std::vector<double> naturalWidths();
    // The bar of the fixed variants and the one of the scrolling variant.
    TabBar* bar() const { return bar_; }
    TabBar* scrollingBar() const { return scrollBar_; }
    QScrollArea* scroller() const { return scroller_; }
    SectionsMenu* menu() const { return menu_; }
    // The controls of the shown variant, or null when it has none.
    KeywordsControls* controls() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    // Shows the variant that fits; true when the scrolling strip just came on screen.
    bool choose();
    void centreCurrent();
    void rebuildControls();

    std::function<void(Section)> pick_;
    Inputs inputs_;
    TabRow::Variant variant_ = TabRow::Variant::allTitles;
    QWidget* fixed_ = nullptr;
    TabBar* bar_ = nullptr;
    KeywordsControls* fixedControls_ = nullptr;
    QWidget* scrolling_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    TabBar* scrollBar_ = nullptr;
    SectionsMenu* menu_ = nullptr;
    StripFade* fade_ = nullptr;
    KeywordsControls* scrollControls_ = nullptr;
    KeywordsBridge* controlsBridge_ = nullptr;
};

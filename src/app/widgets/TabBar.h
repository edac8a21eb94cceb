#pragma once
// The strip of section tabs above an app's board: the offered sections in
// their labelled groups, the pill behind the current tab (sliding to a newly
// clicked tab), count badges, and as much text as the width allows. The strip
// is one Tab stop: Tab enters on the current tab, Left and Right move the
// ringed focus along the tabs, Space or Return chooses the focused one.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "app/SectionTabs.h"

class QVariantAnimation;

// One tab: icon, title when shown, badge; the whole rectangle is the button.
class SectionTab : public QAbstractButton {
public:
    SectionTab(const SectionTabs::Tab& tab, QWidget* parent = nullptr);
    const SectionTabs::Tab& facts() const { return tab_; }
    void setFacts(const SectionTabs::Tab& tab);
    // Width of this tab with the title shown or not.
    static double naturalWidth(const SectionTabs::Tab& tab, bool title);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SectionTabs::Tab tab_;
};

class TabBar : public QWidget {
public:
    using Labels = TabLabels;
    static constexpr double kTabHeight = 28;

    explicit TabBar(std::function<void(Section)> choose, QWidget* parent = nullptr);

    void setState(std::optional<Section> current, const std::vector<Section>& allowed,
                  const std::map<Section, std::int64_t>& badges);
    // A fixed label mode; none: the widest mode that fits the bar's width.
    void setOnly(std::optional<Labels> only);

    Labels labels() const { return labels_; }
    double naturalWidth(Labels labels) const;
    double naturalHeight() const;
    const std::vector<SectionTabs::Group>& groups() const { return groups_; }
    std::vector<SectionTab*> tabs() const { return tabs_; }
    SectionTab* tabOf(Section section) const;
    // The pill's rectangle now (empty when no tab is current).
    QRectF pill() const { return pill_; }
    bool sliding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placed {
        QRectF row;     // the card behind a group's tabs
        QPointF header; // baseline start of its header
    };
    void rebuild();
    void place();
    void movePill(bool animate);
    // Gives the strip's one Tab stop to the focused tab, else the current one.
    void rove();
    bool step(SectionTab* from, int key);

    std::function<void(Section)> choose_;
    std::optional<Section> current_;
    std::vector<Section> allowed_;
    std::map<Section, std::int64_t> badges_;
    std::optional<Labels> only_;
    Labels labels_ = Labels::all;
    std::vector<SectionTabs::Group> groups_;
    std::vector<SectionTab*> tabs_;
    std::vector<Placed> placed_;
    QRectF pill_;
    bool clicked_ = false;  // the next change comes from a tab of this bar
    QVariantAnimation* slide_ = nullptr;
};

#pragma once
// A label showing a count that rolls through the numbers between the old and
// the new value. It moves only when asked to animate; otherwise, and for the
// first value, it lands at once.

#include <cstdint>
#include <functional>

#include <QObject>
#include <QString>

class QLabel;
class QVariantAnimation;

class RollingCount : public QObject {
public:
    // `text` words a shown value; by default the number in the user's locale.
    RollingCount(QLabel* label, int millis, QObject* parent, std::function<QString(std::int64_t)> text = {});

    void setValue(std::int64_t value, bool animate);
    // Words the shown value again, for a text that reads more than the count.
    void reword();
    std::int64_t value() const { return value_; }
    std::int64_t shownValue() const { return shown_; }
    QVariantAnimation* animation() const { return animation_; }

private:
    void show(std::int64_t value);

    QLabel* label_;
    QVariantAnimation* animation_;
    std::function<QString(std::int64_t)> text_;
    std::int64_t value_ = 0;
    std::int64_t shown_ = 0;
    bool set_ = false;
};

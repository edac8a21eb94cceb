#pragma once
// Light or dark as the desktop says: the appearance is read from the
// application palette at start and again whenever the desktop changes it, so
// every view drawn after a change uses the new colours.

#include <functional>

#include <QObject>

#include "ui/kit/UiContext.h"

class AppearanceFollower : public QObject {
public:
    // Sets the process's view context from the palette now; `changed` runs
    // after each later change of appearance (not for a palette change that
    // keeps it).
    explicit AppearanceFollower(std::function<void(Appearance)> changed = {}, QObject* parent = nullptr);
    ~AppearanceFollower() override;

    Appearance appearance() const { return appearance_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    std::function<void(Appearance)> changed_;
    Appearance appearance_ = Appearance::light;
};

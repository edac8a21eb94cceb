#pragma once
// The one-fact screen of the first run: why keyword work pays, then "Continue".

#include <functional>

#include <QWidget>

class PrimaryButton;

class AffirmStep : public QWidget {
public:
    explicit AffirmStep(std::function<void()> next, QWidget* parent = nullptr);

    PrimaryButton* continueButton() const { return continue_; }

private:
    PrimaryButton* continue_ = nullptr;
};

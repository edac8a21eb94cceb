#pragma once
// The toolbar's leading title: the current app's icon, its short label and,
// for an app taken off sale, an "off sale" tag. Spoken as one element with
// the full name.

#include <QWidget>

#include "feeds/AppRecords.h"

class QHBoxLayout;
class ChromeText;

class ShellTitle : public QWidget {
public:
    explicit ShellTitle(QWidget* parent = nullptr);

    void setApp(const AppRow& app);
    const AppRow& app() const { return app_; }
    ChromeText* label() const { return label_; }
    ChromeText* offSaleTag() const { return offSale_; }

private:
    AppRow app_;
    QHBoxLayout* row_ = nullptr;
    QWidget* icon_ = nullptr;
    ChromeText* label_ = nullptr;
    ChromeText* offSale_ = nullptr;
};

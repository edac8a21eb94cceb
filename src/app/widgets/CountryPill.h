#pragma once
// The toolbar's country button: the flag, the English name unless compact,
// and a chevron. A click asks the owner to open the country menu.

#include <string>

#include "ui/kit/ChromeButton.h"

class ChromeText;
class SymbolView;

class CountryPill : public ChromeButton {
public:
    explicit CountryPill(QWidget* parent = nullptr);

    void setCountry(const std::string& cc, bool compact);
    const std::string& country() const { return cc_; }
    bool compact() const { return compact_; }
    ChromeText* flagText() const { return flag_; }
    ChromeText* nameText() const { return name_; }

private:
    std::string cc_;
    bool compact_ = false;
    bool set_ = false;
    ChromeText* flag_ = nullptr;
    ChromeText* name_ = nullptr;
    SymbolView* chevron_ = nullptr;
};

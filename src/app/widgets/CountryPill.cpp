/*
 * Builds a toolbar button from a flag, a name and a chevron, and fills it from a country code. The
 * constructor leaves both texts empty, so setCountry must run before the pill shows a country.
 */
#include "app/widgets/CountryPill.h"

#include <QHBoxLayout>

#include "app/ShellToolbar.h"
#include "app/widgets/ChromeText.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/Symbol.h"

CountryPill::CountryPill(QWidget* parent) : ChromeButton(28, parent) {
    flag_ = new ChromeText(QString(), Theme::withFlags(Theme::asBody()), {}, this);
    add(flag_);
    QFont medium = Theme::asBody();
    medium.setWeight(QFont::Medium);
    name_ = new ChromeText(QString(), medium, {}, this);
    add(name_);
    chevron_ = new SymbolView("chevron.down", 11, &Theme::secondary, this);
    add(chevron_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountryPill::setCountry(const std::string& cc, bool compact) {
    // Without set_, a first call with an empty code and compact false would match the initial
    // fields and return before any text is set.
    if (set_ && cc == cc_ && compact == compact_) return;
    set_ = true;
    cc_ = cc;
    compact_ = compact;
    CountryPillFacts facts = CountryPillFacts::of(cc);
    flag_->setText(QString::fromStdString(flag(cc)));
    name_->setText(QString::fromStdString(facts.name));
    name_->setVisible(!compact);
    setToolTip(QString::fromStdString(facts.tooltip).toHtmlEscaped());
    setAccessibleName(QString::fromStdString(facts.accessibility));
    setAccessibleDescription(QString::fromStdString(facts.hint));
    updateGeometry();
}

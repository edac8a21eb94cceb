#pragma once
// What makes a window a sheet of the main window: it is a dialog transient
// for that window, without minimise and maximise buttons, and the keys act
// as in the desktop's dialogs. Return presses the default button wherever
// the focus is, except in a multi-line field (a new line there) or a field
// that claims Return for itself at that moment; Esc cancels.

#include <functional>
#include <vector>

#include <QObject>

class QDialog;
class QPushButton;
class QWidget;

class SheetKeys : public QObject {
    Q_OBJECT
public:
    using DefaultButton = std::function<QPushButton*()>;

    // The sheet's keys: Return presses what `button` answers (none: the
    // sheet's visible default button). Owned by `sheet`.
    static SheetKeys* install(QDialog* sheet, DefaultButton button = {});
    // The one installed on `sheet`, if any.
    static SheetKeys* of(const QWidget* sheet);

    // While `claims` answers true, Return in `field` goes to the field and
    // presses nothing.
    void letClaim(QWidget* field, std::function<bool()> claims);

    // The button Return would press now, if any.
    QPushButton* defaultButton() const;

    // Window flags of a dialog of the main window, given as it is made: a
    // title, and a close control unless the sheet shows its own.
    static Qt::WindowFlags flags(bool ownClose);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SheetKeys(QDialog* sheet, DefaultButton button);
    void pressDefault();

    QDialog* sheet_;
    DefaultButton button_;
    struct Claim {
        QWidget* field;
        std::function<bool()> claims;
    };
    std::vector<Claim> claims_;
};

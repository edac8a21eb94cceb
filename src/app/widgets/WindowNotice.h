#pragma once
// A notice at the foot of a window: one card with what became of an action
// (a file written, a hand-off that nothing could take), its text selectable
// so a path or address can be copied, and a close button. It stays until it
// is closed or replaced, and follows the window's size.

#include <QWidget>

class QLabel;
class QAbstractButton;

class WindowNotice : public QWidget {
public:
    // Shows `text` in `window`, replacing what its notice said.
    static WindowNotice* show(QWidget* window, const QString& text);
    // Adds `text` as a further line of the notice shown now (or shows it).
    static WindowNotice* add(QWidget* window, const QString& text);
    // The notice of `window`, none when it never had one.
    static WindowNotice* of(const QWidget* window);

    QString text() const;
    QAbstractButton* closeButton() const { return close_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    explicit WindowNotice(QWidget* window);
    void place();

    QLabel* text_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

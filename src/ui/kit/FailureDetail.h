#pragma once
// The quiet "Details" disclosure under a failure's sentence: the words the
// program was given (a status line, a library's message), hidden until the
// disclosure is pressed. Alerts and the boards' failure views share it, so a
// failure reads the same wherever it shows.

#include <QWidget>

class ActionButton;
class QLabel;

class FailureDetail : public QWidget {
    Q_OBJECT
public:
    // `alignment` places the disclosure and its text: leading in an alert or
    // a strip, centred under a centred message.
    explicit FailureDetail(Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

    // An empty detail hides the disclosure; a new detail closes it again.
    void setDetail(const QString& detail);
    QString detail() const;
    bool isOpen() const;
    void setOpen(bool open);

    ActionButton* button() const { return button_; }
    QLabel* label() const { return label_; }

signals:
    void toggled(bool open);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    ActionButton* button_ = nullptr;
    QLabel* label_ = nullptr;
};

#pragma once
// The sheet that edits the tag of several keywords or the note of one: a
// title, the field (with the board's tags as one-click choices for a tag),
// Cancel and Save. It hands back the engine command to send, or nothing.

#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "boards/keywords/KeywordsRecords.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TermEditSheet : public QDialog {
    Q_OBJECT
public:
    TermEditSheet(TermEdit edit, std::vector<std::string> knownTags, QWidget* parent = nullptr);

    const TermEdit& edit() const { return edit_; }
    QString text() const;
    void setText(const QString& text);
    QLabel* title() const { return title_; }
    // One button per known tag; empty for a note edit.
    const std::vector<QPushButton*>& tagButtons() const { return tagButtons_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

    // "Tag 3 keywords" or "Note for “keyword”".
    static QString titleFor(const TermEdit& edit);

signals:
    // Once: the command to run, or nothing when the sheet sends nothing.
    void done(std::optional<std::vector<std::string>> command);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    void finish(std::optional<std::vector<std::string>> command);

    TermEdit edit_;
    QLabel* title_;
    QLineEdit* tag_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QPushButton* cancel_;
    QPushButton* save_;
    std::vector<QPushButton*> tagButtons_;
    bool finished_ = false;
};

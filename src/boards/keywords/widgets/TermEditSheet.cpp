/*
 * Shows a modal sheet that edits either one tag for several keywords or the note of one keyword,
 * and reports the outcome through its done signal. The constructor builds just one of the two
 * fields, tag_ or note_, and text() and setText() work on the one that exists. Save turns the text
 * into a command, while Cancel and Escape give none. These routes meet in finish(), which reports
 * once and closes the sheet.
 */
#include "boards/keywords/widgets/TermEditSheet.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include "boards/keywords/KeywordRowActions.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/SheetKeys.h"
#include "ui/kit/Theme.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The tag title gives the number of terms, such as "Tag 3 keywords". The note title quotes the
// first term, or empty quotes when there is none.
QString TermEditSheet::titleFor(const TermEdit& edit) {
    if (edit.kind == TermEdit::Kind::tag) return QStringLiteral("Tag %1 keywords").arg(edit.terms.size());
    return QStringLiteral("Note for \u201C%1\u201D").arg(edit.terms.empty() ? QString() : q(edit.terms.front()));
}

TermEditSheet::TermEditSheet(TermEdit edit, std::vector<std::string> knownTags, QWidget* parent)
    : QDialog(parent, SheetKeys::flags(false)), edit_(std::move(edit)) {
    // The page carries the title; the title bar names the program.
    setWindowTitle("Ostralyn");
    setModal(true);
    setFixedWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    title_ = new QLabel(titleFor(edit_), this);
    // A term is free text; as plain text, one that contains markup is shown as typed.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Theme::asTitle());
    column->addWidget(title_);

    if (edit_.kind == TermEdit::Kind::tag) {
        tag_ = new QLineEdit(this);
        tag_->setPlaceholderText(QStringLiteral("Tag name"));
        tag_->setAccessibleName(QStringLiteral("Tag name"));
        column->addWidget(tag_);
        if (!knownTags.empty()) {
            // Created without a parent because the scroll area takes ownership in setWidget().
            auto* strip = new QWidget;
            auto* row = new QHBoxLayout(strip);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            for (const std::string& known : knownTags) {
                auto* button = new ActionButton(q(known), ActionButton::Look::chip, true, strip);
                // Stops a focused chip from becoming the dialog's default button, so Enter stays
                // with Save.
                button->setAutoDefault(false);
                // A chip only fills the field and saves nothing yet. The tag is captured by value,
                // as knownTags is gone once the constructor returns.
                connect(button, &QPushButton::clicked, this, [this, known] { tag_->setText(q(known)); });
                row->addWidget(button);
                tagButtons_.push_back(button);
            }
            row->addStretch(1);
            auto* scroll = new QScrollArea(this);
            scroll->setWidget(strip);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            useKitScrollBars(scroll);
            // Room for the bar, which shows only when the tags overflow.
            scroll->setFixedHeight(strip->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height() + 2);
            column->addWidget(scroll);
        }
    } else {
        note_ = new QPlainTextEdit(this);
        note_->setPlaceholderText(QStringLiteral("Note"));
        note_->setAccessibleName(QStringLiteral("Note"));
        // Without this, Tab would insert a tab character and the keyboard could not move on to the
        // buttons.
        note_->setTabChangesFocus(true);
        useKitScrollBars(note_);
        // Three lines at first, growing to eight.
        auto fit = [this] {
            // A plain text edit's document reports its height in lines, not pixels. One line gives
            // 3, five give 5 and twelve give 8, after which the field scrolls. With a line spacing
            // of 16 and a margin of 4, three lines make 3 * 16 + 8 + 4 = 60 pixels.
            int lines = std::clamp(static_cast<int>(note_->document()->size().height()), 3, 8);
            int lineHeight = QFontMetrics(note_->font()).lineSpacing();
            note_->setFixedHeight(lines * lineHeight + 2 * static_cast<int>(note_->document()->documentMargin()) + 4);
        };
        connect(note_->document(), &QTextDocument::contentsChanged, this, fit);
        // Sets the starting height, as no change has been signalled yet; the setText() at the end
        // of the constructor triggers it again.
        fit();
        column->addWidget(note_);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new ActionButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    save_ = new ActionButton(QStringLiteral("Save"), ActionButton::Look::accent, false, this);
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    SheetKeys::install(this, [this] { return save_; });
    connect(cancel_, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    // The text is read at the moment of the click, so the command holds the latest input.
    connect(save_, &QPushButton::clicked, this, [this] { finish(KWRowActions::save(edit_, text().toStdString())); });
    // Escape cancels.
    connect(this, &QDialog::rejected, this, [this] { finish(std::nullopt); });
    // Has to follow the creation of the field, since setText() writes to whichever one exists.
    setText(q(edit_.note));
    restyle();
}

void TermEditSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

// The fields take the theme's colours, so a dark sheet has no white boxes.
void TermEditSheet::restyle() {
    const Theme& theme = Theme::of(this);
    QPalette colours = palette();
    // On a dark theme the fields are 30% brighter than the window, for example a grey of 40
    // becomes 52, so they still stand out.
    colours.setColor(QPalette::Base, theme.dark ? theme.windowBackground.lighter(130) : QColor(Qt::white));
    colours.setColor(QPalette::Text, theme.primary);
    colours.setColor(QPalette::PlaceholderText, theme.secondary);
    colours.setColor(QPalette::WindowText, theme.primary);
    // Setting a palette can itself raise a change event that leads back here; the comparison ends
    // that loop.
    if (colours != palette()) setPalette(colours);
}

QString TermEditSheet::text() const { return tag_ ? tag_->text() : note_->toPlainText(); }

void TermEditSheet::setText(const QString& text) {
    if (tag_)
        tag_->setText(text);
    else
        note_->setPlainText(text);
}

// The flag is set before the signal, so a receiver that closes the sheet can't cause a second
// report. The sheet is used again after the signal, so a receiver must not delete it on the spot.
// Cancel closes through accept() too, which means the dialog's result doesn't tell saving from
// cancelling; the command does. After Escape the sheet is already hidden and accept() is skipped.
void TermEditSheet::finish(std::optional<std::vector<std::string>> command) {
    if (finished_) return;
    finished_ = true;
    emit done(std::move(command));
    if (isVisible()) accept();
}

/*
 * Builds the pane for one review: its header and text, the topic with its same-topic group, and
 * then the existing reply, an editor or a short note. The mode is settled once in the constructor
 * and the review's id is copied, so a pane stays tied to the review it was built for. Typed text
 * goes into the board's draft, and sync() brings the draft's state back to the counter, the
 * messages and the buttons. Sending runs from the button through a confirmation dialog to the
 * board, which is told of the outcome either way.
 */
#include "boards/ratings/widgets/ReviewDetail.h"

#include <set>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "boards/ratings/widgets/ReviewPieces.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/RatingViews.h"
#include "ui/kit/ShortName.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UserMessage.h"

namespace {

// Review and reply text is free text. Plain format shows it literally, where QLabel's automatic
// detection could render markup in it.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Changes a copy of the label's own palette, so only the text colour differs from what the label
// already had.
void tone(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The counter's bar: n / 5,970 in the accent colour, full and red beyond.
class CountBar : public QWidget {
public:
    // The fixed size matches the 120 by 7 given to the bar in paintEvent; change both together.
    explicit CountBar(QWidget* parent) : QWidget(parent) { setFixedSize(120, 7); }
    void set(double fraction, bool over) {
        fraction_ = fraction;
        over_ = over;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Theme& theme = Theme::of(this);
        const QColor color = over_ ? theme.bad : theme.accent;
        paintBar(painter, QRectF(rect()), Bar{fraction_, color, 120, 7}, theme);
    }

private:
    double fraction_ = 0;
    bool over_ = false;
};

// The topic chip: dot and label on a faint capsule of the topic colour.
class TopicChip : public QWidget {
public:
    // The width adds left padding 8, dot 8, gap 5, the label and right padding 8. A label 30.4
    // wide gives 59.4, rounded up to 60 so its last pixel is not cut. The text in paintEvent
    // starts at 21, which is 8 + 8 + 5.
    TopicChip(ReviewTopic topic, QWidget* parent) : QWidget(parent), topic_(topic) {
        const double width = QFontMetricsF(Theme::asCaption()).horizontalAdvance(ReviewsRules::label(topic));
        setFixedSize(int(std::ceil(8 + 8 + 5 + width + 8)), 22);
        setToolTip(QStringLiteral("Topic"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        QColor color = topicColor(topic_, theme);
        QColor fill = color;
        // Scales the colour's own alpha instead of replacing it, so a colour that is already
        // translucent gets a fainter fill: alpha 0.5 becomes 0.06.
        fill.setAlphaF(color.alphaF() * 0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(8, height() / 2.0 - 4, 8, 8));
        painter.setFont(Theme::asCaption());
        painter.setPen(theme.primary);
        painter.drawText(QRectF(21, 0, width() - 21, height()), Qt::AlignVCenter, ReviewsRules::label(topic_));
    }

private:
    ReviewTopic topic_;
};

// "+N" and a square per distinct app (at most five) of the same-topic reviews.
class SameTopic : public QWidget {
public:
    // Only the squares are capped at five; the number after the plus sign stays the full count.
    SameTopic(ReviewTopic topic, int count, int apps, QWidget* parent)
        : QWidget(parent), topic_(topic), count_(count), apps_(std::min(apps, 5)) {
        QFont font = Theme::asCaption();
        font.setWeight(QFont::DemiBold);
        // Measured in the same demi-bold font that paintEvent sets. The width also places the
        // first square, so the two fonts must stay alike.
        textWidth_ = QFontMetricsF(font).horizontalAdvance("+" + QString::number(count_));
        // Each square is 8 wide at a step of 11, the first one 3 after the text. With text 20 wide
        // and three apps they start at 23, 34 and 45, the last ends at 53, and the widget is 56
        // wide.
        setFixedSize(int(std::ceil(textWidth_ + apps_ * 11 + 3)), 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        QFont font = Theme::asCaption();
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(theme.primary);
        painter.drawText(QRectF(0, 0, textWidth_, height()), Qt::AlignVCenter, "+" + QString::number(count_));
        QColor fill = topicColor(topic_, theme);
        fill.setAlphaF(fill.alphaF() * 0.7);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        for (int i = 0; i < apps_; ++i)
            painter.drawRoundedRect(QRectF(textWidth_ + 3 + i * 11, height() / 2.0 - 4, 8, 8), 1.8, 1.8);
    }

private:
    ReviewTopic topic_;
    int count_;
    int apps_;
    double textWidth_ = 0;
};

// A small symbol with a text beside it, sized to its text: 12 for the symbol and 4 for the gap
// make up the 16 added to the text width.
class SymbolLabel : public QWidget {
public:
    // The symbol name is kept as a pointer and read again at each paint, so it must outlive the
    // widget, as a string literal does.
    SymbolLabel(const char* symbol, QString text, QWidget* parent)
        : QWidget(parent), symbol_(symbol), text_(std::move(text)) {
        setFixedSize(int(QFontMetricsF(Theme::asMicro()).horizontalAdvance(text_)) + 16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        paintSymbol(painter, QRectF(0, 2, 12, 12), symbol_, theme.secondary);
        painter.setFont(Theme::asMicro());
        painter.setPen(theme.secondary);
        painter.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignVCenter, text_);
    }

private:
    const char* symbol_;
    QString text_;
};

// The limit is written out here, while the bar divides by ReplyDraft::kLimit; a changed limit has
// to be changed in both, and in the sample text that reserves the counter's width.
QString countText(std::size_t count) { return QString::number(count) + " / 5,970"; }

}  // namespace

// An existing reply wins over the need for one, so a review that has an answer never opens the
// editor. Without a detail review the choice rests on detailNeeds() alone.
ReviewDetail::Mode ReviewDetail::modeFor(const ReviewsModel& board) {
    const Review* review = board.detail();
    if (review && review->reply) return Mode::reply;
    return board.detailNeeds() ? Mode::editor : Mode::none;
}

// The initialisers already dereference detail(), so the review must exist before the call. Nothing
// sets mode_ again later; a review that gains a reply needs a new pane to show it.
ReviewDetail::ReviewDetail(ReviewsModel& board, QWidget* parent)
    : QWidget(parent), board_(board), id_(board.detail()->id), mode_(modeFor(board)) {
    const Review& r = *board.detail();
    const Theme& theme = Theme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    // A review without a star value is drawn with zero stars.
    line->addWidget(new RatingStars(double(r.stars.value_or(0)), 14, this));
    line->addWidget(new AppIcon(r.appId, 18, this));
    line->addWidget(plainLabel(QString::fromStdString(shortName(r.app)), Theme::asBody(), this));
    auto* flagLabel = plainLabel(QString::fromStdString(flag(r.cc)), Theme::asBody(), this);
    // Tooltips detect rich text by themselves, so the text is escaped to appear literally.
    flagLabel->setToolTip(QString::fromStdString(r.cc).toUpper().toHtmlEscaped());
    line->addWidget(flagLabel);
    auto* day = plainLabel(ReviewsRules::shortDate(r.date), Theme::asCaption(), this);
    tone(day, theme.secondary);
    line->addWidget(day);
    line->addStretch(1);
    header->addLayout(line);
    if (!r.title.empty()) {
        QFont font = Theme::asBody();
        font.setWeight(QFont::DemiBold);
        header->addWidget(plainLabel(QString::fromStdString(r.title), font, this));
    }
    auto* body = plainLabel(QString::fromStdString(r.body), Theme::asBody(), this);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // At most nine lines are shown, which keeps a long review from crowding out the reply part.
    // With a line spacing of 17 the cap is 153 pixels.
    body->setMaximumHeight(int(9 * QFontMetricsF(Theme::asBody()).lineSpacing()));
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    header->addWidget(body);
    column->addLayout(header);

    auto* topics = new QHBoxLayout;
    topics->setSpacing(8);
    const ReviewTopic topic = ReviewsRules::shownTopic(r.topic);
    topics->addWidget(new TopicChip(topic, this));
    const ReviewRefs same = board.same();
    if (!same.empty()) {
        // Apps are told apart by id for the squares, but names by their short form for the
        // tooltip. Two apps with the same short name therefore give two squares and one name. The
        // set also puts the names in sorted order.
        std::set<std::string> apps, names;
        for (const Review* other : same) {
            apps.insert(other->appId);
            names.insert(shortName(other->app));
        }
        // Three reviews from two apps show as "+3" with two squares, and the tooltip says 3 more
        // across the names. Without such reviews the group is left out.
        auto* group = new SameTopic(topic, int(same.size()), int(apps.size()), this);
        QStringList joined;
        for (const std::string& name : names) joined << QString::fromStdString(name);
        group->setToolTip(("Same topic: " + QString::number(same.size()) + " more across " + joined.join(", "))
                              .toHtmlEscaped());
        topics->addWidget(group);
    }
    topics->addStretch(1);
    column->addLayout(topics);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    // The name is written with its alpha, since the plain form would turn a translucent stroke
    // opaque.
    divider->setStyleSheet(QString("background: %1; border: none;").arg(theme.cardStroke.name(QColor::HexArgb)));
    column->addWidget(divider);

    if (mode_ == Mode::reply) {
        auto* top = new QHBoxLayout;
        auto* ours = plainLabel("Our reply", Theme::asCaption(), this);
        tone(ours, theme.secondary);
        top->addWidget(ours);
        top->addStretch(1);
        // Any state other than PUBLISHED is shown as pending.
        const bool live = r.replyState == std::string("PUBLISHED");
        top->addWidget(new SymbolLabel(live ? "checkmark" : "hourglass", live ? "live" : "pending", this));
        column->addLayout(top);
        // The reply can be dereferenced because this mode is chosen only when the review has one.
        auto* text = plainLabel(QString::fromStdString(*r.reply), Theme::asBody(), this);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* scroll = new QScrollArea(this);
        scroll->setWidget(text);
        // The label follows the viewport's width and wraps there, so a long reply scrolls
        // vertically instead of running off sideways.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        useKitScrollBars(scroll);
        // The scroll area, its viewport and the label each have a background of their own; all
        // three are turned off so that the pane shows through.
        scroll->setAttribute(Qt::WA_TranslucentBackground);
        scroll->viewport()->setAutoFillBackground(false);
        text->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
    } else if (mode_ == Mode::editor) {
        buildEditor(column);
        column->addStretch(1);
    } else {
        auto* none = plainLabel("no reply", Theme::asCaption(), this);
        tone(none, theme.secondary);
        column->addWidget(none);
        column->addStretch(1);
    }
    // Hides the error and sent lines, which are created visible, and sets the first count and
    // button states. Without an editor it returns at once, as those pointers are then still null.
    sync();
}

// Creates the widgets that sync() updates, so it must run before the first sync(). The board must
// already hold a draft, because its text is read without a check.
void ReviewDetail::buildEditor(QVBoxLayout* column) {
    const Theme& theme = Theme::of(this);
    auto* counterRow = new QHBoxLayout;
    counterRow->setSpacing(8);
    auto* title = plainLabel("Reply", Theme::asCaption(), this);
    tone(title, theme.secondary);
    counterRow->addWidget(title);
    bar_ = new CountBar(this);
    counterRow->addWidget(bar_);
    counter_ = plainLabel(countText(0), Theme::asMicro(), this);
    tone(counter_, theme.secondary);
    // Room for a long paste's count, so the text never jumps or clips.
    counter_->setMinimumWidth(int(std::ceil(QFontMetricsF(Theme::asMicro()).horizontalAdvance("000000 / 5,970"))));
    counterRow->addWidget(counter_);
    counterRow->addStretch(1);
    column->addLayout(counterRow);

    editor_ = new QPlainTextEdit(this);
    editor_->setFont(Theme::asBody());
    editor_->setMinimumHeight(130);
    editor_->setFrameShape(QFrame::NoFrame);
    useKitScrollBars(editor_);
    editor_->document()->setDocumentMargin(6);
    // A faint tint of the secondary colour; the style sheet below takes it with its alpha.
    QColor fill = theme.secondary;
    fill.setAlphaF(0.08);
    editor_->setStyleSheet(QString("QPlainTextEdit { background: %1; border-radius: 8px; color: %2; }")
                               .arg(fill.name(QColor::HexArgb), theme.primary.name(QColor::HexArgb)));
    editor_->setAccessibleName("Reply");
    // A reply has no use for tab characters; Tab moves on, as from every other control.
    editor_->setTabChangesFocus(true);
    // The text is loaded before textChanged is connected, so filling the editor does not count as
    // an edit and write back into the draft.
    editor_->setPlainText(board_.draft()->text());
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        // The draft is looked up afresh on each edit and its id compared, because the board may
        // have moved to another review while this pane still exists. Without the comparison the
        // text could land in that review's draft.
        if (ReplyDraft* draft = board_.draft(); draft && draft->reviewId() == id_)
            draft->setText(editor_->toPlainText());
    });
    column->addWidget(editor_);

    error_ = plainLabel({}, Theme::asCaption(), this);
    error_->setWordWrap(true);
    tone(error_, theme.badText);
    column->addWidget(error_);
    sentNote_ = plainLabel("Reply sent", Theme::asCaption(), this);
    tone(sentNote_, theme.goodText);
    column->addWidget(sentNote_);

    auto* buttons = new QHBoxLayout;
    send_ = new ActionButton("Send reply", ActionButton::Look::accent, false, this);
    send_->setDefault(true);
    send_->setToolTip("Nothing is sent until you press Send");
    // The spinner is a child of the button, so it lies on top of it and sync() places it in the
    // button's own coordinates.
    spinner_ = new Spinner(12, send_);
    spinner_->hide();
    // The click only asks; the board's confirmSend() is called from the dialog's result.
    connect(send_, &QPushButton::clicked, this, [this] { openConfirmation(); });
    skip_ = new ActionButton("No reply", this);
    // In a dialog a focused auto-default button takes over the Enter key. With this off, Send
    // reply remains the default even when this button has the focus.
    skip_->setAutoDefault(false);
    connect(skip_, &QPushButton::clicked, this, [this] { board_.skip(); });
    buttons->addWidget(send_);
    buttons->addWidget(skip_);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

// Asks the board first and opens a dialog only if the draft is then confirming. When there is no
// draft, or the request was not taken up, nothing opens.
void ReviewDetail::openConfirmation() {
    board_.askSend();
    ReplyDraft* draft = board_.draft();
    if (!draft || !draft->confirming()) return;
    auto* box = new AlertDialog(AlertDialog::Kind::information, "Send this reply to App Store Connect?",
                                "It shows publicly under the review.", this);
    TextButton* cancel = box->addButton("Cancel");
    TextButton* sendButton = box->addButton("Send");
    // A public, permanent answer is only sent on a deliberate click.
    box->setDefaultButton(cancel);
    box->setCancelButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the dialog in other ways, such as with Escape, also ends here. Everything but a
    // click on Send counts as a cancel, so the board always hears how the question ended.
    connect(box, &QDialog::finished, this, [this, box, sendButton] {
        if (box->clickedButton() == sendButton)
            board_.confirmSend();
        else
            board_.cancelSend();
    });
    // The dialog deletes itself on closing, and the guarded pointer then becomes null, so
    // confirmation() does not return a dead dialog.
    confirmation_ = box;
    // Opening returns at once, which is why the answer is handled in the finished signal and not
    // after this call.
    box->open();
}

// Reads everything from the draft and never writes to it, so it can be called after any change. A
// draft for another review is ignored, and the pane keeps what it last showed.
void ReviewDetail::sync() {
    if (mode_ != Mode::editor) return;
    ReplyDraft* draft = board_.draft();
    if (!draft || draft->reviewId() != id_) return;
    counter_->setText(countText(draft->count()));
    // The cast holds because buildEditor() is the only place that sets bar_, and it stores a
    // CountBar. With a limit of 5,970, a count of 2,985 gives the fraction 0.5.
    static_cast<CountBar*>(bar_)->set(double(draft->count()) / double(ReplyDraft::kLimit), draft->overLimit());
    // The stored error is turned into readable wording before it is shown. Without an error the
    // line is emptied as well as hidden, so no old message remains.
    const std::string raw = draft->error().value_or(QString()).toStdString();
    error_->setText(draft->error() ? QString::fromStdString(UserMessage::connectPlain(raw)) : QString());
    error_->setVisible(draft->error().has_value());
    sentNote_->setVisible(draft->sent());
    send_->setEnabled(board_.canSend());
    // The board is asked too, so a request still running for this review keeps the button busy
    // even if the draft itself is not marked as sending.
    const bool busy = draft->sending() || board_.inFlight(id_);
    send_->setText(busy ? QString() : QStringLiteral("Send reply"));
    // The label is emptied while busy; the minimum width keeps the button from shrinking around
    // the spinner.
    send_->setMinimumWidth(96);
    spinner_->setVisible(busy);
    // Centres the 12-point spinner: in a button of 96 by 32 it goes to 42, 10.
    spinner_->move((send_->width() - 12) / 2, (send_->height() - 12) / 2);
}

void ReviewDetail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    painter.setPen(QPen(faded(theme.secondary, 0.2), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the centre of the one-pixel pen inside the widget, so the outline
    // is neither cut at the edge nor spread over two pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

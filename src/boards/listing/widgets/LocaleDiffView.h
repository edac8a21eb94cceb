#pragma once
// The word-by-word comparison of one locale: name and subtitle rows, the
// keyword chips, the keywords dropped since live and, for US English, the
// tracked phrases the prepared listing forms.

#include <QWidget>

#include "boards/listing/LocaleDiffModel.h"

class LocaleDiffView : public QWidget {
    Q_OBJECT
public:
    // With `scrolls` the panel scrolls inside its outline; without, it is
    // as tall as its content (the board then scrolls as a whole).
    LocaleDiffView(LocaleDiffModel model, bool scrolls, QWidget* parent = nullptr);
    const LocaleDiffModel& model() const { return model_; }

private:
    QWidget* header(QWidget* parent);
    QWidget* head(const std::string& title, int count, int limit, QWidget* parent);
    QWidget* field(const FieldDiff& diff, QWidget* parent);
    QWidget* keywords(QWidget* parent);
    QWidget* phraseTable(QWidget* parent);

    LocaleDiffModel model_;
};

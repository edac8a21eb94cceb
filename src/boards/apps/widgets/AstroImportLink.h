#pragma once
// The small link that opens the Astro importer's sheet: the title with the
// import pictogram. Pressing it runs `before` at once (a sheet closes itself
// there) and opens the importer a quarter of a second later.

#include <functional>

#include <QAbstractButton>

class AstroImportLink : public QAbstractButton {
    Q_OBJECT

public:
    // `open` defaults to the shared importer's open().
    AstroImportLink(const QString& title, std::function<void()> before = {}, std::function<void()> open = {},
                    QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<void()> before_;
    std::function<void()> open_;
};

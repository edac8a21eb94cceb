#pragma once
// The sheet in which the user imports Astro's data: it draws the importer in
// its phases (ready with the found database and a preview line, running with
// a progress bar, failed with the message, done with four count tiles) and
// calls its operations. It sets no field of the importer; closing it only
// runs `dismiss`.

#include <functional>

#include <QDialog>
#include <QWidget>

#include "import/AstroImporter.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

class AstroImportSheet : public QWidget {
public:
    static constexpr int kWidth = 420;

    AstroImportSheet(AstroImporter& model, std::function<void()> dismiss, QWidget* parent = nullptr);

    // The shown phase's buttons, by title; null when the phase has none.
    QPushButton* button(const QString& title) const;
    // The running phase's bar (0 to 1000), null in other phases.
    QProgressBar* progressBar() const { return bar_; }
    // The phase's content as now shown.
    QWidget* phaseContent() const { return content_; }
    // The shown texts of the phase content, in order, for tests.
    QStringList texts() const;

    // The source's path as shown: the home folder written "~".
    static QString shownPath(const AstroImporter::Path& source, const QString& home);
    // "Found 2 apps, 1,234 keywords, 1 day of ranks".
    static QString previewLine(const AstroImporter::Preview& preview);
    // What the import left out of a damaged file; empty when nothing.
    static QString skippedLine(const AstroImport::Summary& summary);

    // The modal dialog that presents a sheet over `parent` until it is closed.
    static QDialog* dialog(AstroImporter& model, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    void renderRunning();
    void loadPreview();
    QWidget* ready();
    QWidget* running();
    QWidget* failed();
    QWidget* done();

    AstroImporter& model_;
    std::function<void()> dismiss_;
    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* progressText_ = nullptr;
    // The stage and inputs the content was built for, so progress texts only
    // update the bar instead of building the phase again.
    std::optional<AstroImporter::Stage> shownStage_;
};

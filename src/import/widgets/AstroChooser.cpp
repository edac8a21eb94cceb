/*
 * Runs a modal file dialog that also takes a folder as its answer. run() returns a path only after
 * accept() has stored one and the dialog has closed as accepted.
 */
#include "import/widgets/AstroChooser.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

AstroChooser::AstroChooser(const AstroImporter::ChooserRequest& request, QWidget* parent) : QFileDialog(parent) {
    // Qt's own panel: the desktop's would not let a folder be chosen in file mode.
    setOption(QFileDialog::DontUseNativeDialog);
    setWindowTitle(request.title);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, request.prompt);
    setFilter(filter() | QDir::Hidden | QDir::AllDirs);
    setDirectory(QString::fromStdString(request.folder.string()));
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        auto* message = new QLabel(request.message, this);
        message->setObjectName("astroChooserMessage");
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        // Adds a new last row across all columns, leaving Qt's own rows in place.
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

void AstroChooser::accept() {
    QStringList files = selectedFiles();
    // With no selection or several, the panel stays open.
    if (files.size() != 1) return;
    // A picked folder is an answer too, where Qt's panel would open it.
    if (QFileInfo(files.front()).isDir()) {
        // Stored before closing, so chosen() is already set when the accepted signal goes out.
        chosen_ = AstroImporter::Path(files.front().toStdString());
        QDialog::accept();
        return;
    }
    chosen_ = AstroImporter::Path(files.front().toStdString());
    QFileDialog::accept();
    // QFileDialog::accept() can refuse, for example when the file does not exist. The panel then
    // stays open and the path must not linger.
    if (result() != QDialog::Accepted) chosen_.reset();
}

std::optional<AstroImporter::Path> AstroChooser::run(const AstroImporter::ChooserRequest& request) {
    AstroChooser chooser(request, QApplication::activeWindow());
    if (chooser.exec() != QDialog::Accepted) return std::nullopt;
    return chooser.chosen();
}

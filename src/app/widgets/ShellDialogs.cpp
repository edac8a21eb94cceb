/*
 * Builds the program's alerts and its CSV save panel, and passes reveal requests on to a file
 * manager function. The static box builders only assemble a dialog; confirmRemoval and askMove run
 * one with exec(), wait for it to close, and turn the clicked button into a yes or no. A box
 * closed without a click counts as no. window_ is a QPointer, so once the main window is destroyed
 * it reads as null instead of dangling.
 */
#include "app/widgets/ShellDialogs.h"

#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/widgets/WindowNotice.h"

ShellDialogs::ShellDialogs(QWidget* window, Reveal reveal)
    : window_(window), reveal_(reveal ? std::move(reveal) : FileManager::reveal) {}

std::unique_ptr<AlertDialog> ShellDialogs::removalBox(const std::string& message, const std::string& informative,
                                                      QWidget* parent) {
    auto alert = std::make_unique<AlertDialog>(AlertDialog::Kind::warning, QString::fromStdString(message),
                                               QString::fromStdString(informative), parent);
    alert->addButton("Remove", TextButton::Role::destructive);
    TextButton* cancel = alert->addButton("Cancel");
    alert->setCancelButton(cancel);
    // Cancel is both the cancel and the default button, so neither Esc nor Return can remove
    // anything; that takes a deliberate press of Remove.
    alert->setDefaultButton(cancel);
    return alert;
}

bool ShellDialogs::confirmRemoval(const std::string& message, const std::string& informative) {
    std::unique_ptr<AlertDialog> alert = removalBox(message, informative, window_);
    alert->exec();
    // clickedButton() is null when the box was closed without a button, so it is tested before the
    // comparison, which would otherwise read null as consent.
    return alert->clickedButton() && alert->clickedButton() != alert->cancelButton();
}

// The user's documents folder when it exists, else the home folder, so the
// panel never opens in whatever folder the program was started from.
QString ShellDialogs::exportFolder() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

std::optional<std::string> ShellDialogs::chooseExportFile(const std::string& suggestedName) {
    QFileDialog panel(window_, "Export Keywords", exportFolder(), "Comma-separated values (*.csv)");
    panel.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one, so "keywords" is returned as "keywords.csv".
    panel.setDefaultSuffix("csv");
    panel.selectFile(QString::fromStdString(suggestedName));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
    return panel.selectedFiles().front().toStdString();
}

void ShellDialogs::showError(const std::string& message, const std::string& informative) {
    AlertDialog::inform(window_, QString::fromStdString(message), QString::fromStdString(informative));
}

void ShellDialogs::reveal(const std::string& path) {
    // The failure callback may run after this call has returned, so it holds its own weak pointer
    // and copy of the path and does not touch this object.
    QPointer<QWidget> window = window_;
    reveal_(path, [window, path] {
        WindowNotice::add(window, FileManager::notShown(path));
    });
}

void ShellDialogs::notice(const std::string& text) { WindowNotice::show(window_, QString::fromStdString(text)); }

std::unique_ptr<AlertDialog> ShellDialogs::moveBox(const MoveToApplications::Prompt& prompt, QWidget* parent) {
    auto box = std::make_unique<AlertDialog>(AlertDialog::Kind::information, QString::fromStdString(prompt.message),
                                             QString::fromStdString(prompt.informative), parent);
    TextButton* show = box->addButton("Show in File Manager");
    TextButton* later = box->addButton("Not Now");
    // Return shows the folder; Esc or a box closed any other way does not.
    box->setCancelButton(later);
    box->setDefaultButton(show);
    return box;
}

std::unique_ptr<AlertDialog> ShellDialogs::aboutBox(const ShellLinks::About& about, QWidget* parent) {
    auto box = std::make_unique<AlertDialog>(
        AlertDialog::Kind::information,
        QString("Ostralyn %1 (%2)").arg(QString::fromStdString(about.version), QString::fromStdString(about.build)),
        "Keyword research and rank tracking for App Store apps.", parent);
    box->setWindowTitle("About Ostralyn");
    TextButton* ok = box->addButton("OK");
    // The single button takes both roles, so Return and Esc each close the box.
    box->setCancelButton(ok);
    box->setDefaultButton(ok);
    return box;
}

bool ShellDialogs::askMove(const MoveToApplications::Prompt& prompt) {
    std::unique_ptr<AlertDialog> box = moveBox(prompt, window_);
    box->exec();
    TextButton* clicked = box->clickedButton();
    // Closing the box without choosing gives the same answer as "Not Now".
    return clicked && clicked != box->cancelButton();
}

#include "app/widgets/ShellDialogs.h"

#include <filesystem>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

const char* const kFileManager = "org.freedesktop.FileManager1";

bool fileManagerOffered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (bus.interface()->isServiceRegistered(kFileManager)) return true;
    QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "ListActivatableNames");
    QDBusMessage answer = bus.call(ask, QDBus::Block, 2000);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
           answer.arguments().front().toStringList().contains(kFileManager);
}

}  // namespace

namespace FileManager {

QUrl folderOf(const std::string& path) {
    std::filesystem::path file(path);
    std::filesystem::path folder = std::filesystem::is_directory(file) ? file : file.parent_path();
    return QUrl::fromLocalFile(QString::fromStdString(folder.string()));
}

void reveal(const std::string& path) {
    if (fileManagerOffered()) {
        QDBusMessage show = QDBusMessage::createMethodCall(kFileManager, "/org/freedesktop/FileManager1",
                                                           kFileManager, "ShowItems");
        show << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
        if (QDBusConnection::sessionBus().send(show)) return;
    }
    QDesktopServices::openUrl(folderOf(path));
}

}  // namespace FileManager

ShellDialogs::ShellDialogs(QWidget* window, std::function<void(const std::string&)> reveal)
    : window_(window), reveal_(reveal ? std::move(reveal) : FileManager::reveal) {}

bool ShellDialogs::confirmRemoval(const std::string& message, const std::string& informative) {
    QMessageBox box(QMessageBox::Warning, "Ostralyn", QString::fromStdString(message), QMessageBox::NoButton,
                    window_);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QString::fromStdString(informative));
    QPushButton* remove = box.addButton("Remove", QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == remove;
}

std::optional<std::string> ShellDialogs::chooseExportFile(const std::string& suggestedName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString start = folder.isEmpty() ? QString::fromStdString(suggestedName)
                                     : folder + "/" + QString::fromStdString(suggestedName);
    QString chosen = QFileDialog::getSaveFileName(window_, "Export Keywords", start, "Comma-separated values (*.csv)");
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

void ShellDialogs::showError(const std::string& message, const std::string& informative) {
    QMessageBox box(QMessageBox::Warning, "Ostralyn", QString::fromStdString(message), QMessageBox::Ok, window_);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QString::fromStdString(informative));
    box.exec();
}

void ShellDialogs::reveal(const std::string& path) { reveal_(path); }

std::unique_ptr<QMessageBox> ShellDialogs::moveBox(const MoveToApplications::Prompt& prompt, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, "Ostralyn",
                                             QString::fromStdString(prompt.message), QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QString::fromStdString(prompt.informative));
    box->addButton("Show in File Manager", QMessageBox::AcceptRole);
    QPushButton* later = box->addButton("Not Now", QMessageBox::RejectRole);
    // A stray Return, or a box closed any other way, must never hand the
    // program's folder to another program: only a click on Show does that.
    box->setDefaultButton(later);
    box->setEscapeButton(later);
    return box;
}

bool ShellDialogs::askMove(const MoveToApplications::Prompt& prompt) {
    std::unique_ptr<QMessageBox> box = moveBox(prompt, window_);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    return clicked && box->buttonRole(clicked) == QMessageBox::AcceptRole;
}

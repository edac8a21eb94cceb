/*
 * Starts other programs without blocking and reports a failure through a callback. open() lets web
 * and mail addresses through to launch(), which runs the opener named in the shared setup.
 * reveal() asks the file manager over the session bus first and falls back to launch() with the
 * folder's address. The process and watcher objects belong to the application and delete
 * themselves once their outcome is known, so several hand-offs can be under way together.
 */
#include "app/widgets/Handoff.h"

#include <filesystem>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>

namespace {

// Made on first use and read at the time of a hand-off, so setSetup() affects the ones that follow
// it.
Handoff::Setup& setup() {
    static Handoff::Setup value;
    return value;
}

const char* const kFileManager = "org.freedesktop.FileManager1";

// Runs the opener with no input or output of ours, so a program it starts
// outlives it and this process. A start that fails or a failure status is
// told to `failed`.
void launch(const QString& argument, Handoff::Failed failed) {
    // Owned by the application, so the widget that asked may go away while the opener runs.
    auto* process = new QProcess(qApp);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // After a failed start QProcess emits no finished(), so this handler has to report it. Other
    // errors, such as a crash, are left to the handler below, or `failed` could be called twice.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        if (failed) failed();
    });
    QObject::connect(process, &QProcess::finished, process, [process, failed](int status, QProcess::ExitStatus how) {
        process->deleteLater();
        if ((how != QProcess::NormalExit || status != 0) && failed) failed();
    });
    // The address is one argument of its own and passes through no shell. Starting comes last so
    // that both handlers are already connected.
    process->start(setup().opener, {argument});
}

}  // namespace

namespace Handoff {

void setSetup(const Setup& value) { setup() = value; }

void open(const QUrl& address, Failed failed) {
    const QString scheme = address.scheme();
    if (!address.isValid() || (scheme != "https" && scheme != "http" && scheme != "mailto")) {
        if (failed) failed();
        return;
    }
    launch(address.toString(QUrl::FullyEncoded), std::move(failed));
}

}  // namespace Handoff

namespace FileManager {

QUrl folderOf(const std::string& path) {
    std::filesystem::path file(path);
    std::filesystem::path folder = std::filesystem::is_directory(file) ? file : file.parent_path();
    return QUrl::fromLocalFile(QString::fromStdString(folder.string()));
}

QString notShown(const std::string& path) {
    return QString::fromStdString("No file manager could show " + path + ".");
}

void reveal(const std::string& path, Handoff::Failed failed) {
    const QString folder = folderOf(path).toString(QUrl::FullyEncoded);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!setup().fileManagerService || !bus.isConnected()) return launch(folder, std::move(failed));
    QDBusMessage show =
        QDBusMessage::createMethodCall(kFileManager, "/org/freedesktop/FileManager1", kFileManager, "ShowItems");
    show << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
    // Without the service (or when it fails) the folder goes to the opener.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(show), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, failed = std::move(failed)] {
                         watcher->deleteLater();
                         // A reply without an error ends the matter; `failed` is called only if
                         // the fallback fails as well.
                         if (watcher->isError()) launch(folder, failed);
                     });
}

}  // namespace FileManager

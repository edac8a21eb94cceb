#pragma once
// The modal pieces the root model asks for, drawn with Qt: the removal
// question, the save panel for CSV, the error alert and the reveal of a
// written file in the desktop's file manager.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "app/MoveToApplications.h"
#include "app/ShellServices.h"

namespace FileManager {

// Shows `path` in the file manager: selected, through the desktop's
// org.freedesktop.FileManager1 service when the session bus offers it,
// else by opening its folder.
void reveal(const std::string& path);
// The folder address opened when there is no file manager service.
QUrl folderOf(const std::string& path);

}  // namespace FileManager

class ShellDialogs : public ShellUi {
public:
    // Alerts hang from `window` (may be null); `reveal` defaults to FileManager::reveal.
    explicit ShellDialogs(QWidget* window, std::function<void(const std::string&)> reveal = {});

    void setWindow(QWidget* window) { window_ = window; }

    bool confirmRemoval(const std::string& message, const std::string& informative) override;
    std::optional<std::string> chooseExportFile(const std::string& suggestedName) override;
    void showError(const std::string& message, const std::string& informative) override;
    void reveal(const std::string& path) override;
    // The move question; true when "Show in File Manager" was chosen.
    bool askMove(const MoveToApplications::Prompt& prompt);

    // The move question's box, not yet shown (the snapshot draws it too).
    static std::unique_ptr<QMessageBox> moveBox(const MoveToApplications::Prompt& prompt, QWidget* parent);

private:
    QPointer<QWidget> window_;
    std::function<void(const std::string&)> reveal_;
};

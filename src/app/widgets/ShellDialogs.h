#pragma once
// The modal pieces the root model asks for: the removal question and the
// error alert (kit alerts over the main window), the save panel for CSV and
// the reveal of a written file in the desktop's file manager.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/MoveToApplications.h"
#include "app/ShellLinks.h"
#include "app/ShellServices.h"
#include "app/widgets/Handoff.h"
#include "ui/kit/AlertDialog.h"

class ShellDialogs : public ShellUi {
public:
    using Reveal = std::function<void(const std::string&, Handoff::Failed)>;
    // Alerts hang from `window` (may be null); `reveal` defaults to FileManager::reveal.
    explicit ShellDialogs(QWidget* window, Reveal reveal = {});

    void setWindow(QWidget* window) { window_ = window; }

    bool confirmRemoval(const std::string& message, const std::string& informative) override;
    std::optional<std::string> chooseExportFile(const std::string& suggestedName) override;
    void showError(const std::string& message, const std::string& informative) override;
    void reveal(const std::string& path) override;
    void notice(const std::string& text) override;
    // The move question; true when "Show in File Manager" was chosen.
    bool askMove(const MoveToApplications::Prompt& prompt);

    // The removal question, not yet shown: "Remove" (destructive), then the default "Cancel".
    static std::unique_ptr<AlertDialog> removalBox(const std::string& message, const std::string& informative,
                                                   QWidget* parent);
    // The move question's box, not yet shown (the snapshot draws it too).
    static std::unique_ptr<AlertDialog> moveBox(const MoveToApplications::Prompt& prompt, QWidget* parent);

    // The About box: the program's name and version and what it is for.
    static std::unique_ptr<AlertDialog> aboutBox(const ShellLinks::About& about, QWidget* parent);
    // Where the CSV save panel opens.
    static QString exportFolder();

private:
    QPointer<QWidget> window_;
    Reveal reveal_;
};

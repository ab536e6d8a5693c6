/*
 * Supplies two prompt sets: QtPrompts shows a modal critical message box and a Qt folder chooser,
 * each parented to the current owner page; StderrPrompts prints messages to a stream and never
 * chooses a folder. Byte strings pass through ShownText on the way in and Bytes on the way out.
 */
#include "ui/prompts_qt.h"

#include "ui/text.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace rigup::ui {

void QtPrompts::ShowError(const std::string& caption, const std::string& text)
{
    // The owner is a QPointer, so after the owning page is deleted it yields null and the box is
    // top-level.
    QMessageBox box(QMessageBox::Critical, ShownText(caption), ShownText(text), QMessageBox::Ok,
                    Owner());
    box.exec();
}

std::optional<std::string> QtPrompts::ChooseFolder(const std::string& caption,
                                                   const std::string& instruction,
                                                   const std::string& root,
                                                   const std::string& selected)
{
    QFileDialog dialog(Owner(), ShownText(caption) + QStringLiteral(" - ") + ShownText(instruction));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Qt's own dialog, so the LookIn label and the sidebar set below take effect.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLabelText(QFileDialog::LookIn, ShownText(instruction));
    QString start = ShownText(selected);
    // A selected folder that does not exist falls back to the root as the starting place.
    if (!QDir(start).exists())
        start = ShownText(root);
    dialog.setDirectory(start);
    if (!root.empty()) {
        // The chooser cannot be rooted; at least it does not start above the root.
        dialog.setSidebarUrls({QUrl::fromLocalFile(ShownText(root))});
    }
    // Cancel, or an accept with nothing selected, yields no folder, and callers leave their field
    // unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return Bytes(dialog.selectedFiles().front());
}

void StderrPrompts::ShowError(const std::string& caption, const std::string& text)
{
    std::fprintf(out_, "%s: %s\n", caption.c_str(), text.c_str());
    // Flushed so each message appears at once even if the process ends soon after.
    std::fflush(out_);
}

std::optional<std::string> StderrPrompts::ChooseFolder(const std::string&, const std::string&,
                                                       const std::string&, const std::string&)
{
    // Unattended runs never pick a folder, so the typed or default value stays.
    return std::nullopt;
}

}  // namespace rigup::ui

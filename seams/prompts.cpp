/*
 * Implements the prompt interface with real Qt modal dialogs, each parented to the active window
 * and run with exec. It also gives the base class fallbacks for Yes/No questions and caller-built
 * file dialogs. Cancelling a dialog comes back as an empty optional or a false answer. The base
 * run_file_dialog forwards to open_file or save_file.
 */
#include "seams/prompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

#include "render/colour.h"

namespace zolt {

void QtPrompts::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, caption_, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

std::optional<QString> QtPrompts::open_file(const FileDialogSpec& spec)
{
    QFileDialog dialog(QApplication::activeWindow(), spec.title, spec.initial_dir, spec.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!spec.file_name.isEmpty())
        dialog.selectFile(spec.file_name);
    // Accepted with nothing selected also counts as a cancel, so first() is only reached on a
    // non-empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtPrompts::save_file(const FileDialogSpec& spec)
{
    QFileDialog dialog(QApplication::activeWindow(), spec.title, spec.initial_dir, spec.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(spec.default_suffix);
    // The spec asks for confirmation while Qt's option suppresses it, hence the negation; the
    // default true keeps Qt's overwrite prompt.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.confirm_overwrite);
    if (!spec.file_name.isEmpty())
        dialog.selectFile(spec.file_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<std::uint32_t> QtPrompts::choose_colour(const ColourDialogSpec& spec)
{
    // Custom colours come as "colorA=RRGGBB"-style lines in the model's byte order.
    int index = 0;
    for (const QString& line : spec.custom_colors) {
        // A line without '=' gives eq of -1, so mid(0) parses the whole line; the eq > 0 test
        // rejects it even when that parses. For "colorA=FF0000", eq is 6 and value 0xFF0000. Valid
        // lines fill slots from 0 in order, and lines past customCount are dropped.
        const int eq = line.indexOf('=');
        bool ok = false;
        const std::uint32_t value = line.mid(eq + 1).toUInt(&ok, 16);
        if (eq > 0 && ok && index < QColorDialog::customCount())
            QColorDialog::setCustomColor(index++, to_qcolor(value));
    }
    const QColor chosen = QColorDialog::getColor(to_qcolor(spec.color), QApplication::activeWindow());
    // getColor returns an invalid colour when cancelled.
    if (!chosen.isValid())
        return std::nullopt;
    return from_qcolor(chosen);
}

QAction* QtPrompts::popup(QMenu& menu, const QPoint& screen_pos)
{
    return menu.exec(screen_pos);
}

std::optional<QString> QtPrompts::choose_folder(const QString& title, const QString& start)
{
    const QString dir = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, start);
    // An empty path from getExistingDirectory means cancel.
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

int QtPrompts::run_modal(QDialog& dialog)
{
    return dialog.exec();
}

bool Prompts::ask_yes_no(const QString&)
{
    return false;
}

std::optional<QString> Prompts::run_file_dialog(QFileDialog&, const FileDialogSpec& spec, bool save)
{
    // The caller's dialog is ignored; the plain dialog is built from spec alone.
    return save ? save_file(spec) : open_file(spec);
}

bool QtPrompts::ask_yes_no(const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption_, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::run_file_dialog(QFileDialog& dialog, const FileDialogSpec&, bool)
{
    // A picture chosen in a window opened from the dialog closes it as
    // cancelled; the caller knows that case and reads its own result.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

}  // namespace zolt

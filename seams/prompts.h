#pragma once
// Every modal interaction of the window and the dialogs goes through here, so tests can
// script the answers and nothing ever blocks on a real dialog.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QAction;
class QDialog;
class QFileDialog;
class QMenu;

namespace zolt {

struct FileDialogSpec {
    QString title;
    QString filter;       // Qt filter syntax, e.g. "スケルトン (*.qdf)"
    QString initial_dir;  // with trailing separator, or empty
    QString file_name;    // proposed name
    QString default_suffix;
    bool confirm_overwrite = true;  // save dialogs only
};

struct ColourDialogSpec {
    std::uint32_t color = 0xFFFFFF;  // starting colour
    QStringList custom_colors;       // "colorA=FFFFFF" lines
    bool full_open = true;
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // Message box with one text and an OK button.
    virtual void message(const QString& text) = 0;
    virtual std::optional<QString> open_file(const FileDialogSpec& spec) = 0;
    virtual std::optional<QString> save_file(const FileDialogSpec& spec) = 0;
    // The chosen colour, or nothing on cancel.
    virtual std::optional<std::uint32_t> choose_colour(const ColourDialogSpec& spec) = 0;
    // Shows a popup at a screen point; the chosen item is triggered as the
    // real menu would trigger it. Returns it, or null when dismissed.
    virtual QAction* popup(QMenu& menu, const QPoint& screen_pos) = 0;
    virtual std::optional<QString> choose_folder(const QString& title, const QString& start) = 0;
    // Runs a dialog modally; returns its result code.
    virtual int run_modal(QDialog& dialog) = 0;
    // A Yes/No question; true for Yes. Prompts that cannot ask answer No, the
    // answer that changes nothing.
    virtual bool ask_yes_no(const QString& text);
    // Runs a file dialog the caller has built (the picture dialogs add their
    // panel to it); the chosen file, or nothing on cancel. Prompts without
    // windows run their plain open or save dialog instead.
    virtual std::optional<QString> run_file_dialog(QFileDialog& dialog, const FileDialogSpec& spec, bool save);
};

// The real dialogs.
class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QString caption) : caption_(std::move(caption)) {}
    void message(const QString& text) override;
    std::optional<QString> open_file(const FileDialogSpec& spec) override;
    std::optional<QString> save_file(const FileDialogSpec& spec) override;
    std::optional<std::uint32_t> choose_colour(const ColourDialogSpec& spec) override;
    QAction* popup(QMenu& menu, const QPoint& screen_pos) override;
    std::optional<QString> choose_folder(const QString& title, const QString& start) override;
    int run_modal(QDialog& dialog) override;
    bool ask_yes_no(const QString& text) override;
    std::optional<QString> run_file_dialog(QFileDialog& dialog, const FileDialogSpec& spec, bool save) override;

private:
    QString caption_;
};

}  // namespace zolt

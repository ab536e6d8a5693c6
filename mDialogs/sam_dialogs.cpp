/*
 * Supplies the default picture filter and a sorted, duplicate-free list of chosen files, and keeps
 * the count, size and name properties in their ranges. run shows either the common dialog or
 * SamFileDialog through prompts, then fills file_name and selected_files from whichever of them
 * reported the choice; each Execute only supplies its title and save flag.
 */
#include "mDialogs/sam_dialogs.h"

#include <algorithm>

#include "mDialogs/pages/page_list.h"
#include "mDialogs/windows/sam_file_dialog.h"

namespace zolt {

QString default_picture_filter()
{
    return QStringLiteral(
        "All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;"
        "JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp);;"
        "Icons (*.ico);;Enhanced Metafiles (*.emf);;Metafiles (*.wmf)");
}

void add_selected_file(QStringList& files, const QString& path)
{
    // A binary search with picture_name_less, so the list must already be sorted by that order; a
    // path that is already there is not added again.
    const auto at = std::lower_bound(files.begin(), files.end(), path, picture_name_less);
    if (at != files.end() && *at == path)
        return;
    files.insert(at, path);
}

TOpenSamDialog::TOpenSamDialog()
{
    filter = default_picture_filter();
}

void TOpenSamDialog::SetSamnaileCount(int value)
{
    // A value outside the range is ignored and the old value is kept.
    if (value >= 20 && value <= 300)
        samnaile_count_ = value;
}

void TOpenSamDialog::SetSamnaileSize(int value)
{
    if (value >= 70 && value <= 240)
        samnaile_size_ = value;
}

void TOpenSamDialog::SetSamnaileName(const QString& value)
{
    if (value == samnaile_name_)
        return;
    // ".001" anywhere in the name counts: "ImgList" becomes "ImgList.001", while "a.001b" stays as
    // it is.
    samnaile_name_ = value.contains(QLatin1String(".001")) ? value : value + QStringLiteral(".001");
}

bool TOpenSamDialog::run(Prompts& prompts, const QString& default_title, bool save)
{
    state_.chosen_in_window = false;
    if (title.isEmpty())
        title = default_title;
    state_.selected_files.clear();
    std::optional<QString> chosen;
    if (Options & ofOldStyleDialog) {
        chosen = save ? prompts.save_file(*this) : prompts.open_file(*this);
    } else {
        SamFileDialog dialog(*this, prompts, save);
        // A picture chosen in a window of the dialog is already file_name.
        chosen = prompts.run_file_dialog(dialog, *this, save);
    }
    // When a window of the dialog chose the picture, file_name is already set and is not
    // overwritten.
    if (chosen && !state_.chosen_in_window)
        file_name = *chosen;
    // A single choice with nothing else selected becomes the only selected file.
    if (chosen && state_.selected_files.isEmpty())
        state_.selected_files << file_name;
    return state_.chosen_in_window || chosen.has_value();
}

bool TOpenSamDialog::Execute(Prompts& prompts)
{
    return run(prompts, QStringLiteral("開く"), false);
}

bool TSaveSamDialog::Execute(Prompts& prompts)
{
    return run(prompts, QStringLiteral("名前を付けて保存"), true);
}

}  // namespace zolt

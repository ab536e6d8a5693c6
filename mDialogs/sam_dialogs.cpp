#include "mDialogs/sam_dialogs.h"

namespace zolt {

QString default_picture_filter()
{
    return QStringLiteral(
        "All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;"
        "JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp);;"
        "Icons (*.ico);;Enhanced Metafiles (*.emf);;Metafiles (*.wmf)");
}

TOpenSamDialog::TOpenSamDialog()
{
    filter = default_picture_filter();
}

void TOpenSamDialog::SetSamnaileCount(int value)
{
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
    samnaile_name_ = value.contains(QLatin1String(".001")) ? value : value + QStringLiteral(".001");
}

bool TOpenSamDialog::run(Prompts& prompts, const QString& default_title, bool save)
{
    chosen_in_window_ = false;
    if (title.isEmpty())
        title = default_title;
    selected_files_.clear();
    // The picture panel and thumbnail pages are not attached yet: every run
    // is the plain common dialog.
    const std::optional<QString> chosen = save ? prompts.save_file(*this) : prompts.open_file(*this);
    if (chosen)
        file_name = *chosen;
    if (chosen && selected_files_.isEmpty())
        selected_files_ << file_name;
    return chosen_in_window_ || chosen.has_value();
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

#pragma once
// TOpenSamDialog / TSaveSamDialog: the common file dialogs for pictures, with
// the thumbnail properties they carry. This is the plain variant: Execute runs
// the common dialog without the picture panel.

#include <QString>
#include <QStringList>

#include "seams/prompts.h"

namespace zolt {

enum class TSaveMode { smJpeg, smBitmap };
enum class TZoomMode { ReSampling, BiLinear };

// Option bits of the common dialog that matter here.
enum TOpenOption : unsigned {
    ofHideReadOnly = 1u << 0,
    ofPathMustExist = 1u << 1,
    ofFileMustExist = 1u << 2,
    ofOverwritePrompt = 1u << 3,
    ofOldStyleDialog = 1u << 4,
};

// The filter of every picture format the picture loader knows.
QString default_picture_filter();

// The common dialog's own properties come from FileDialogSpec: `title`,
// `filter`, `initial_dir`, `file_name`, `default_suffix`.
class TOpenSamDialog : public FileDialogSpec {
public:
    TOpenSamDialog();
    virtual ~TOpenSamDialog() = default;

    int FilterIndex = 1;
    unsigned Options = 0;

    bool SaveSamnaile = true;
    TSaveMode SaveMode = TSaveMode::smJpeg;
    TZoomMode ZoomMode = TZoomMode::ReSampling;
    QString LBtnCaption = QStringLiteral("新ｻﾑﾈｲﾙ");
    QString RBtnCaption = QStringLiteral("旧ｻﾑﾈｲﾙ");
    bool ShowHint = true;
    QString LBtnHint = QStringLiteral("サムネイルを新規に作成");
    QString RBtnHint = QStringLiteral("前回のムネイルページを表示");
    bool ShowErorr = true;

    int SamnaileCount() const { return samnaile_count_; }
    void SetSamnaileCount(int value);  // 20..300, others ignored
    int SamnaileSize() const { return samnaile_size_; }
    void SetSamnaileSize(int value);  // 70..240, others ignored
    const QString& SamnaileName() const { return samnaile_name_; }
    void SetSamnaileName(const QString& value);  // ".001" appended when missing

    // Runs the dialog through `prompts`; true when a file was chosen, which
    // is then in `file_name`.
    virtual bool Execute(Prompts& prompts);

    const QStringList& selected_files() const { return selected_files_; }

protected:
    bool run(Prompts& prompts, const QString& default_title, bool save);

    QStringList selected_files_;  // full paths, sorted, no duplicates
    bool chosen_in_window_ = false;

private:
    int samnaile_count_ = 100;
    int samnaile_size_ = 90;
    QString samnaile_name_ = QStringLiteral("ImgList.001");
};

class TSaveSamDialog : public TOpenSamDialog {
public:
    bool Execute(Prompts& prompts) override;
};

}  // namespace zolt

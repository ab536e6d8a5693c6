#pragma once
// TOpenSamDialog / TSaveSamDialog: the common file dialogs for pictures with
// the picture panel on their right, the thumbnail pages and the preview
// (mDialogs/windows/). These objects hold the published properties and what
// survives from one run to the next; the windows exist only during a run.

#include <QString>
#include <QStringList>
#include <array>

#include "mDialogs/pages/thumbnail_session.h"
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

// What the component keeps between runs, and the run's result state that the
// windows set.
struct SamDialogState {
    DialogPagingState paging;            // current_page, error_state
    bool preview_fit_screen = false;     // the preview's ZOOMOUT choice
    std::array<int, max_pages + 1> scroll_positions{};
    QStringList selected_files;          // full paths, sorted, no duplicates
    bool chosen_in_window = false;
};

// Adds `path` to the sorted list unless it is there.
void add_selected_file(QStringList& files, const QString& path);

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

    const QStringList& selected_files() const { return state_.selected_files; }
    SamDialogState& state() { return state_; }

protected:
    bool run(Prompts& prompts, const QString& default_title, bool save);

    SamDialogState state_;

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

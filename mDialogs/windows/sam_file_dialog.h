#pragma once
// One run of a picture dialog: Qt's own (non-native) file dialog with the
// picture panel on its right, and the operations of the panel's buttons —
// new and old thumbnails with the thumbnail window, the preview, and the
// live progress while a page is built.

#include <QFileDialog>
#include <functional>
#include <memory>
#include <optional>

#include "mDialogs/pages/thumbnail_session.h"
#include "mDialogs/windows/cache_place.h"
#include "mDialogs/windows/picture_panel.h"

namespace zolt {

class Prompts;
class TOpenSamDialog;
class SamnailForm;
struct SamDialogState;

class SamFileDialog : public QFileDialog {
public:
    SamFileDialog(TOpenSamDialog& owner, Prompts& prompts, bool save);
    ~SamFileDialog() override;

    PicturePanel* panel() const { return panel_; }

    // The panel follows the dialog's current file.
    void selection_changed(const QString& path);
    // The two big buttons and the preview button of the panel.
    void new_thumbnails();
    void old_thumbnails();
    void preview_from_panel();

    // For the windows of this run.
    TOpenSamDialog& owner() { return owner_; }
    SamDialogState& state();
    Prompts& prompts() { return prompts_; }
    ThumbnailSession* session() { return session_.get(); }
    CacheStore* store() { return store_.get(); }
    const QString& picture_folder() const { return picture_folder_; }
    // The picture chosen in the thumbnail or preview window becomes the
    // owner's file name.
    void choose(const QString& path);
    // The folder's pictures as a page build lists them now.
    std::vector<std::string> list_pictures() const;
    // Runs `build` with the dialog disabled, the progress window and the
    // panel's bar shown once a page is being drawn, and the panel's preview
    // following the thumbnails; `form` is hidden meanwhile if given.
    void run_build(const std::function<void(const BuildHooks&)>& build);
    // The preview window over `file`; true when a picture was chosen in it,
    // then in `chosen`.
    bool run_preview(const QString& file, QString& chosen);

private:
    FolderView folder_view() const;
    void make_session();
    void end_session();
    void show_samnail_form();
    void refresh_panel();
    // Where the pages of the dialog's folder live: worked out once per folder
    // for the panel's clicks, afresh when `fresh` (a session starts).
    const CachePlace& cache_place(bool fresh = false);

    TOpenSamDialog& owner_;
    Prompts& prompts_;
    PicturePanel* panel_ = nullptr;
    SamnailForm* form_ = nullptr;
    std::unique_ptr<CacheStore> store_;
    std::unique_ptr<ThumbnailSession> session_;
    QString picture_folder_;
    std::optional<CachePlace> place_;
    QString place_key_;  // the folder and cache name place_ was worked out for
    QString current_;
};

}  // namespace zolt

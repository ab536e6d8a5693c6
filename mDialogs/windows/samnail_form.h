#pragma once
// The thumbnail window "一覧表示": one page of thumbnails in a scroll box
// under a toolbar, with selection marks, choosing, paging, the preview and
// the file operations (delete, rename, copy).

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <functional>

#include "mDialogs/cache/page_file.h"

namespace zolt {

class SamFileDialog;
class ThumbnailSession;

// The page image: paints the session's page and reports the mouse.
class PageImage : public QWidget {
public:
    explicit PageImage(QWidget* parent) : QWidget(parent) {}
    const QImage* image = nullptr;
    std::function<void(QMouseEvent*)> pressed;
    std::function<void(QMouseEvent*)> double_clicked;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class SamnailForm : public QDialog {
public:
    explicit SamnailForm(SamFileDialog& run);

    // Sizes the page image to the session's page and sets the labels and
    // buttons from the paging state.
    void show_page();
    bool picture_chosen() const { return chosen_; }
    // Hidden and shown again around builds without ending the modal run.
    void suspend();
    void resume();

    QToolButton* ok_button;
    QToolButton* cancel_button;
    QToolButton* back_button;
    QToolButton* next_button;
    QToolButton* rebuild_button;
    QToolButton* continuous_button;
    QToolButton* preview_button;
    QLabel* page_label;
    QLabel* size_label;
    QScrollArea* scroll;
    PageImage* page;
    QLineEdit* edit;
    QMenu* menu;
    QAction* preview_item;
    QAction* delete_item;
    QAction* rename_item;
    QAction* copy_item;

    // The handlers, also reached through the widgets.
    void page_pressed(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint global);
    void page_double_clicked();
    void ok_clicked();
    void back();
    void forward();
    void rebuild();
    void continuous();
    void preview();
    void delete_picture();
    void start_rename();
    void start_copy();
    void edit_entered();

    int scroll_position() const;
    void scroll_to(int y);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    ThumbnailSession& session();
    void set_selection_enabled(bool on);
    void set_paging_buttons();
    void draw_mark(const ThumbCell& cell);
    void restore_cell(const ThumbCell& cell);
    void draw_caption(const ThumbCell& cell, const QString& name);
    ThumbCell* selected_cell();
    int page_first() const;
    bool first_selected_exists();
    // The marks of the selected pictures on this page, on a clean copy.
    void redraw_marks();
    // The selected cell when the first selected picture still exists.
    const ThumbCell* cell_to_edit();
    void place_edit(const ThumbCell& cell, const QString& text);
    void after_build();
    void save_current_page();

    SamFileDialog& run_;
    bool chosen_ = false;
    int selected_position_ = 0;
    enum class EditPurpose { None, Rename, Copy } edit_purpose_ = EditPurpose::None;
};

}  // namespace zolt

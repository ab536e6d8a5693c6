#pragma once
// The preview window "プレビュー": one picture full-screen, either at its own
// size in a scroll box (ZOOMIN) or shrunk to the screen (ZOOMOUT), stepping
// through the pictures of its folder; a double-click chooses it.

#include <QDialog>
#include <QImage>
#include <QScrollArea>
#include <QStringList>
#include <QToolButton>

namespace zolt {

class StretchImage;

class PreviewForm : public QDialog {
public:
    // `fit_screen` is the component's choice, kept for its life; `first` the
    // picture shown first (the panel's, perhaps a thumbnail of `file`), or
    // null to load `file`.
    PreviewForm(bool& fit_screen, const QString& file, const QImage& first);

    const QString& preview_file() const { return preview_file_; }
    QString chosen_file() const { return chosen_; }

    QToolButton* back_button;
    QToolButton* next_button;
    QToolButton* zoom_in;
    QToolButton* zoom_out;
    StretchImage* picture;
    QScrollArea* scroll;

    void step(int direction);  // -1 戻る, +1 進む
    void choose();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void show_picture(const QImage& image);
    void set_zoom(bool fit);

    bool& fit_screen_;
    QWidget* canvas_ = nullptr;
    QString preview_file_;
    QImage image_;
    QString chosen_;
};

// The pictures of `folder` the preview steps through: the five extensions,
// in the toolkit's case-insensitive order.
QStringList preview_folder_list(const QString& folder);

}  // namespace zolt

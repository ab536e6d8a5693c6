#pragma once

#include "editor/help/help_file.h"

#include <QString>
#include <QWidget>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

namespace zolt {

// The help finder: a non-modal window with the contents ("目次") and the
// keyword index ("キーワード") of one help file beside the text of a topic.
// Problems with the file are shown as a message inside the window.
class HelpWindow : public QWidget {
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Reads and shows the help file at `path`, or a message about why not.
    void load_file(const QString& path);

    QString file_path() const { return path_; }
    bool has_document() const { return !doc_.topics.empty(); }
    const HelpDocument& document() const { return doc_; }

    void show_topic(int topic);
    int current_topic() const { return current_; }
    QString message() const { return message_; }

    QTabWidget* tabs() const { return tabs_; }
    QListWidget* contents_list() const { return contents_; }
    QListWidget* index_list() const { return index_; }
    QLineEdit* index_search() const { return search_; }
    QTextBrowser* text_view() const { return text_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show_document(HelpDocument doc);
    void show_message(const QString& message);
    void search_index(const QString& text);
    void open_index_row(int row);

    QTabWidget* tabs_ = nullptr;
    QListWidget* contents_ = nullptr;
    QListWidget* index_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTextBrowser* text_ = nullptr;

    QString path_;
    HelpDocument doc_;
    QString message_;
    int current_ = -1;
};

}  // namespace zolt

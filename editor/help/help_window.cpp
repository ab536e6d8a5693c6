/*
 * Builds the help finder, a window holding a tabbed contents list and keyword index beside a text
 * view, all filled from one parsed help file. load_file reads and parses the file, then hands the
 * result to show_document, or a reason to show_message, which empties the lists and disables the
 * tabs. Choosing a contents row, an index row or a search match ends in show_topic. Index items
 * carry their topic number in Qt::UserRole. Lists are refilled with their signals blocked so that
 * filling never opens a topic.
 */
#include "editor/help/help_window.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace zolt {

namespace {

const QString kWindowTitle = QStringLiteral("Quillwork ヘルプ");

QString shown_title(const HelpTopic& topic)
{
    return topic.title.isEmpty() ? QStringLiteral("（無題）") : topic.title;
}

QString error_text(HelpError error)
{
    switch (error) {
    case HelpError::None:
        break;
    case HelpError::TooLarge:
        return QStringLiteral("ヘルプファイルが大きすぎます。");
    case HelpError::NotAHelpFile:
        return QStringLiteral("ヘルプファイルの形式ではありません。");
    case HelpError::UnsupportedVersion:
        return QStringLiteral("このヘルプファイルの版には対応していません。");
    case HelpError::NoTopics:
        return QStringLiteral("ヘルプファイルに項目がありません。");
    }
    return {};
}

}  // namespace

// Qt::Window makes the help a separate top-level window even when it has a parent.
HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(kWindowTitle);
    resize(720, 520);
    // Closing the main window ends the program even while help is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    contents_ = new QListWidget;
    auto* index_page = new QWidget;
    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("キーワードを入力"));
    index_ = new QListWidget;
    auto* index_layout = new QVBoxLayout(index_page);
    index_layout->setContentsMargins(4, 4, 4, 4);
    index_layout->addWidget(search_);
    index_layout->addWidget(index_);

    tabs_ = new QTabWidget;
    tabs_->addTab(contents_, QStringLiteral("目次"));
    tabs_->addTab(index_page, QStringLiteral("キーワード"));

    text_ = new QTextBrowser;
    // Links are not followed, so the view never navigates away from the topic text.
    text_->setOpenLinks(false);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(tabs_);
    splitter->addWidget(text_);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 5);
    splitter->setSizes({220, 500});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(splitter);

    connect(contents_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            show_topic(row);
    });
    connect(index_, &QListWidget::currentRowChanged, this, &HelpWindow::open_index_row);
    connect(search_, &QLineEdit::textEdited, this, &HelpWindow::search_index);
    // Enter reopens the current index row, which reselecting the same row would not do, since
    // currentRowChanged fires only on a change.
    connect(search_, &QLineEdit::returnPressed, this, [this] { open_index_row(index_->currentRow()); });
}

// Keys the focused list, search field or text leaves unused arrive here.
void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpWindow::load_file(const QString& path)
{
    // path_ is kept even when loading fails. has_document stays false then, which lets the caller
    // try the same path again.
    path_ = path;
    const QString name = QFileInfo(path).fileName();
    const QFileInfo info(path);
    if (!info.exists()) {
        show_message(QStringLiteral("ヘルプファイル「%1」が見つかりません。\n%2").arg(name, path));
        return;
    }
    QFile file(path);
    // Only regular files: a pipe or device could block or never end.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        show_message(QStringLiteral("ヘルプファイル「%1」を読めませんでした。\n%2").arg(name, path));
        return;
    }
    // Reading one byte past the limit lets the parser report TooLarge without reading all of a
    // huge file.
    const QByteArray bytes = file.read(kHelpMaxFileBytes + 1);
    HelpParseResult parsed = parse_help_file(bytes);
    if (!parsed.ok()) {
        show_message(QStringLiteral("ヘルプファイル「%1」を表示できません。\n%2\n%3").arg(name, error_text(parsed.error), path));
        return;
    }
    show_document(std::move(parsed.document));
}

void HelpWindow::show_document(HelpDocument doc)
{
    doc_ = std::move(doc);
    message_.clear();
    setWindowTitle(doc_.title.isEmpty() ? kWindowTitle : doc_.title);

    // Blocked so that clearing and refilling the lists doesn't fire currentRowChanged and open
    // topics of a half-built list.
    const QSignalBlocker block_contents(contents_);
    const QSignalBlocker block_index(index_);
    contents_->clear();
    index_->clear();
    search_->clear();
    for (const HelpTopic& topic : doc_.topics)
        contents_->addItem(shown_title(topic));
    for (size_t i = 0; i < doc_.index.size(); ++i) {
        const HelpIndexEntry& entry = doc_.index[i];
        // Identical keywords sit next to each other because the index is sorted. For example,
        // "Save" in topics 3 and 7 yields two lines, each followed by its topic's title, while a
        // keyword of one topic stays bare.
        const bool shared = (i > 0 && doc_.index[i - 1].keyword == entry.keyword)
            || (i + 1 < doc_.index.size() && doc_.index[i + 1].keyword == entry.keyword);
        // A keyword of several topics gets one line per topic, named after it.
        auto* item = new QListWidgetItem(
            shared ? QStringLiteral("%1 ― %2").arg(entry.keyword, shown_title(doc_.topics[static_cast<size_t>(entry.topic)]))
                   : entry.keyword);
        item->setData(Qt::UserRole, entry.topic);
        index_->addItem(item);
    }
    tabs_->setEnabled(true);
    current_ = -1;
    // show_document is reached only after a successful parse, which needs at least one topic, so
    // topic 0 exists.
    show_topic(0);
}

void HelpWindow::show_message(const QString& message)
{
    doc_ = HelpDocument{};
    message_ = message;
    current_ = -1;
    setWindowTitle(kWindowTitle);
    const QSignalBlocker block_contents(contents_);
    const QSignalBlocker block_index(index_);
    contents_->clear();
    index_->clear();
    search_->clear();
    // Disabled tabs keep the emptied lists and the search field out of use while the message is
    // shown.
    tabs_->setEnabled(false);
    text_->clear();
    QTextCursor cursor(text_->document());
    cursor.insertText(message, QTextCharFormat());
}

void HelpWindow::show_topic(int topic)
{
    // Out-of-range numbers, including -1, are ignored and leave the shown topic as it was.
    if (topic < 0 || static_cast<size_t>(topic) >= doc_.topics.size())
        return;
    current_ = topic;
    const HelpTopic& t = doc_.topics[static_cast<size_t>(topic)];

    {
        // Blocked so that setting the row doesn't call back into show_topic. The index list's
        // selection is left unchanged.
        const QSignalBlocker block(contents_);
        contents_->setCurrentRow(topic);
    }
    // Built through a cursor, not HTML, so the file's text is shown as written.
    text_->clear();
    QTextCursor cursor(text_->document());
    QTextBlockFormat heading_block;
    heading_block.setBottomMargin(text_->fontMetrics().height());
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setFontPointSize(text_->font().pointSizeF() * 1.4);
    cursor.setBlockFormat(heading_block);
    cursor.insertText(shown_title(t), heading);
    // A new block with default formats keeps the body from taking the heading's bold, enlarged
    // font and margin.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(t.body, QTextCharFormat());
    text_->moveCursor(QTextCursor::Start);
}

void HelpWindow::search_index(const QString& text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return;
    // Matching uses the shown text, so lines with a topic title appended are still found by their
    // keyword. setCurrentRow then fires currentRowChanged and opens the topic while the user
    // types, unless that row is already current.
    for (int row = 0; row < index_->count(); ++row) {
        if (index_->item(row)->text().startsWith(wanted, Qt::CaseInsensitive)) {
            index_->setCurrentRow(row);
            index_->scrollToItem(index_->item(row), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void HelpWindow::open_index_row(int row)
{
    // Guards against the -1 a list reports when it has no current row.
    if (row < 0 || row >= index_->count())
        return;
    show_topic(index_->item(row)->data(Qt::UserRole).toInt());
}

}  // namespace zolt

/*
 * Drives QtHelpSystem, whose show_finder resolves a help file name, reads it with parse_help_file
 * and shows a single non-modal HelpWindow with a contents tab, a keyword tab with a search field,
 * and a text view. Helpers find HelpWindow instances among top-level widgets, read list texts and
 * take the expected titles straight from the shipped file. The tests check that repeated calls
 * reuse one window, that lists, search and text stay in step, that load problems appear inside the
 * window until the file becomes readable, and that ownership, path resolution and Escape behave as
 * required.
 */
#include "editor/help/help_window.h"
#include "editor/help/qt_help_system.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

using zolt::HelpWindow;
using zolt::QtHelpSystem;

QList<HelpWindow*> help_windows()
{
    // Counting top-level HelpWindows lets tests prove that repeated calls add none and that
    // destroying the QtHelpSystem removes its window.
    QList<HelpWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<HelpWindow*>(w))
            found.append(help);
    return found;
}

QStringList items(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

QStringList shipped_titles()
{
    QFile file(ZOLT_RESOURCES_DIR "/Zolt.hlp");
    // An unreadable file gives an empty list, which the first test turns into a failure rather
    // than an empty comparison.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList titles;
    for (const auto& topic : zolt::parse_help_file(file.readAll()).document.topics)
        titles.append(topic.title);
    return titles;
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT here only leaves this helper; the calling test carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(HelpFinder, OpensOneWindowWithTheShippedContentsFromTheProgramFolder)
{
    const QStringList titles = shipped_titles();
    ASSERT_FALSE(titles.isEmpty());
    {
        // The inner block ends this object's life before the check that no HelpWindow remains.
        QtHelpSystem help;
        help.show_finder("Zolt.hlp");
        // A second call with the same name must show the same window, not add one.
        help.show_finder("Zolt.hlp");

        ASSERT_EQ(help_windows().size(), 1);
        HelpWindow* window = help.window();
        ASSERT_EQ(help_windows().front(), window);
        EXPECT_TRUE(window->isVisible());
        // A bare name resolves against the program's folder, not the current directory.
        EXPECT_EQ(window->file_path(), QDir(QCoreApplication::applicationDirPath()).filePath("Zolt.hlp"));
        EXPECT_TRUE(window->message().isEmpty());
        EXPECT_EQ(window->tabs()->tabText(0), "目次");
        EXPECT_EQ(window->tabs()->tabText(1), "キーワード");
        EXPECT_EQ(items(window->contents_list()), titles);
        // The shipped topics carry more keywords between them than there are topics, so the
        // keyword list is longer than the contents.
        EXPECT_GT(window->index_list()->count(), titles.size());
        EXPECT_EQ(window->current_topic(), 0);
        // Topic 0 is selected on open, and the text view starts with its title.
        EXPECT_TRUE(window->text_view()->toPlainText().startsWith(titles.front()));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_TRUE(help_windows().isEmpty());
}

TEST(HelpFinder, ContentsAndIndexLeadToTheirTopics)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.hlp");
    write_file(path,
               "%zolt-help 1\n"
               "== 骨を描く\n%keywords 描く; 実行\n左クリックで始めます。\n"
               "== 実行\n%keywords 実行; 中断\n<b>not bold</b>\n");
    QtHelpSystem help;
    help.show_finder(path);
    HelpWindow* window = help.window();
    ASSERT_NE(window, nullptr);

    // Selecting a contents row shows that topic at once.
    window->contents_list()->setCurrentRow(1);
    EXPECT_EQ(window->current_topic(), 1);
    // Text is shown as written, never interpreted as markup.
    EXPECT_TRUE(window->text_view()->toPlainText().contains("<b>not bold</b>"));

    // A keyword used by one topic shows alone, while one shared by several shows once per topic as
    // "keyword ― title"; row 3 belongs to topic 0, and choosing it also moves the contents
    // selection.
    EXPECT_EQ(items(window->index_list()),
              (QStringList{"中断", "実行 ― 骨を描く", "実行 ― 実行", "描く"}));
    window->index_list()->setCurrentRow(3);
    EXPECT_EQ(window->current_topic(), 0);
    EXPECT_EQ(window->contents_list()->currentRow(), 0);
    EXPECT_TRUE(window->text_view()->toPlainText().contains("左クリックで始めます。"));

    // The character goes in as the key event's text with Key_unknown, as for input with no key
    // code; the keyword selection moves to row 0 and the view follows to its topic 1.
    QTest::sendKeyEvent(QTest::Press, window->index_search(), Qt::Key_unknown, QStringLiteral("中"), Qt::NoModifier);
    EXPECT_EQ(window->index_list()->currentRow(), 0);
    EXPECT_EQ(window->current_topic(), 1);
}

TEST(HelpFinder, ShowsProblemsInsideTheWindowAndRecoversWhenTheFileAppears)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("Later.hlp");
    const QString not_help = dir.filePath("picture.hlp");
    // The file has content but no help signature.
    write_file(not_help, "\xFF\xD8\xFF\xE0 not a help file");

    struct Case {
        const char* name;
        QString path;
        const char* says;
    };
    const Case cases[] = {
        {"missing", missing, "見つかりません"},
        {"not a help file", not_help, "形式ではありません"},
        {"a folder", dir.path(), "読めませんでした"},
    };
    // The same system serves every case, so each problem must replace the last one in the same
    // single, visible, non-modal window, with the message both in message() and as the whole text,
    // and with both lists empty.
    QtHelpSystem help;
    for (const Case& c : cases) {
        help.show_finder(c.path);
        HelpWindow* window = help.window();
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_TRUE(window->isVisible()) << c.name;
        EXPECT_TRUE(window->message().contains(QString::fromUtf8(c.says))) << c.name;
        EXPECT_EQ(window->text_view()->toPlainText(), window->message()) << c.name;
        EXPECT_EQ(window->contents_list()->count(), 0) << c.name;
        EXPECT_EQ(window->index_list()->count(), 0) << c.name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
        EXPECT_EQ(help_windows().size(), 1) << c.name;
    }

    write_file(missing, "%zolt-help 1\n== Now here\n");
    // The file is read again on this call: the message clears and its one topic appears.
    help.show_finder(missing);
    EXPECT_TRUE(help.window()->message().isEmpty());
    EXPECT_EQ(items(help.window()->contents_list()), QStringList{"Now here"});
}

TEST(HelpFinder, ReusesAClosedWindowAndKeepsTheReaderPlace)
{
    QtHelpSystem help;
    help.show_finder("Zolt.hlp");
    HelpWindow* first = help.window();
    ASSERT_NE(first, nullptr);
    first->contents_list()->setCurrentRow(2);
    // close() only hides the window; the next show_finder brings back the same object with topic 2
    // still selected, so the shipped file needs at least three topics.
    first->close();
    EXPECT_FALSE(first->isVisible());

    help.show_finder("Zolt.hlp");
    EXPECT_EQ(help.window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->current_topic(), 2);
    EXPECT_EQ(help_windows().size(), 1);
}

TEST(HelpFinder, StaysWithItsOwnerWindowAndDoesNotKeepTheProgramAlive)
{
    QWidget owner;
    QWidget later_owner;
    QtHelpSystem help(&owner);
    help.show_finder("Zolt.hlp");
    HelpWindow* window = help.window();
    ASSERT_NE(window, nullptr);
    // The owner becomes the parent, yet isWindow stays true, so the help remains its own top-level
    // window; with WA_QuitOnClose cleared it is not counted when the application decides its last
    // window has closed.
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_TRUE(window->isWindow());
    EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));

    // set_owner reparents the existing window; QWidget::setParent resets window flags, so the
    // isWindow check below shows they were set again.
    help.set_owner(&later_owner);
    EXPECT_EQ(window->parentWidget(), &later_owner);
    EXPECT_TRUE(window->isWindow());
    help.show_finder("Zolt.hlp");
    EXPECT_EQ(help.window(), window);
}

TEST(HelpPath, NamesWithoutAFolderComeFromTheProgramFolder)
{
    const QDir program(QCoreApplication::applicationDirPath());
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {"Zolt.hlp", program.filePath("Zolt.hlp")},
        {"help/Other.hlp", program.filePath("help/Other.hlp")},
        {"/usr/share/x/Zolt.hlp", "/usr/share/x/Zolt.hlp"},
    };
    // A name with a folder part but no root also comes from the program folder; an absolute path
    // passes through unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(QtHelpSystem::resolve_help_path(c.name), c.expected) << c.name.toStdString();
}

}  // namespace

// Escape reaches the window from whichever part has the focus.
TEST(HelpFinder, EscapeClosesTheWindowFromEveryPart)
{
    QtHelpSystem help;
    help.show_finder("Zolt.hlp");
    HelpWindow* window = help.window();
    ASSERT_NE(window, nullptr);
    const struct {
        const char* part;
        QWidget* widget;
    } cases[] = {
        {"window", window},
        {"contents", window->contents_list()},
        {"index", window->index_list()},
        {"search", window->index_search()},
        {"text", window->text_view()},
    };
    // Each round reopens the window, sends Escape to one part and expects the window hidden.
    for (const auto& c : cases) {
        help.show_finder("Zolt.hlp");
        ASSERT_TRUE(window->isVisible()) << c.part;
        QTest::keyClick(c.widget, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << c.part;
    }
    help.show_finder("Zolt.hlp");
    // Shift+Escape leaves the window open, and an ordinary key still reaches the search field as
    // typed text.
    QTest::keyClick(window->index_search(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window->index_search(), Qt::Key_A);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->index_search()->text(), "a");
}

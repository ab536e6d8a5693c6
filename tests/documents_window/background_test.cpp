// Backgrounds from the background dialog, from dropped files and from the
// command line.
#include <QMimeData>
#include <QCoreApplication>
#include <QDropEvent>

#include "documents_fixture.h"
#include "editor/client_view.h"

namespace {

using namespace zolt;
using namespace zolt::testing_support;

// Expected texts of the two message prompts; tests compare prompts.messages() against them.
const QString cannot_open_background = QStringLiteral("背景ファイルを開けませんでした。");
const QString not_jpeg = QStringLiteral("JPEGイメージファイル(*.jpg) ではありません。");

struct Background : DocumentsFixture {
    // Keeps the first two thirds of a 30 x 20 sample JPEG. The file still carries a .jpg name but
    // cannot be fully decoded, and the cut bytes are returned to the caller.
    QByteArray truncated_jpeg(const QString& name)
    {
        const QByteArray whole = as_bytes(sample_jpeg(30, 20, 6));
        const QByteArray cut = whole.left(whole.size() * 2 / 3);
        write_all(path(name), cut);
        return cut;
    }
    // A small picture whose frame header claims 7000 x 7000 pixels: within
    // the pixel limit, far beyond what its few hundred bytes can hold.
    void lying_jpeg(const QString& name)
    {
        auto bytes = sample_jpeg(30, 20, 7);
        ASSERT_TRUE(set_frame_size(bytes, 7000, 7000));
        write_all(path(name), as_bytes(bytes));
    }
    // The picture in shell.dir that becomes the background when a start brings none of its own.
    QByteArray default_picture() const { return read_all(shell.dir + "Default.jpg"); }
};

TEST_F(Background, DialogTakesJpegFilesOnly)
{
    // An empty file means the open dialog is cancelled.
    const struct {
        const char* what;
        const char* file;  // empty: cancelled
        QString message;
        bool replaces;
    } cases[] = {
        {"capital extension", "pics/new.JPG", {}, true},
        {"other extension", "pics/photo.bmp", not_jpeg, false},
        {"damaged picture", "pics/cut.jpg", cannot_open_background, false},
        {"cancelled", "", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.shown.clear();
        // Each case starts a fresh form, which form.reset() discards at the end, and rewrites the
        // three files.
        TForm1& f = start_shown();
        const QSize client = f.client_size();
        const QByteArray old_bytes = background_bytes();
        const QImage old_image = background_image();
        const QString file = path(QString::fromLatin1(c.file));
        QByteArray picture = write_jpeg("pics/new.JPG", 50, 40, 2);
        write_jpeg("pics/photo.bmp", 20, 20, 3);
        truncated_jpeg("pics/cut.jpg");

        // Answers are queued in prompt order: first the open dialog, with the file or a cancel,
        // then a message prompt when one is expected.
        if (*c.file)
            prompts.expect(PromptKind::OpenFile, file);
        else
            prompts.expect_cancel(PromptKind::OpenFile);
        if (!c.message.isEmpty())
            prompts.expect(PromptKind::Message);
        f.file1_bg_open->trigger();

        const FileDialogSpec& shown = prompts.shown.front().file;
        EXPECT_EQ(shown.title, QStringLiteral("開く"));
        EXPECT_EQ(shown.filter, default_picture_filter());
        EXPECT_EQ(shown.initial_dir, shell.dir);
        // The dialog's folder moves to the picked file's folder even when that file is refused,
        // and stays at shell.dir only on cancel.
        EXPECT_EQ(f.OpenSamDialog1.initial_dir, *c.file ? path("pics/") : shell.dir);
        EXPECT_EQ(prompts.messages(), c.message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.message});
        // Only the capital .JPG case replaces the background: the dialog's extension check ignores
        // letter case.
        if (c.replaces) {
            EXPECT_EQ(background_bytes(), picture);
            EXPECT_EQ(background_image().size(), QSize(50, 40));
        } else {
            EXPECT_EQ(background_bytes(), old_bytes);
            EXPECT_EQ(background_image(), old_image);
        }
        // bg_present holds in every case, including cancelled and refused ones.
        EXPECT_TRUE(f.bg_present);
        EXPECT_EQ(f.client_size(), client) << "the picture is stretched, the window keeps its size";
        // A background change does not rename the document.
        EXPECT_EQ(f.doc_name, QStringLiteral("新規"));
        form.reset();
    }
}

TEST_F(Background, DropTakesTheFirstFileByItsLowerCaseExtension)
{
    // Only the first dropped file counts. A .jpeg or a text file first is ignored without a
    // message, and a damaged first file shows one and the files after it are not tried.
    const struct {
        const char* what;
        QStringList files;
        const char* becomes;  // the picture that becomes the background, or empty
        QString message;
    } cases[] = {
        {"three pictures", {"a.jpg", "b.jpg", "c.jpg"}, "a.jpg", {}},
        {"capital extension", {"C.JPG"}, "C.JPG", {}},
        {"jpeg extension", {"d.jpeg"}, "", {}},
        {"other file first", {"notes.txt", "a.jpg"}, "", {}},
        {"damaged picture", {"cut.jpg", "a.jpg"}, "", cannot_open_background},
        {"picture beyond the decoding budget", {"lying.jpg"}, "", cannot_open_background},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.shown.clear();
        // Reset so that the check below counts exactly one bring-to-front per drop, whatever the
        // outcome.
        shell.brought_to_front = 0;
        TForm1& f = start_shown();
        const QByteArray old_bytes = background_bytes();
        const QByteArray a = write_jpeg("a.jpg", 30, 30, 1);
        write_jpeg("b.jpg", 31, 30, 2);
        write_jpeg("c.jpg", 32, 30, 3);
        const QByteArray big_c = write_jpeg("C.JPG", 33, 30, 4);
        write_jpeg("d.jpeg", 34, 30, 5);
        write_all(path("notes.txt"), "text");
        truncated_jpeg("cut.jpg");
        // Decoding refuses this file within its budget and reports it like a damaged one.
        lying_jpeg("lying.jpg");
        QStringList paths;
        for (const QString& name : c.files)
            paths << path(name);

        if (!c.message.isEmpty())
            prompts.expect(PromptKind::Message);
        f.form1_drop_files(paths);

        EXPECT_EQ(shell.brought_to_front, 1);
        // open_path takes the first path even when nothing loads from it.
        EXPECT_EQ(f.open_path, paths.first());
        EXPECT_EQ(prompts.messages(), c.message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.message});
        const QString becomes = QString::fromLatin1(c.becomes);
        EXPECT_EQ(background_bytes(), becomes.isEmpty() ? old_bytes : read_all(path(becomes)));
        EXPECT_EQ(f.doc_name, QStringLiteral("新規"));
        form.reset();
    }
}

// The skeleton's name contains a blank and comes first, so other.jpg is never looked at; it is not
// even written.
TEST_F(Background, DroppedSkeletonFileOpensAndRuns)
{
    TForm1& f = start_shown();
    write_skeleton("s k.qdf", sample_model(), 420, 280);
    f.form1_drop_files({path("s k.qdf"), path("other.jpg")});
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(f.model.bone_count, 3);
    EXPECT_EQ(f.doc_name, QStringLiteral("s k"));
    EXPECT_EQ(f.client_size(), QSize(420, 280));
    EXPECT_TRUE(f.DXTimer1.Enabled());
}

TEST_F(Background, RealDropEventReachesTheHandler)
{
    TForm1& f = start_shown();
    const QByteArray first = write_jpeg("one.jpg", 26, 18, 7);
    write_jpeg("two.jpg", 27, 18, 8);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path("one.jpg")), QUrl::fromLocalFile(path("two.jpg"))});
    // Qt delivers a drop only to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The entry event must be accepted first, or the drop below would not be delivered.
    QCoreApplication::sendEvent(f.client_view(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.client_view(), &drop);
    // Both files are dropped, and only the first becomes the background.
    EXPECT_EQ(background_bytes(), first);
}

// Start-up handles the command line before the window is shown.
TEST_F(Background, CommandLineNamesOnePictureOrSkeletonBlanksIncluded)
{
    // Folder and file names both contain blanks, so the split arguments must be joined again.
    const QByteArray picture = write_jpeg("my pics/sea side.jpg", 420, 260, 9);
    write_skeleton("my files/bo nes.qdf", sample_model(), 450, 300);
    truncated_jpeg("my pics/cut.jpg");
    write_all(path("my files/read me.txt"), "text");
    const struct {
        const char* what;
        QString file;
        QString message;
        QString doc_name;
        bool running;
        QByteArray background;  // empty: the default picture
        QSize client;           // invalid: not checked
    } cases[] = {
        {"picture", path("my pics/sea side.jpg"), {}, "sea side", false, picture, {420, 260}},
        {"skeleton", path("my files/bo nes.qdf"), {}, "bo nes", true, {}, {450, 300}},
        {"damaged picture", path("my pics/cut.jpg"), cannot_open_background, "新規", false, {}, {}},
        {"other file", path("my files/read me.txt"), {}, "新規", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.shown.clear();
        // The arguments as a shell splits the unquoted name at its blanks.
        shell.args = c.file.split(QLatin1Char(' '));
        if (!c.message.isEmpty())
            prompts.expect(PromptKind::Message);
        // start() rather than start_shown(), so the file is handled before any show() and the size
        // check below also tests sizing ahead of showing.
        TForm1& f = start();
        EXPECT_EQ(prompts.messages(), c.message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.message});
        EXPECT_EQ(f.doc_name, c.doc_name);
        EXPECT_EQ(f.DXTimer1.Enabled(), c.running);
        // sample_model has three bones; they load only in the skeleton case.
        EXPECT_EQ(f.model.bone_count, c.running ? 3 : 0);
        // The damaged picture and the text file both leave the default picture in place.
        EXPECT_EQ(background_bytes(), c.background.isEmpty() ? default_picture() : c.background);
        // Client size is checked only for the cases that load something; for the others it is left
        // unchecked.
        if (c.client.isValid()) {
            EXPECT_EQ(f.client_size(), c.client) << "sized before the window is shown";
            f.show();
            EXPECT_EQ(f.client_view()->size(), c.client) << "and still so once shown";
        }
        form.reset();
    }
}

TEST_F(Background, CommandLineFileSizesTheClientArea)
{
    write_jpeg("my pics/sea side.jpg", 420, 260, 9);
    write_skeleton("my files/bo nes.qdf", sample_model(), 450, 300);
    // One form, already shown, opens each file in turn via open_command_line_file; each file
    // resizes the client area to its own size.
    TForm1& f = start_shown();
    const struct {
        QString file;
        QSize client;
    } cases[] = {{path("my pics/sea side.jpg"), {420, 260}}, {path("my files/bo nes.qdf"), {450, 300}}};
    for (const auto& c : cases) {
        shell.args = c.file.split(QLatin1Char(' '));
        f.open_command_line_file();
        EXPECT_EQ(f.client_size(), c.client) << c.file.toStdString();
    }
    EXPECT_TRUE(prompts.messages().empty());
}

}  // namespace

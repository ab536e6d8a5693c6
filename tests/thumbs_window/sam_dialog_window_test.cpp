// The picture dialogs through their real widgets: the panel, the thumbnail
// window, the progress window and the file operations, with the answers of
// every prompt scripted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "documents/jpeg/jpeg_picture.h"
#include "mDialogs/pages/thumbnail_session.h"
#include "mDialogs/sam_dialogs.h"
#include "mDialogs/windows/cache_place.h"
#include "mDialogs/windows/preview_form.h"
#include "mDialogs/windows/progress_window.h"
#include "mDialogs/windows/sam_file_dialog.h"
#include "mDialogs/windows/samnail_form.h"
#include "scripted_prompts.h"

namespace zolt {
namespace {

using testing_support::PromptKind;
using testing_support::ScriptedPrompts;

// A JPEG of one colour, written with libjpeg directly.
void write_jpeg(const QString& path, int w, int h, QRgb colour)
{
    // Fills a DecodedPicture with interleaved R, G, B bytes, three per pixel, so a 40x30 picture
    // gives 3600 bytes, then encodes it at quality 90.
    DecodedPicture picture;
    picture.width = w;
    picture.height = h;
    for (int i = 0; i < w * h; ++i) {
        picture.rgb.push_back(std::uint8_t(qRed(colour)));
        picture.rgb.push_back(std::uint8_t(qGreen(colour)));
        picture.rgb.push_back(std::uint8_t(qBlue(colour)));
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    // An ASSERT in a void helper returns from the helper only; the calling test carries on, so a
    // failed write shows up later as a missing or unreadable file.
    ASSERT_TRUE(encode_jpeg(picture, 90, bytes, error)) << error;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The QFile is closed by its destructor when the helper returns, before any dialog reads the
    // picture.
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// Each test gets a fresh temporary folder, a fresh cache memory and its own script of prompt
// answers, so pages and definition files from one test never reach another.
class PictureFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        // Resets the shared cache memory to a default CacheMemory; the copy test stores its copy
        // folder there, and without this reset the next test would start with that folder already
        // remembered.
        program_cache_memory() = CacheMemory{};
        // Points the user cache at a folder inside the temporary directory, so any cache written
        // outside the picture folder is removed with it.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + QStringLiteral("/cache")));
    }
    // Names are zero-padded to three digits so they sort in number order, e.g. i = 7 gives
    // p007.jpg; the colour changes with i, e.g. i = 5 gives qRgb(25, 195, 90). Returns the folder
    // with its trailing slash.
    QString make_pictures(int n, int w = 40, int h = 30)
    {
        for (int i = 0; i < n; ++i)
            write_jpeg(folder + QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), w, h,
                       qRgb(20 + i % 200, 200 - i % 150, 90));
        return folder;
    }
    // Returned by value; each Execute on it starts at the fixture folder.
    TOpenSamDialog dialog_on_folder()
    {
        TOpenSamDialog d;
        d.initial_dir = folder;
        return d;
    }

    QTemporaryDir dir;
    // Always ends in '/', so file names are appended to it without a separator.
    QString folder;
    // Queued answers are consumed in order by Execute; a test queues one entry for each prompt it
    // expects, and the order must match the order the dialogs ask.
    ScriptedPrompts prompts;
};

// The OpenFile prompt hands over a plain QDialog; the cast relies on that dialog being a
// SamFileDialog.
SamFileDialog& as_file_dialog(QDialog& d)
{
    return static_cast<SamFileDialog&>(d);
}

// Shows the form as well, so clicks on its page land, geometry is real and run_with_window can ask
// isVisible to learn whether the window closed itself.
SamnailForm& as_form(QDialog& d)
{
    auto& form = static_cast<SamnailForm&>(d);
    form.show();
    return form;
}

// Integer midpoint, e.g. left 10, right 50, top 20, bottom 60 gives (30, 40).
QPoint centre(const ThumbCell& c)
{
    return {(c.left + c.right) / 2, (c.top + c.bottom) / 2};
}

// The form argument is unused; the cells belong to the file dialog's session.
const std::vector<ThumbCell>& cells_of(SamnailForm&, SamFileDialog& fd)
{
    return fd.session()->cells;
}

// ---- the panel ----

TEST_F(PictureFolder, PanelFollowsTheSelection)
{
    // One picture, one file that is not a picture and one subfolder, so the panel meets each kind
    // of selection; gone.jpg below is never created.
    write_jpeg(folder + QStringLiteral("a.jpg"), 40, 30, qRgb(200, 10, 10));
    QFile text(folder + QStringLiteral("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    QDir(folder).mkdir(QStringLiteral("sub"));

    TOpenSamDialog d = dialog_on_folder();
    // The callback plays the user inside the file dialog, and its return value becomes that
    // dialog's result.
    prompts.expect_act(PromptKind::OpenFile, [&](QDialog& dlg) {
        SamFileDialog& fd = as_file_dialog(dlg);
        PicturePanel& panel = *fd.panel();
        fd.show();
        EXPECT_EQ(panel.NewSmnButton->text(), QStringLiteral("新ｻﾑﾈｲﾙ"));
        EXPECT_EQ(panel.OldSmnButton->text(), QStringLiteral("旧ｻﾑﾈｲﾙ"));
        EXPECT_EQ(panel.NewSmnButton->toolTip(), QStringLiteral("サムネイルを新規に作成"));
        EXPECT_EQ(panel.OldSmnButton->toolTip(), QStringLiteral("前回のムネイルページを表示"));
        EXPECT_EQ(panel.Preview1Button->toolTip(), QStringLiteral("プレビュー"));
        // The old-thumbnails button follows the existence of ImgList.001 in the folder, and none
        // has been written yet.
        EXPECT_FALSE(panel.OldSmnButton->isEnabled()) << "no page file yet";

        // Only a file that decodes as a picture gets the size in the label, an enabled preview
        // button and an image; the text file, the folder and the missing file all leave the bare
        // label.
        const struct {
            QString path;
            QString label;
            bool preview;
        } cases[] = {
            {folder + QStringLiteral("a.jpg"), QStringLiteral("画像サイズ\n   (40x30)"), true},
            {folder + QStringLiteral("notes.txt"), QStringLiteral("画像サイズ"), false},
            {folder + QStringLiteral("sub"), QStringLiteral("画像サイズ"), false},
            {folder + QStringLiteral("gone.jpg"), QStringLiteral("画像サイズ"), false},
        };
        for (const auto& c : cases) {
            fd.selectFile(c.path);
            // The panel is updated by this direct call, so each check reads the state right after
            // it.
            fd.selection_changed(c.path);
            EXPECT_EQ(panel.PictureLabel->text(), c.label) << c.path.toStdString();
            EXPECT_EQ(panel.Preview1Button->isEnabled(), c.preview) << c.path.toStdString();
            EXPECT_EQ(panel.Iage1->image().isNull(), !c.preview) << c.path.toStdString();
        }
        // A small picture keeps its size, less one pixel each way, at (8, 31).
        fd.selection_changed(folder + QStringLiteral("a.jpg"));
        EXPECT_EQ(panel.Iage1->geometry(), QRect(8, 31, 39, 29));

        // An empty ImgList.001 is enough; the button is enabled on the next selection_changed.
        QFile page(folder + QStringLiteral("ImgList.001"));
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        page.close();
        fd.selection_changed(folder + QStringLiteral("a.jpg"));
        EXPECT_TRUE(panel.OldSmnButton->isEnabled()) << "page file 1 exists";
        // A rejected file dialog makes Execute report no choice.
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(d.Execute(prompts));
}

TEST_F(PictureFolder, HintsFollowShowHintAndCaptionsTheProperties)
{
    TOpenSamDialog d = dialog_on_folder();
    // With ShowHint off the tooltips are left empty; LBtnCaption replaces only the new-thumbnails
    // caption.
    d.ShowHint = false;
    d.LBtnCaption = QStringLiteral("作る");
    prompts.expect_act(PromptKind::OpenFile, [&](QDialog& dlg) {
        PicturePanel& panel = *as_file_dialog(dlg).panel();
        EXPECT_EQ(panel.NewSmnButton->text(), QStringLiteral("作る"));
        EXPECT_TRUE(panel.NewSmnButton->toolTip().isEmpty());
        EXPECT_TRUE(panel.OldSmnButton->toolTip().isEmpty());
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(d.Execute(prompts));
    // The title was never set here, and Execute leaves it as "開く".
    EXPECT_EQ(d.title, QStringLiteral("開く"));
}

// ---- choosing in the thumbnail window ----

// Runs Execute: the file dialog clicks "新ｻﾑﾈｲﾙ", and `in_window` plays the
// user in the thumbnail window.
bool run_with_window(TOpenSamDialog& d, ScriptedPrompts& prompts,
                     std::function<int(SamFileDialog&, SamnailForm&)> in_window)
{
    // Ahead of the answers the test queued for inside the window.
    prompts.script.push_front({PromptKind::OpenFile, {}, 0, false, [&](QDialog& dlg) {
        // The OpenFile step is put at the front, ahead of anything the test queued, because it is
        // the first prompt Execute raises.
        SamFileDialog& fd = as_file_dialog(dlg);
        fd.show();
        // Pushed to the front from inside the OpenFile step, so the thumbnail window takes this
        // entry before any Question or Message the test queued for use inside the window.
        prompts.script.push_front({PromptKind::Modal, {}, 0, false, [&](QDialog& w) {
            SamnailForm& form = as_form(w);
            EXPECT_EQ(form.windowTitle(), QStringLiteral("一覧表示"));
            // in_window may close the form itself by OK, Cancel or a double click; if it is still
            // open, done closes it with the code in_window returned.
            const int r = in_window(fd, form);
            if (form.isVisible())
                static_cast<QDialog&>(form).done(r);
            return r;
        }});
        // The click opens the thumbnail window modally, so the whole Modal step runs inside this
        // call.
        QTest::mouseClick(fd.panel()->NewSmnButton, Qt::LeftButton);
        // Whatever result the file dialog holds once the window has closed becomes the OpenFile
        // answer.
        return fd.result();
    }});
    return d.Execute(prompts);
}

TEST_F(PictureFolder, DoubleClickChoosesAPictureAlthoughTheDialogWasCancelled)
{
    make_pictures(5);
    TOpenSamDialog d = dialog_on_folder();
    EXPECT_TRUE(run_with_window(d, prompts, [&](SamFileDialog& fd, SamnailForm& form) {
        const auto& cells = cells_of(form, fd);
        // Five pictures fit on the first page, so every one of them has a cell.
        EXPECT_EQ(cells.size(), 5u);
        EXPECT_EQ(form.page_label->text(), QStringLiteral("[Page:1] "));
        // A single click selects cell 2, which shows its size and enables OK; the double click
        // then chooses it and closes the window.
        QTest::mouseClick(form.page, Qt::LeftButton, {}, centre(cells[2]));
        EXPECT_EQ(form.size_label->text(), QStringLiteral("サイズ：40×30"));
        EXPECT_TRUE(form.ok_button->isEnabled());
        QTest::mouseDClick(form.page, Qt::LeftButton, {}, centre(cells[2]));
        return form.result();
    }));
    EXPECT_EQ(d.file_name, folder + QStringLiteral("p002.jpg"));
    // Building the page writes the page file and the definition file beside the pictures, as the
    // folder is writable.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("ImgList.001")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("SamNaile.ini")));
}

TEST_F(PictureFolder, SelectionMarksFollowClicksAndOkTakesTheFirstInOrder)
{
    make_pictures(6);
    TOpenSamDialog d = dialog_on_folder();
    EXPECT_TRUE(run_with_window(d, prompts, [&](SamFileDialog& fd, SamnailForm& form) {
        const auto& cells = cells_of(form, fd);
        // Held by reference, so each check sees the selection as it stands after the clicks.
        const QStringList& selected = d.state().selected_files;
        const QImage& page = fd.session()->page_image;
        // Reads the live page image 3 pixels inside the left edge of a cell, at its vertical
        // centre, where a selected thumbnail is marked pure red.
        const auto marked = [&](int k) { return page.pixel(cells[k].left + 3, centre(cells[k]).y()) == qRgb(255, 0, 0); };

        QTest::mouseClick(form.page, Qt::LeftButton, Qt::ControlModifier, centre(cells[4]));
        QTest::mouseClick(form.page, Qt::LeftButton, Qt::ControlModifier, centre(cells[1]));
        QTest::mouseClick(form.page, Qt::LeftButton, Qt::ControlModifier, centre(cells[3]));
        // The list is kept in file order, not click order: clicks on 4, 1, 3 give p001, p003,
        // p004.
        EXPECT_EQ(selected, (QStringList{folder + "p001.jpg", folder + "p003.jpg", folder + "p004.jpg"}));
        EXPECT_TRUE(marked(1) && marked(3) && marked(4));

        // Ctrl-click on a selected picture removes its mark and its selection.
        QTest::mouseClick(form.page, Qt::LeftButton, Qt::ControlModifier, centre(cells[3]));
        EXPECT_EQ(selected, (QStringList{folder + "p001.jpg", folder + "p004.jpg"}));
        EXPECT_FALSE(marked(3));

        // A plain click leaves only the new picture selected.
        QTest::mouseClick(form.page, Qt::LeftButton, {}, centre(cells[5]));
        EXPECT_EQ(selected, QStringList{folder + "p005.jpg"});
        EXPECT_FALSE(marked(1) || marked(4));
        EXPECT_TRUE(marked(5));

        // Between thumbnails: nothing selected, OK off, size label cleared.
        QTest::mouseClick(form.page, Qt::LeftButton, {}, QPoint(cells[0].right + 3, cells[0].top + 3));
        EXPECT_TRUE(selected.isEmpty());
        EXPECT_FALSE(form.ok_button->isEnabled());
        EXPECT_FALSE(form.delete_item->isEnabled());
        EXPECT_TRUE(form.size_label->text().isEmpty());

        // Escape does not close the window.
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());

        // Ctrl-clicks on 4, 2, 3 select p002, p003 and p004; OK takes the first in file order,
        // p002, not the first clicked.
        for (int k : {4, 2, 3})
            QTest::mouseClick(form.page, Qt::LeftButton, Qt::ControlModifier, centre(cells[k]));
        QTest::mouseClick(form.ok_button, Qt::LeftButton);
        return form.result();
    }));
    EXPECT_EQ(d.file_name, folder + QStringLiteral("p002.jpg"));
}

TEST_F(PictureFolder, ChoosingAPictureThatHasGoneIsRefused)
{
    make_pictures(3);
    TOpenSamDialog d = dialog_on_folder();
    // One message for OK and one for the double click, consumed in that order.
    prompts.expect(PromptKind::Message);
    prompts.expect(PromptKind::Message);
    EXPECT_FALSE(run_with_window(d, prompts, [&](SamFileDialog& fd, SamnailForm& form) {
        const auto& cells = cells_of(form, fd);
        QTest::mouseClick(form.page, Qt::LeftButton, {}, centre(cells[1]));
        // Removed after the selection, so the window still offers the picture while the file is
        // gone.
        QFile::remove(folder + QStringLiteral("p001.jpg"));
        QTest::mouseClick(form.ok_button, Qt::LeftButton);
        QTest::mouseDClick(form.page, Qt::LeftButton, {}, centre(cells[1]));
        // Both refusals leave the window open; only Cancel closes it, so Execute reports no
        // choice.
        EXPECT_TRUE(form.isVisible());
        QTest::mouseClick(form.cancel_button, Qt::LeftButton);
        return form.result();
    }));
    // OK names the missing path; the double click gives the general message.
    EXPECT_EQ(prompts.messages(), (std::vector<QString>{folder + QStringLiteral("p001.jpgは有りません。"),
                                                        QStringLiteral("指定された画像は有りません。")}));
}

// ---- file operations ----

TEST_F(PictureFolder, DeleteAsksWithTheSizeAndCrossesThePicture)
{
    make_pictures(4);
    // Overwritten at 64x48 in black, so the question shows a size unlike the others and the red
    // cross stands out against the thumbnail.
    write_jpeg(folder + QStringLiteral("p001.jpg"), 64, 48, qRgb(0, 0, 0));
    TOpenSamDialog d = dialog_on_folder();
    // The first Delete is answered no and the second yes, in the order the questions arise.
    prompts.expect(PromptKind::Question, QStringLiteral("no"));
    prompts.expect(PromptKind::Question, QStringLiteral("yes"));
    const QString path = folder + QStringLiteral("p001.jpg");
    EXPECT_FALSE(run_with_window(d, prompts, [&](SamFileDialog& fd, SamnailForm& form) {
        const auto& cells = cells_of(form, fd);
        // Taken before any deletion, so the size check below shows that the page file was written
        // again.
        const QFileInfo page_before(folder + QStringLiteral("ImgList.001"));
        const qint64 size_before = page_before.size();
        QTest::mouseClick(form.page, Qt::LeftButton, {}, centre(cells[1]));
        QTest::keyClick(&form, Qt::Key_Delete);
        EXPECT_TRUE(QFileInfo::exists(path)) << "answered No";
        QTest::keyClick(&form, Qt::Key_Delete);
        EXPECT_FALSE(QFileInfo::exists(path));
        // The red cross runs corner to corner over the black thumbnail.
        const ThumbCell& c = cells[1];
        // A point on the top-left to bottom-right diagonal, 10 pixels in from the left: a cell 80
        // wide and 60 tall gives y = top + 10 * 60 / 80 = top + 7 after integer division.
        const QRgb on_cross = fd.session()->clean_copy.pixel(c.left + 10, c.top + 10 * (c.bottom - c.top) / (c.right - c.left));
        EXPECT_GT(qRed(on_cross), 200);
        EXPECT_LT(qGreen(on_cross), 60);
        EXPECT_NE(QFileInfo(folder + QStringLiteral("ImgList.001")).size(), size_before) << "page saved again";
        // Deleting the selected picture also clears the selection.
        EXPECT_TRUE(d.state().selected_files.isEmpty());
        return int(QDialog::Rejected);
    }));
    // The question joins its lines with \r and puts a full-width space after the label; both
    // Deletes ask the same text.
    const QString expected = QStringLiteral("ファイル名： \u3000 ") + path + QStringLiteral("\rファイルサイズ：64×48\r") +
                             QStringLiteral("この画像がディスクから削除されます。よろしいですか？");
    EXPECT_EQ(prompts.questions(), (std::vector<QString>{expected, expected}));
}

TEST_F(PictureFolder, RenameThroughTheEditBox)
{
    make_pictures(3);
    TOpenSamDialog d = dialog_on_folder();
    // Cases run in this order against the same file p000.jpg; a case with a message expects a
    // refusal after the yes.
    const struct {
        QString typed;
        QString answer;
        QString message;  // empty: none
        bool renamed;
    } cases[] = {
        {QStringLiteral("p002.jpg"), QStringLiteral("yes"),
         QStringLiteral("同じファイル名があるために変更できません。別なファイル名にして下さい。"), false},
        {QStringLiteral("new.jpg"), QStringLiteral("no"), {}, false},
        {QStringLiteral("../out.jpg"), QStringLiteral("yes"), QStringLiteral("ファイル名変更に失敗しました。"), false},
        {QStringLiteral("new.jpg"), QStringLiteral("yes"), {}, true},
    };
    // Queues, for each case, its answer to the confirmation and then one Message when that case
    // expects one, matching the order in which the rename asks.
    for (const auto& c : cases) {
        prompts.expect(PromptKind::Question, c.answer);
        if (!c.message.isEmpty())
            prompts.expect(PromptKind::Message);
    }
    EXPECT_FALSE(run_with_window(d, prompts, [&](SamFileDialog& fd, SamnailForm& form) {
        // Not const: the cell's name is checked after a rename changes it.
        auto& cells = fd.session()->cells;
        for (const auto& c : cases) {
            // Index of the first prompt raised in this round, which is always the confirmation.
            const std::size_t shown_before = prompts.shown.size();
            QTest::mouseClick(form.page, Qt::LeftButton, {}, centre(cells[0]));
            form.rename_item->trigger();
            EXPECT_TRUE(form.edit->isVisible());
            EXPECT_EQ(form.edit->text(), QStringLiteral("p000.jpg"));
            // The edit box opens 5 pixels below the chosen cell, at its left edge.
            EXPECT_EQ(form.edit->pos(), QPoint(cells[0].left, cells[0].bottom + 5));
            form.edit->setText(c.typed);
            QTest::keyClick(form.edit, Qt::Key_Return);
            EXPECT_FALSE(form.edit->isVisible());
            EXPECT_EQ(prompts.shown[shown_before].text,
                      QStringLiteral("p000.jpgを") + c.typed + QStringLiteral("に変更します。\rよろしいですか？"));
            if (!c.message.isEmpty()) {
                EXPECT_EQ(prompts.shown.back().text, c.message);
            }
            EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("new.jpg")), c.renamed) << c.typed.toStdString();
            // p000.jpg exists exactly when the rename did not happen.
            EXPECT_NE(QFileInfo::exists(folder + QStringLiteral("p000.jpg")), c.renamed);
            EXPECT_EQ(cells[0].name, c.renamed ? "new.jpg" : "p000.jpg");
        }
        // The name with ../ was refused, so nothing was written beside the picture folder.
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/out.jpg")));
        return int(QDialog::Rejected);
    }));
}

TEST_F(PictureFolder, CopyThroughTheEditBoxRemembersTheFolder)
{
    make_pictures(2);
    QTemporaryDir target;
    const QString dest = target.path() + QStringLiteral("/");
    TOpenSamDialog d = dialog_on_folder();
    // Queued in the order the copies ask: done, exists (keep), exists (overwrite), done.
    prompts.expect(PromptKind::Message);                     // copied
    prompts.expect(PromptKind::Question, QStringLiteral("no"));  // exists: keep it
    prompts.expect(PromptKind::Question, QStringLiteral("yes"));
    prompts.expect(PromptKind::Message);  // copied over
    EXPECT_FALSE(run_with_window(d, prompts, [&](SamFileDialog& fd, SamnailForm& form) {
        const auto& cells = fd.session()->cells;
        QTest::mouseClick(form.page, Qt::LeftButton, {}, centre(cells[1]));
        form.copy_item->trigger();
        // With no copy folder remembered yet, the edit box offers the bare file name, so the full
        // destination is typed in.
        EXPECT_EQ(form.edit->text(), QStringLiteral("p001.jpg")) << "no copy folder yet";
        form.edit->setText(dest + QStringLiteral("p001.jpg"));
        QTest::keyClick(form.edit, Qt::Key_Return);
        EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("p001.jpg")));

        // A 3-byte file named like the next copy, so an overwrite can be told apart by its size.
        QFile mark(dest + QStringLiteral("p000.jpg"));
        EXPECT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.write("old");
        mark.close();
        // Round 0 answers no and keeps the 3-byte file; round 1 answers yes and copies over it.
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(form.page, Qt::LeftButton, {}, centre(cells[0]));
            form.copy_item->trigger();
            // The folder of the last copy is put in front of the name, so Return alone copies
            // there.
            EXPECT_EQ(form.edit->text(), dest + QStringLiteral("p000.jpg")) << "the last copy folder";
            QTest::keyClick(form.edit, Qt::Key_Return);
            EXPECT_EQ(QFileInfo(dest + QStringLiteral("p000.jpg")).size() == 3, round == 0);
        }
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(prompts.messages(), (std::vector<QString>{QStringLiteral("コピーは完了しました。"),
                                                        QStringLiteral("コピーは完了しました。")}));
    EXPECT_EQ(prompts.questions().front(), QStringLiteral("同じファイル名があります。コピーしてよろしいですか？"));
    // The copy folder is kept as encoded bytes, trailing slash included.
    EXPECT_EQ(program_cache_memory().definition.copy_folder, QFile::encodeName(dest).toStdString());
}

// ---- building: stop, paging ----

// Clicks "中止" once the panel's progress bar reaches `at`.
class StopAt : public QObject {
public:
    // Installed on qApp so the filter sees the Show event of a bar created later, inside the
    // dialog.
    explicit StopAt(int at) : at_(at) { qApp->installEventFilter(this); }
    ~StopAt() override { qApp->removeEventFilter(this); }
    bool clicked = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("PageProgress")) {
            // Assumes the object named PageProgress is a QProgressBar.
            auto* bar = static_cast<QProgressBar*>(o);
            // this is the connection's context, so the handler is disconnected once the StopAt is
            // destroyed.
            QObject::connect(bar, &QProgressBar::valueChanged, this, [this](int v) {
                if (v != at_ || clicked)
                    return;
                // The dialog is found first, so the geometry check below measures from its frame
                // corner; if none matches, the corner stays (0, 0).
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("SamFileDialog")) {
                        EXPECT_FALSE(w->isEnabled()) << "the dialog is disabled while a page is built";
                        dialog_corner = w->frameGeometry().topLeft();
                    }
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* p = dynamic_cast<ProgressWindow*>(w)) {
                        EXPECT_TRUE(p->isVisible());
                        // 496 right and 210 down from the dialog's frame corner, 168 by 28; the
                        // button sits 50 in and 1 down, i.e. 28 - 27.
                        EXPECT_EQ(p->geometry(), QRect(dialog_corner + QPoint(496, 210), QSize(168, 28)));
                        EXPECT_EQ(p->stop_button()->text(), QStringLiteral("中止"));
                        EXPECT_EQ(p->stop_button()->x(), 50);
                        EXPECT_EQ(p->stop_button()->y(), 28 - 27);
                        QTest::mouseClick(p->stop_button(), Qt::LeftButton);
                        clicked = true;
                    }
            });
        }
        // Events are never consumed; the filter only watches.
        return false;
    }

private:
    int at_;
    QPoint dialog_corner;
};

TEST_F(PictureFolder, StopKeepsTheDrawnPicturesAndForwardBuildsThePageAgain)
{
    make_pictures(30);
    TOpenSamDialog d = dialog_on_folder();
    // 30 pictures at 20 a page gives two pages.
    d.SetSamnaileCount(20);
    // A value of 6 arrives as the sixth picture starts, so five cells are finished when stop is
    // clicked; held in a unique_ptr so the filter can be removed inside the window.
    auto stop = std::make_unique<StopAt>(6);  // while the sixth picture starts
    EXPECT_FALSE(run_with_window(d, prompts, [&](SamFileDialog& fd, SamnailForm& form) {
        EXPECT_TRUE(stop->clicked);
        ThumbnailSession& s = *fd.session();
        EXPECT_EQ(s.cells.size(), 5u);
        EXPECT_EQ(s.abort_marker, "abort");
        EXPECT_TRUE(form.next_button->isEnabled());
        // Removes the filter before paging, so the rebuilt page is not stopped again.
        stop.reset();
        QTest::mouseClick(form.next_button, Qt::LeftButton);
        // A stopped page is rebuilt in place, so the page number stays 1 and the abort marker is
        // cleared.
        EXPECT_EQ(s.current_page(), 1) << "the stopped page is built again";
        EXPECT_EQ(s.cells.size(), 20u);
        EXPECT_TRUE(s.abort_marker.empty());
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(fd.isEnabled());
        EXPECT_EQ(fd.panel()->progress, nullptr);
        return int(QDialog::Rejected);
    }));
}

TEST_F(PictureFolder, PagingOver250PicturesAt20APage)
{
    // 250 pictures at 20 a page need ceil(250 / 20) = 13 pages; page 13 holds 10.
    make_pictures(250, 8, 6);
    TOpenSamDialog d = dialog_on_folder();
    d.SetSamnaileCount(20);
    EXPECT_FALSE(run_with_window(d, prompts, [&](SamFileDialog& fd, SamnailForm& form) {
        ThumbnailSession& s = *fd.session();
        for (int page = 1; page <= 13; ++page) {
            EXPECT_EQ(form.page_label->text(), QStringLiteral("[Page:%1] ").arg(page));
            // Cells grow with each page built, e.g. 40 after page 2, capped at 250 on page 13.
            EXPECT_EQ(s.cells.size(), std::size_t(std::min(250, page * 20))) << page;
            EXPECT_EQ(form.back_button->isEnabled(), page > 1) << page;
            EXPECT_EQ(form.next_button->isEnabled(), page < 13) << page;
            EXPECT_EQ(form.continuous_button->isEnabled(), page < 13) << page;
            if (page < 13)
                QTest::mouseClick(form.next_button, Qt::LeftButton);
        }
        EXPECT_EQ(s.last_page, 13);
        // The last cell sits at position 10 of page 13: 250 - 12 * 20 = 10.
        EXPECT_EQ(s.cells.back().position, 10);
        EXPECT_EQ(s.cells.back().name, "p249.jpg");
        form.scroll_to(40);
        // Read back after scroll_to, so the check holds whatever position the page really took.
        const int kept = form.scroll_position();
        QTest::mouseClick(form.back_button, Qt::LeftButton);
        EXPECT_EQ(form.page_label->text(), QStringLiteral("[Page:12] "));
        // Page 12 ends at picture 240, so going back leaves 240 cells, loaded from ImgList.012.
        EXPECT_EQ(s.cells.size(), 240u) << "loaded from page file 12";
        EXPECT_EQ(form.scroll_position(), 0);
        QTest::mouseClick(form.next_button, Qt::LeftButton);
        // Each page keeps its own scroll position: page 12 opens at 0 and page 13 returns to where
        // it was left.
        EXPECT_EQ(form.scroll_position(), kept) << "page 13 comes back where it was left";
        return int(QDialog::Rejected);
    }));
    // One page file for each of the 13 pages and none beyond them.
    for (int page = 1; page <= 13; ++page)
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("ImgList.%1").arg(page, 3, 10, QLatin1Char('0'))));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("ImgList.014")));
    EXPECT_EQ(d.state().paging.current_page, 13);
}

TEST_F(PictureFolder, OldThumbnailsComeBackAtThePageAndScrollOfTheLastClose)
{
    // 100 pictures at 40 a page give three pages, the last one holding 20.
    make_pictures(100);  // 40 a page: a page taller than the window
    TOpenSamDialog d = dialog_on_folder();
    d.SetSamnaileCount(40);
    EXPECT_FALSE(run_with_window(d, prompts, [&](SamFileDialog&, SamnailForm& form) {
        // Continuous build runs to the last page, so next is off on page 3.
        QTest::mouseClick(form.continuous_button, Qt::LeftButton);
        EXPECT_EQ(form.page_label->text(), QStringLiteral("[Page:3] "));
        EXPECT_FALSE(form.next_button->isEnabled());
        QTest::mouseClick(form.back_button, Qt::LeftButton);
        form.scroll_to(40);
        EXPECT_EQ(form.scroll_position(), 40);
        return int(QDialog::Rejected);
    }));
    // A second Execute on the same folder, with the prompts object reused, reads what the first
    // one left.
    TOpenSamDialog again = dialog_on_folder();
    again.SetSamnaileCount(40);
    prompts.expect_act(PromptKind::OpenFile, [&](QDialog& dlg) {
        SamFileDialog& fd = as_file_dialog(dlg);
        // The page files from the first run enable the old-thumbnails button.
        EXPECT_TRUE(fd.panel()->OldSmnButton->isEnabled());
        prompts.expect_act(PromptKind::Modal, [&](QDialog& w) {
            SamnailForm& form = as_form(w);
            EXPECT_EQ(form.page_label->text(), QStringLiteral("[Page:2] "));
            EXPECT_EQ(form.scroll_position(), 40) << "where the window was closed";
            EXPECT_TRUE(form.back_button->isEnabled());
            // Page 2 of 3 allows both directions.
            EXPECT_TRUE(form.next_button->isEnabled());
            form.reject();
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(fd.panel()->OldSmnButton, Qt::LeftButton);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(again.Execute(prompts));
}

// ---- the preview ----

TEST_F(PictureFolder, PreviewStepsThroughTheFolderAndKeepsTheZoomChoice)
{
    make_pictures(3);
    TOpenSamDialog d = dialog_on_folder();
    prompts.expect_act(PromptKind::OpenFile, [&](QDialog& dlg) {
        SamFileDialog& fd = as_file_dialog(dlg);
        // The preview opens on the panel's selection, here p001.jpg.
        fd.selection_changed(folder + QStringLiteral("p001.jpg"));
        // Queued before the click, since the click runs the preview modally and takes the next
        // entry.
        prompts.expect_act(PromptKind::Modal, [&](QDialog& w) {
            auto& preview = static_cast<PreviewForm&>(w);
            EXPECT_EQ(preview.windowTitle(), QStringLiteral("プレビュー"));
            EXPECT_TRUE(preview.zoom_in->isChecked());
            QTest::mouseClick(preview.back_button, Qt::LeftButton);
            EXPECT_EQ(preview.preview_file(), folder + QStringLiteral("p000.jpg"));
            EXPECT_TRUE(preview.back_button->isEnabled());
            // At p000.jpg, back stays on the same picture and turns itself off.
            QTest::mouseClick(preview.back_button, Qt::LeftButton);
            EXPECT_FALSE(preview.back_button->isEnabled()) << "at the first picture";
            EXPECT_EQ(preview.preview_file(), folder + QStringLiteral("p000.jpg"));
            QTest::mouseClick(preview.zoom_out, Qt::LeftButton);
            preview.reject();
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(fd.panel()->Preview1Button, Qt::LeftButton);
        prompts.expect_act(PromptKind::Modal, [&](QDialog& w) {
            auto& preview = static_cast<PreviewForm&>(w);
            // The zoom choice is kept between previews within the same dialog.
            EXPECT_TRUE(preview.zoom_out->isChecked()) << "the choice is kept";
            // The second preview starts at p001 again, so next reaches p002, and the double click
            // chooses it and closes the preview.
            QTest::mouseClick(preview.next_button, Qt::LeftButton);
            QTest::mouseDClick(preview.picture, Qt::LeftButton);
            return preview.result();
        });
        QTest::mouseClick(fd.panel()->Preview1Button, Qt::LeftButton);
        return fd.result();
    });
    EXPECT_TRUE(d.Execute(prompts));
    EXPECT_EQ(d.file_name, folder + QStringLiteral("p002.jpg"));
}

// The preview first shows the panel's picture, which a page build leaves as
// a thumbnail; either zoom button shows the file itself.
TEST_F(PictureFolder, PreviewZoomShowsTheFileNotThePanelsThumbnail)
{
    make_pictures(1, 120, 90);
    // The form is given a 12x9 image and a 120x90 file; the first view uses the image.
    const QImage thumbnail(12, 9, QImage::Format_RGB32);
    for (const bool fit_first : {false, true}) {
        bool fit_screen = fit_first;
        PreviewForm preview(fit_screen, folder + QStringLiteral("p000.jpg"), thumbnail);
        EXPECT_EQ(preview.picture->image().size(), QSize(12, 9));
        // Clicking the zoom button not currently chosen loads the file at full size, and the flag
        // the form holds by reference flips: true becomes false and false becomes true.
        QTest::mouseClick(fit_first ? preview.zoom_in : preview.zoom_out, Qt::LeftButton);
        EXPECT_EQ(preview.picture->image().size(), QSize(120, 90)) << "fit first: " << fit_first;
        EXPECT_EQ(fit_screen, !fit_first);
    }
    // Deleted while shown: the zoom shows nothing rather than the old picture.
    bool fit_screen = false;
    PreviewForm preview(fit_screen, folder + QStringLiteral("p000.jpg"), thumbnail);
    // Removed after the form is built, so the zoom has to read the file again and finds nothing.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("p000.jpg")));
    QTest::mouseClick(preview.zoom_out, Qt::LeftButton);
    EXPECT_TRUE(preview.picture->image().isNull());
}

TEST_F(PictureFolder, APictureChosenInThePreviewIsMarkedInTheThumbnailWindow)
{
    make_pictures(25);
    TOpenSamDialog d = dialog_on_folder();
    d.SetSamnaileCount(20);
    // Pushes a Modal step to the front that steps next the given number of times and
    // double-clicks; steps is captured by value because the step runs after this lambda returns.
    const auto preview_steps = [&](int steps) {
        prompts.script.push_front({PromptKind::Modal, {}, 0, false, [steps](QDialog& w) {
            auto& preview = static_cast<PreviewForm&>(w);
            for (int k = 0; k < steps; ++k)
                QTest::mouseClick(preview.next_button, Qt::LeftButton);
            QTest::mouseDClick(preview.picture, Qt::LeftButton);
            return preview.result();
        }});
    };
    // Only the second preview raises a message.
    prompts.expect(PromptKind::Message);
    EXPECT_FALSE(run_with_window(d, prompts, [&](SamFileDialog& fd, SamnailForm& form) {
        ThumbnailSession& s = *fd.session();
        const QImage& page = s.page_image;
        QTest::mouseClick(form.page, Qt::LeftButton, {}, centre(s.cells[1]));
        // From p001, two steps reach p003, which the double click marks on the page while the
        // window stays open and the selection stays empty.
        preview_steps(2);
        QTest::mouseClick(form.preview_button, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(d.state().selected_files.isEmpty()) << "marked, not selected";
        EXPECT_EQ(page.pixel(s.cells[3].left + 3, centre(s.cells[3]).y()), qRgb(255, 0, 0));
        EXPECT_NE(page.pixel(s.cells[1].left + 3, centre(s.cells[1]).y()), qRgb(255, 0, 0));
        EXPECT_FALSE(d.state().chosen_in_window);

        // p021 is on page 2, not built yet.
        QTest::mouseClick(form.page, Qt::LeftButton, {}, centre(s.cells[19]));
        // From p019, two steps reach p021; page 2 has not been built, so a message is shown and
        // the window stays on page 1.
        preview_steps(2);
        QTest::mouseClick(form.preview_button, Qt::LeftButton);
        EXPECT_EQ(form.page_label->text(), QStringLiteral("[Page:1] "));
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(prompts.messages().back(),
              QStringLiteral("サムネイルが作成されておりません。「連続作成」ボタンをご利用下さい。"));
}

TEST(CachePlace, AFolderTheUserCannotWriteKeepsItsCacheInOurCacheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pictures = dir.path() + QStringLiteral("/pics/");
    ASSERT_TRUE(QDir().mkpath(pictures));
    const QString cache_home = dir.path() + QStringLiteral("/cache");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_home));
    // In a writable folder the page file goes beside the pictures.
    const CachePlace writable = place_cache(pictures, QStringLiteral("ImgList.001"));
    EXPECT_FALSE(writable.on_read_only_drive);
    EXPECT_EQ(writable.where.cache_base_path, QFile::encodeName(pictures + "ImgList.001").toStdString());

    // Read-only pictures folder; the temporary folder is opened to everyone so the child, once
    // running as another user, can still reach pics and the cache folder.
    ASSERT_EQ(::chmod(QFile::encodeName(pictures).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    // Root writes anywhere: the folder is then looked at as another user.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 10 tells a failed switch of user apart from a failed check.
        if (::geteuid() == 0 && ::setuid(65534) != 0)
            _exit(10);
        const CachePlace place = place_cache(pictures, QStringLiteral("Pages.001"));
        const std::string ours = QFile::encodeName(cache_home + QStringLiteral("/zolt/thumbnails/")).toStdString();
        const std::string name = QFile::encodeName(stable_folder_name(pictures)).toStdString();
        // The cache path is the stable name plus the page file's extension, in zolt/thumbnails
        // under the cache home, with SamNaile.ini beside it; the name is "folder-" and 16 more
        // characters, 23 in all.
        const bool ok = place.on_read_only_drive && place.where.cache_base_path == ours + name + ".001" &&
                        place.where.definition_file_path == ours + "SamNaile.ini" &&
                        name.rfind("folder-", 0) == 0 && name.size() == 7 + 16;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(pictures).constData(), 0755);
    // The folder mode was put back just above, before these assertions can return, so the
    // temporary directory can still be removed.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The same folder always gets the same name.
    EXPECT_EQ(stable_folder_name(pictures), stable_folder_name(dir.path() + QStringLiteral("/pics/../pics/")));
}

}  // namespace
}  // namespace zolt

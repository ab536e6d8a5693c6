// Save and Open of skeleton files in the window: what a round trip keeps,
// files without a picture, refused files, the screen-size check, menus, a
// run in progress, and saves that fail without costing the old file.
#include <QDir>
#include <sstream>
#include <sys/stat.h>

#include "cli.h"
#include "documents_fixture.h"
#include "limited_child.h"
#include "skeleton_words.h"

namespace {

using namespace zolt;
using namespace zolt::testing_support;

using SkeletonFile = DocumentsFixture;

// These are the exact message texts the window must show; the tests compare whole message lists
// against them, so any change of wording in the window breaks every case that uses them.
const QString cannot_open = QStringLiteral("ファイルを開けませんでした。");
const QString does_not_fit = QStringLiteral("画面に入りません。一旦終了してから解像度を上げて下さい。");
const QString cannot_create = QStringLiteral("ファイルを作成できませんでした。");

// Compares only what a file stores: bones 1..bone_count (both ends' coordinates and pins, width,
// color, contact), torques 1..torque_count and the eight saved settings. Slots are numbered from
// 1.
void expect_same_skeleton(const Model& got, const Model& want)
{
    ASSERT_EQ(got.bone_count, want.bone_count);
    for (int n = 1; n <= want.bone_count; ++n) {
        const TBone& g = got.bones[std::size_t(n)];
        const TBone& w = want.bones[std::size_t(n)];
        for (int e = 1; e <= 2; ++e) {
            EXPECT_EQ(g.x[e], w.x[e]) << n;
            EXPECT_EQ(g.y[e], w.y[e]) << n;
            EXPECT_EQ(g.fixed[e], w.fixed[e]) << n;
        }
        EXPECT_EQ(g.width, w.width) << n;
        EXPECT_EQ(g.color, w.color) << n;
        EXPECT_EQ(g.contact, w.contact) << n;
    }
    // The slot just past the last bone must be empty, so an Open cannot leave a bone of the
    // earlier model behind; x[1] of that slot serves as the probe.
    EXPECT_EQ(got.bones[std::size_t(want.bone_count) + 1].x[1], 0.0f);
    ASSERT_EQ(got.torque_count, want.torque_count);
    for (int n = 1; n <= want.torque_count; ++n) {
        const TTorque& g = got.torques[std::size_t(n)];
        const TTorque& w = want.torques[std::size_t(n)];
        EXPECT_EQ(std::tie(g.bone1, g.end1, g.bone2, g.end2, g.level), std::tie(w.bone1, w.end1, w.bone2, w.end2, w.level));
    }
    const Settings& g = got.settings;
    const Settings& w = want.settings;
    EXPECT_EQ(std::tie(g.base_color, g.base_width, g.gravity, g.friction, g.resistance, g.damping, g.edge_bounce, g.speed),
              std::tie(w.base_color, w.base_width, w.gravity, w.friction, w.resistance, w.damping, w.edge_bounce, w.speed));
}

TEST_F(SkeletonFile, SaveThenOpenGivesBackModelSettingsSizeAndPicture)
{
    TForm1& f = start_shown();
    const Model want = sample_model();
    f.model = want;
    // The client size is set before saving because the file records it, and Open later restores
    // it.
    f.set_client_size(640, 400);
    const QByteArray picture = write_jpeg("drop/pic.jpg", 48, 32);
    // Dropping a file makes its bytes the background, and Save then appends those bytes unchanged
    // after the fixed-size record.
    f.form1_drop_files({path("drop/pic.jpg")});

    save_as(path("a.qdf"));
    ASSERT_TRUE(prompts.messages().empty());
    const FileDialogSpec& dialog = prompts.shown.back().file;
    // The dialog proposes the document name, which is still the new-document name because nothing
    // has been opened yet; saving does not rename the document either.
    EXPECT_EQ(dialog.file_name, QStringLiteral("新規"));
    EXPECT_EQ(dialog.filter, QStringLiteral("骨格データファイル(*.qdf)"));
    EXPECT_EQ(dialog.default_suffix, QStringLiteral("qdf"));
    EXPECT_FALSE(dialog.confirm_overwrite) << "Save replaces a file without asking";
    EXPECT_EQ(dialog.initial_dir, shell.dir);
    // The first dialog starts in the program folder; after a save, initial_dir becomes the saved
    // file's folder with a trailing slash.
    EXPECT_EQ(f.SaveDialog1.initial_dir, work.path() + "/");
    EXPECT_EQ(f.doc_name, QStringLiteral("新規")) << "saving keeps the name";

    const QByteArray saved = read_all(path("a.qdf"));
    // A saved file is exactly skeleton_record_size bytes of record followed by the picture bytes,
    // with nothing in between and nothing after.
    ASSERT_EQ(saved.size(), qsizetype(skeleton_record_size) + picture.size());
    EXPECT_EQ(saved.mid(qsizetype(skeleton_record_size)), picture) << "the dropped file's bytes, unchanged";

    // New clears the model first, so the checks below can only pass if Open restored the bones
    // from the file.
    f.file1_new_click();
    ASSERT_EQ(f.model.bone_count, 0);
    open(path("a.qdf"));

    EXPECT_TRUE(prompts.messages().empty());
    expect_same_skeleton(f.model, want);
    EXPECT_EQ(f.client_size(), QSize(640, 400));
    EXPECT_EQ(background_bytes(), picture);
    EXPECT_TRUE(f.bg_present);
    EXPECT_EQ(background_image().size(), QSize(48, 32));
    // The document name becomes the file's base name without its .qdf suffix, and open_path keeps
    // the full path.
    EXPECT_EQ(f.doc_name, QStringLiteral("a"));
    EXPECT_EQ(f.open_path, path("a.qdf"));
    EXPECT_EQ(f.OpenDialog1.initial_dir, work.path() + "/");
    // The base color 0x123456 from sample_model shows up as the first custom color of the color
    // dialog.
    EXPECT_EQ(f.ColorDialog1.custom_colors, QStringList{QStringLiteral("colorA=123456")});
    // The settings show in the menus; base width 10 is item "4".
    EXPECT_TRUE(f.bswid_items[4]->isChecked());
    // Gravity 3 checks item 3 and speed 2 checks item 2; speed 2 also sets the timer interval to
    // 10.
    EXPECT_TRUE(f.gravity_items[3]->isChecked());
    EXPECT_TRUE(f.cpu_items[2]->isChecked());
    EXPECT_EQ(f.DXTimer1.Interval(), 10u);
    EXPECT_TRUE(f.set1_friction->isChecked());
    EXPECT_TRUE(f.set1_resistance->isChecked());
    EXPECT_TRUE(f.set1_edge->isChecked());
    // Open ends with Execute.
    EXPECT_TRUE(f.DXTimer1.Enabled());
    EXPECT_TRUE(f.exe_stop->isEnabled());
    EXPECT_FALSE(f.exe_exe->isEnabled());
    // Execute drops torques whose ends do not meet. This torque joins bone 1's end 2 at (150,100)
    // to bone 2's end 1, also at (150,100), so it is kept.
    EXPECT_EQ(f.model.torque_count, 1) << "the torque's ends meet, so Execute keeps it";
}

TEST_F(SkeletonFile, FileWithoutPictureOpensOverBlackAndSavesWithoutOne)
{
    TForm1& f = start_shown();
    // The program folder holds Default.jpg, so a freshly started window has a background; opening
    // a file without a picture must clear it.
    ASSERT_TRUE(f.bg_present);
    write_skeleton("plain.qdf", sample_model(), 500, 300);
    // With no background argument the codec writes the record alone.
    ASSERT_EQ(read_all(path("plain.qdf")).size(), qsizetype(skeleton_record_size));

    open(path("plain.qdf"));
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_FALSE(f.bg_present);
    // Only the low 24 bits are compared, so alpha is ignored. (250,150) on DXDraw2 is the middle
    // of the stored 500x300 size, which shows the black reaching across the whole client area.
    EXPECT_EQ(background_image().pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(f.DXDraw2.Surface().image().pixel(250, 150) & 0xFFFFFF, 0u) << "black stretched over the client area";

    save_as(path("again.qdf"));
    EXPECT_EQ(read_all(path("again.qdf")).size(), qsizetype(skeleton_record_size));
}

TEST_F(SkeletonFile, DamagedEmbeddedPictureKeepsTheOldBackgroundAndStillRuns)
{
    TForm1& f = start_shown();
    const QByteArray old_bytes = background_bytes();
    const QImage old_image = background_image();
    const QByteArray picture = as_bytes(sample_jpeg(30, 20));
    // The embedded picture is cut to half its bytes, so the record still reads but the picture
    // cannot be decoded.
    write_skeleton("broken.qdf", sample_model(), 300, 200, picture.left(picture.size() / 2));

    prompts.expect(PromptKind::OpenFile, path("broken.qdf"));
    prompts.expect(PromptKind::Message);
    f.file1_open_Click();

    // Only the background message appears. The skeleton, name and run still come from the file,
    // while the background bytes and image remain those of Default.jpg.
    EXPECT_EQ(prompts.messages(), std::vector<QString>{QStringLiteral("背景ファイルを開けませんでした。")});
    EXPECT_EQ(f.model.bone_count, 3);
    EXPECT_EQ(f.doc_name, QStringLiteral("broken"));
    EXPECT_TRUE(f.DXTimer1.Enabled());
    EXPECT_TRUE(f.bg_present);
    EXPECT_EQ(background_bytes(), old_bytes);
    EXPECT_EQ(background_image(), old_image);
}

TEST_F(SkeletonFile, MissingDefaultPictureMakesASaveWithoutPicture)
{
    // With Default.jpg removed, the window reports the background failure while it starts, so that
    // message has to be scripted before start_shown.
    QFile::remove(shell.dir + "Default.jpg");
    prompts.expect(PromptKind::Message);
    TForm1& f = start_shown();
    EXPECT_EQ(prompts.messages(), std::vector<QString>{QStringLiteral("背景ファイルを開けませんでした。")});
    EXPECT_FALSE(f.bg_present);
    save_as(path("new.qdf"));
    // With no background present, the save writes only the record.
    EXPECT_EQ(read_all(path("new.qdf")).size(), qsizetype(skeleton_record_size));
}

// Each case starts a new window with marker state (one bone whose x[2] is 77, client size 520x330)
// and checks that a refused Open leaves all of it unchanged: the background, the name and the
// stopped run. The cases cover a JPEG, a record one byte short, an absent file, two stored words
// overwritten by test::with_word, stored sizes of screen width + 11 or screen height + 1, and a
// valid file without the .qdf suffix.
TEST_F(SkeletonFile, RefusedFilesChangeNothing)
{
    const QSize screen = shell.screen;
    const Model other = sample_model();
    const QByteArray good = as_bytes(encode_skeleton(other, 300, 200, {}, fixed_random()));
    const QByteArray jpeg = as_bytes(sample_jpeg(16, 16));
    const struct {
        const char* name;
        QByteArray bytes;  // empty: no file
        QString message;
    } cases[] = {
        {"photo.qdf", jpeg, cannot_open},
        {"short.qdf", good.left(qsizetype(skeleton_record_size) - 1), cannot_open},
        {"missing.qdf", {}, cannot_open},
        {"count.qdf", test::with_word(good, 20, 500), cannot_open},
        {"torque.qdf", test::with_word(good, 10036, 9), cannot_open},
        {"wide.qdf", as_bytes(encode_skeleton(other, screen.width() + 11, 200, {}, fixed_random())), does_not_fit},
        {"high.qdf", as_bytes(encode_skeleton(other, 300, screen.height() + 1, {}, fixed_random())), does_not_fit},
        {"skeleton.txt", good, QStringLiteral("骨格ファイル(*.qdf)ではありません。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // shown is cleared so that messages() lists only this case's messages.
        prompts.shown.clear();
        TForm1& f = start_shown();
        f.model.bone_count = 1;
        f.model.bones[1].x[2] = 77;
        f.set_client_size(520, 330);
        const QByteArray bg = background_bytes();
        const QImage bg_image = background_image();
        // An empty bytes entry means no file is written, which gives the missing-file case.
        if (!c.bytes.isEmpty())
            write_all(path(c.name), c.bytes);

        prompts.expect(PromptKind::OpenFile, path(c.name));
        prompts.expect(PromptKind::Message);
        f.file1_open_Click();
        EXPECT_EQ(prompts.messages(), std::vector<QString>{c.message});
        EXPECT_EQ(f.model.bone_count, 1);
        EXPECT_EQ(f.model.bones[1].x[2], 77.0f);
        // A fresh window here has base width 5, so this checks that no setting was read from the
        // refused file.
        EXPECT_EQ(f.model.settings.base_width, 5);
        EXPECT_EQ(f.client_size(), QSize(520, 330));
        EXPECT_EQ(background_bytes(), bg);
        EXPECT_EQ(background_image(), bg_image);
        EXPECT_EQ(f.doc_name, QStringLiteral("新規"));
        EXPECT_FALSE(f.DXTimer1.Enabled());
        EXPECT_TRUE(f.exe_exe->isEnabled());
        // The window is destroyed so that start_shown builds a fresh one for the next case.
        form.reset();
    }
}

TEST_F(SkeletonFile, StoredSizeUpToTheScreenOpens)
{
    const QSize screen = shell.screen;
    // A stored width up to screen width + 10 and a height up to the screen height are accepted;
    // the refused cases show that width + 11 and height + 1 are the first sizes rejected.
    const QSize sizes[] = {{screen.width() + 10, 300}, {400, screen.height()}};
    TForm1& f = start_shown();
    for (const QSize& s : sizes) {
        write_skeleton("fits.qdf", sample_model(), s.width(), s.height());
        open(path("fits.qdf"));
        EXPECT_TRUE(prompts.messages().empty()) << s.width() << "x" << s.height();
        // The client area takes on the stored size.
        EXPECT_EQ(f.client_size(), s);
    }
}

TEST_F(SkeletonFile, BaseWidthChecksTheItemOfItsValue)
{
    const struct {
        int width;
        int item;  // 0: none checked
    } cases[] = {{1, 1}, {2, 2}, {5, 3}, {10, 4}, {15, 5}, {7, 0}};
    TForm1& f = start_shown();
    for (const auto& c : cases) {
        Model m = sample_model();
        m.settings.base_width = c.width;
        write_skeleton("w.qdf", m, 300, 200);
        open(path("w.qdf"));
        EXPECT_EQ(f.model.settings.base_width, c.width);
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(f.bswid_items[std::size_t(i)]->isChecked(), i == c.item) << c.width << " item " << i;
    }
}

// The speed word as stored: offset 18, scrambled with the low half of the key
// made from the seeds at 10028 and 10032.
unsigned stored_speed(const QByteArray& file)
{
    // Reads a little-endian 32-bit word starting at the given byte offset.
    auto u32 = [&](int at) {
        return std::uint32_t(std::uint8_t(file[at])) | std::uint32_t(std::uint8_t(file[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(file[at + 2])) << 16 | std::uint32_t(std::uint8_t(file[at + 3])) << 24;
    };
    // Each seed contributes its 16 bits from bit 9 upward; their product can fill 32 bits, but
    // only its low 16 bits survive the mask at the return.
    const std::uint32_t key = ((u32(10028) >> 9) & 0xFFFF) * ((u32(10032) >> 9) & 0xFFFF);
    // The stored speed is two little-endian bytes at offsets 18 and 19.
    const unsigned word = unsigned(std::uint8_t(file[18])) | unsigned(std::uint8_t(file[19])) << 8;
    return (word ^ key) & 0xFFFF;
}

TEST_F(SkeletonFile, SpeedWithoutAMenuItemOpensAndIsSavedBackUnchanged)
{
    const struct {
        int speed;
        int item;  // 0: none checked
        // Picking speed item 1 first puts the interval at 20. A speed without a menu item
        // therefore shows up as the interval staying at 20, while speed 5 changes it to 0.
        std::uint32_t interval;  // after opening; 20 is speed 1's, set before
    } cases[] = {{0, 0, 20}, {6, 0, 20}, {65535, 0, 20}, {5, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        TForm1& f = start_shown();
        f.set1_cpu_click(f.cpu_items[1]);
        Model m = sample_model();
        m.settings.speed = c.speed;
        write_skeleton("s.qdf", m, 300, 200);
        // This confirms that the decoder above agrees with the codec before the window takes part.
        ASSERT_EQ(stored_speed(read_all(path("s.qdf"))), unsigned(c.speed));
        open(path("s.qdf"));
        EXPECT_TRUE(prompts.messages().empty());
        EXPECT_EQ(f.model.settings.speed, c.speed);
        EXPECT_EQ(f.DXTimer1.Interval(), c.interval);
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(f.cpu_items[std::size_t(i)]->isChecked(), i == c.item) << "item " << i;
        save_as(path("back.qdf"));
        EXPECT_TRUE(prompts.messages().empty());
        // Save writes back the model's speed and not a value taken from the menu, so 0, 6 and
        // 65535 come back exactly as stored.
        EXPECT_EQ(stored_speed(read_all(path("back.qdf"))), unsigned(c.speed));
        form.reset();
    }
}

TEST_F(SkeletonFile, OpeningDuringARunRestartsTheRunWithTheOpenedSkeleton)
{
    TForm1& f = start_shown();
    std::uint32_t now = 1000;
    // Each call advances the clock by 20, so every timer tick sees time pass without any real
    // waiting.
    f.mm_clock = [&] { return now += 20; };
    f.model.bone_count = 1;
    f.model.bones[1] = TBone{};
    f.model.bones[1].x[1] = 10, f.model.bones[1].y[1] = 10, f.model.bones[1].x[2] = 60, f.model.bones[1].y[2] = 10;
    f.model.bones[1].width = 5;
    f.exe_exe_click();
    for (int i = 0; i < 5; ++i)
        f.DXTimer1Timer(1);
    // Joint 1 no longer being at y 10 proves the first run had moved before the Open.
    ASSERT_NE(f.model.joints[1].y, 10.0f) << "the first run has moved";

    const Model next = sample_model();
    write_skeleton("next.qdf", next, 600, 380);
    open(path("next.qdf"));

    EXPECT_TRUE(f.DXTimer1.Enabled());
    EXPECT_TRUE(f.exe_stop->isEnabled());
    EXPECT_EQ(f.model.bone_count, 3);
    // Bone 1's end 2 and bone 2's end 1 both lie at (150,100), so six ends make five joints. Joint
    // 1 at (100,100) shows that the new run started from the file's positions.
    EXPECT_EQ(f.model.joint_count, 5) << "bones 1 and 2 share a joint";
    EXPECT_EQ(f.model.joints[1].x, 100.0f);
    EXPECT_EQ(f.model.joints[1].y, 100.0f);
    // saved_client holds the opened file's size, not the size the window had before the first run.
    EXPECT_EQ(f.saved_client, QSize(600, 380));
}

// Runs the window's own Save in a limited child. Returns what the child saw:
// 0 no message, 1 exactly "cannot create", 2 anything else.
int save_in_child(TForm1& f, ScriptedPrompts& prompts, const QString& target, rlim_t size_limit, bool unprivileged)
{
    // run_in_limited_child runs the lambda under a file-size limit, unprivileged when asked, and
    // returns its int. Both expectations are scripted inside the lambda so the child consumes
    // them.
    return run_in_limited_child(size_limit, unprivileged, [&] {
        prompts.expect(PromptKind::SaveFile, target);
        prompts.expect(PromptKind::Message);  // left unused by a good save; the child never checks
        f.file1_save_click();
        const std::vector<QString> seen = prompts.messages();
        // An exact match with the single cannot_create message gives 1; any other message list
        // gives 2.
        return seen.empty() ? 0 : seen == std::vector<QString>{cannot_create} ? 1 : 2;
    });
}

TEST_F(SkeletonFile, FailedSaveLeavesTheOldFileAsItWas)
{
    enum class Fault { none, full_disk, folder_missing, target_is_folder, read_only_folder };
    const qsizetype record = qsizetype(skeleton_record_size);
    const struct {
        const char* what;
        Fault fault;
        rlim_t limit;
    } cases[] = {
        {"success", Fault::none, RLIM_INFINITY},
        {"disk full within the record", Fault::full_disk, 4096},
        {"disk full one byte short of the record", Fault::full_disk, rlim_t(record - 1)},
        {"disk full within the picture", Fault::full_disk, rlim_t(record + 100)},
        {"disk full at the last byte", Fault::full_disk, 0},  // limit set below: size - 1
        {"no such folder", Fault::folder_missing, RLIM_INFINITY},
        {"target replaced by a folder", Fault::target_is_folder, RLIM_INFINITY},
        {"read-only folder", Fault::read_only_folder, RLIM_INFINITY},
    };
    // The work folder is opened to everyone so that an unprivileged child can reach the case
    // folders.
    ASSERT_EQ(::chmod(work.path().toLocal8Bit().constData(), 0777), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.shown.clear();
        TForm1& f = start_shown();
        f.model = sample_model();
        const QByteArray picture = write_jpeg("bg.jpg", 64, 48, 3);
        f.form1_drop_files({path("bg.jpg")});
        const qsizetype new_size = record + picture.size();

        const QString dir = path(QString::fromLatin1(c.what));
        const QString target = dir + "/old.qdf";
        // The old file is a valid record plus "tail", so a partial overwrite would show as a
        // change in either bytes or length.
        const QByteArray old = as_bytes(encode_skeleton(sample_model(), 300, 200, {}, fixed_random())) + "tail";
        if (c.fault == Fault::target_is_folder) {
            ASSERT_TRUE(QDir().mkpath(target));
            write_all(target + "/inside", "x");
        } else if (c.fault != Fault::folder_missing) {
            write_all(target, old);
        }
        if (c.fault == Fault::read_only_folder) {
            // The target stays writable while its folder becomes read-only. The child runs
            // unprivileged for this case, since a privileged process can ignore mode bits.
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0666), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0555), 0);
        }
        // The row with limit 0 stands for new_size - 1, one byte short of the complete new file.
        const rlim_t limit = c.fault == Fault::full_disk && c.limit == 0 ? rlim_t(new_size - 1) : c.limit;

        const int seen = save_in_child(f, prompts, target, limit, c.fault == Fault::read_only_folder);
        if (c.fault == Fault::read_only_folder)
            ::chmod(QFile::encodeName(dir).constData(), 0755);

        if (c.fault == Fault::none) {
            EXPECT_EQ(seen, 0);
            const QByteArray saved = read_all(target);
            EXPECT_EQ(saved.size(), new_size);
            EXPECT_EQ(saved.mid(record), picture);
        } else {
            EXPECT_EQ(seen, 1) << "one message, that the file could not be made";
        }
        switch (c.fault) {
        case Fault::none:
            break;
        case Fault::full_disk:
        case Fault::read_only_folder:
            EXPECT_EQ(read_all(target), old) << "the old file byte for byte";
            break;
        case Fault::folder_missing:
            EXPECT_FALSE(QFileInfo::exists(dir));
            break;
        case Fault::target_is_folder:
            EXPECT_TRUE(QFileInfo(target).isDir());
            EXPECT_EQ(read_all(target + "/inside"), "x");
            break;
        }
        // Hidden entries are listed too, and only old.qdf may remain, so no partial or temporary
        // file is left behind. For folder_missing, the listing of an absent folder is empty.
        const QStringList left = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(left, c.fault == Fault::folder_missing ? QStringList() : QStringList{"old.qdf"})
            << "no temporary file stays";
        form.reset();
    }
}

TEST_F(SkeletonFile, CompanionToolReadsWhatTheWindowWritesAndBack)
{
    TForm1& f = start_shown();
    f.model = sample_model();
    const QByteArray picture = write_jpeg("p.jpg", 40, 30, 4);
    f.form1_drop_files({path("p.jpg")});
    save_as(path("w.qdf"));

    std::ostringstream out, err;
    ASSERT_EQ(cli::run_cli({"info", path("w.qdf").toStdString()}, out, err), cli::exit_ok) << err.str();
    // info prints a "background_bytes" field equal to the picture's size.
    EXPECT_NE(out.str().find("\"background_bytes\": " + std::to_string(picture.size())), std::string::npos) << out.str();

    // info's output becomes the input to pack, with a different picture attached. The window's
    // Open of the result must give the same skeleton and q.jpg's bytes.
    write_all(path("m.json"), QByteArray::fromStdString(out.str()));
    const QByteArray other = write_jpeg("q.jpg", 24, 24, 5);
    std::ostringstream out2, err2;
    ASSERT_EQ(cli::run_cli({"pack", path("m.json").toStdString(), path("packed.qdf").toStdString(), "--background",
                            path("q.jpg").toStdString()},
                           out2, err2),
              cli::exit_ok)
        << err2.str();
    open(path("packed.qdf"));
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(background_bytes(), other);
    expect_same_skeleton(f.model, sample_model());
}

}  // namespace

// Skeleton files: Save, Open and the reader that Open, drops and the command
// line share.
#include <QFile>
#include <QFileInfo>

#include "documents/skeleton_codec.h"
#include "fileio/checked_write.h"
#include "editor/form1.h"
#include "seams/shell.h"

namespace zolt {

namespace {

const QString skeleton_filter = QStringLiteral("骨格データファイル(*.qdf)");
const QString skeleton_suffix = QStringLiteral("qdf");
const QString cannot_create = QStringLiteral("ファイルを作成できませんでした。");
const QString not_skeleton_file = QStringLiteral("骨格ファイル(*.qdf)ではありません。");
// Used for three failures: a short or unreadable record, a record that does not decode, and a
// missing file.
const QString cannot_open = QString::fromUtf8(open_failed_text);
const QString does_not_fit = QStringLiteral("画面に入りません。一旦終了してから解像度を上げて下さい。");
const QString cannot_open_background = QStringLiteral("背景ファイルを開けませんでした。");

QString folder_of(const QString& path)
{
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

void prepare_skeleton_dialog(FileDialogSpec& dialog, const QString& title)
{
    dialog.title = title;
    dialog.filter = skeleton_filter;
    dialog.default_suffix = skeleton_suffix;
}

QString hex6(std::uint32_t v)
{
    // Produces six upper-case hex digits with zero padding, so 0xFF gives "0000FF".
    return QStringLiteral("%1").arg(v, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

void TForm1::connect_document_commands()
{
    connect(file1_open, &QAction::triggered, this, [this] { file1_open_Click(); });
    connect(file1_save, &QAction::triggered, this, [this] { file1_save_click(); });
    connect(file1_bg_open, &QAction::triggered, this, [this] { file1_bg_open_click(); });
}

void TForm1::file1_save_click()
{
    // The selection is cleared before the dialog opens, so it stays cleared even when Save is
    // cancelled.
    model.selection.sel_bone1 = 0;
    model.selection.sel_bone2 = 0;

    prepare_skeleton_dialog(SaveDialog1, QStringLiteral("名前を付けて保存"));
    SaveDialog1.file_name = doc_name;
    SaveDialog1.confirm_overwrite = false;  // Save replaces without asking
    const std::optional<QString> chosen = services_.prompts->save_file(SaveDialog1);
    if (!chosen)
        return;
    const QString path = *chosen;
    SaveDialog1.initial_dir = folder_of(path);

    const QSize client = client_size();
    static const std::vector<std::uint8_t> no_picture;
    // Without a background the picture part is empty and the file holds only the record. A later
    // Open then finds no tail and fills the background with 0.
    const std::vector<std::uint8_t>& picture = bg_present ? bg_picture.bytes() : no_picture;
    const std::vector<std::uint8_t> bytes =
        encode_skeleton(model, client.width(), client.height(), picture, system_random());

    // Record and picture replace the old file together or not at all, so any
    // failure means nothing new was written and the old file is whole.
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The path is converted with QFile::encodeName into the platform's file-name encoding before
    // writing.
    if (!fileio::write_file(QFile::encodeName(path).toStdString(), contents))
        services_.prompts->message(cannot_create);
}

void TForm1::file1_open_Click()
{
    prepare_skeleton_dialog(OpenDialog1, QStringLiteral("開く"));
    const std::optional<QString> chosen = services_.prompts->open_file(OpenDialog1);
    if (!chosen)
        return;
    OpenDialog1.file_name = *chosen;
    // The suffix test ignores case, so "a.QDF" passes. The start folder and open_path change only
    // for accepted files.
    if (QFileInfo(*chosen).suffix().compare(skeleton_suffix, Qt::CaseInsensitive) != 0) {
        services_.prompts->message(not_skeleton_file);
        return;
    }
    OpenDialog1.initial_dir = folder_of(*chosen);
    open_path = *chosen;
    file_open();
}

// Reads the fixed-size record, decodes it and refuses layouts too large for the screen. It then
// sizes the window, applies the document, mirrors its settings in the menus, loads any picture
// after the record and starts a run. The three refusals return false before the model changes. A
// picture failure is reported, but the call still returns true.
bool TForm1::file_open()
{
    model.selection.sel_bone1 = 0;
    model.selection.sel_bone2 = 0;
    set_edit_menus();  // the frame timer is left as it is

    QByteArray record;
    {
        QFile file(open_path);
        if (file.open(QIODevice::ReadOnly))
            record = file.read(qint64(skeleton_record_size));
    }
    // A file that cannot be opened reads nothing, fails this length test and gets the same message
    // as a short file.
    if (record.size() < qsizetype(skeleton_record_size)) {
        services_.prompts->message(cannot_open);
        return false;
    }
    // Damaged counts and references are refused here too, with the same text.
    const DecodeResult decoded = decode_skeleton(
        std::span(reinterpret_cast<const std::uint8_t*>(record.constData()), std::size_t(record.size())));
    if (!decoded.ok()) {
        services_.prompts->message(cannot_open);
        return false;
    }
    const SkeletonDocument& doc = decoded.document;
    const QSize screen = services_.shell->screen_size();
    // The width may exceed the screen by up to 10 pixels, but the height may not. On a 1920x1080
    // screen, width 1930 passes, while width 1931 or height 1081 is refused.
    if (doc.client_width > screen.width() + 10 || doc.client_height > screen.height()) {
        services_.prompts->message(does_not_fit);
        return false;
    }

    // The window leaves the maximised, minimised and full-screen states first so that
    // set_client_size can set a real size.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    set_client_size(doc.client_width, doc.client_height);

    // Settings, bones, torques and the cleared slots above both counts.
    apply_document(doc, model);
    const Settings& s = model.settings;
    // The custom colour list is replaced by one entry holding the base colour: 0x00FF80 gives
    // "colorA=00FF80".
    ColorDialog1.custom_colors = {QStringLiteral("colorA=") + hex6(s.base_color)};

    QAction* width_item = nullptr;
    // If several table widths match, the last match wins. No match unchecks all five items without
    // calling set1_bswid_click.
    for (int i = 1; i <= 5; ++i)
        if (model.values.width_values[std::size_t(i)] == s.base_width)
            width_item = bswid_items[std::size_t(i)];
    if (width_item)
        set1_bswid_click(width_item);
    else
        for (int i = 1; i <= 5; ++i)
            bswid_items[std::size_t(i)]->setChecked(false);
    // A gravity outside 0..5 leaves the gravity items as they were.
    if (s.gravity >= 0 && s.gravity <= 5)
        set1_gravity_click(gravity_items[std::size_t(s.gravity)]);
    set1_friction->setChecked(s.friction);
    set1_resistance->setChecked(s.resistance);
    set1_edge->setChecked(s.edge_bounce);
    // A speed no item has keeps the timer's interval and checks no item.
    if (s.speed >= 1 && s.speed <= 5)
        set1_cpu_click(cpu_items[std::size_t(s.speed)]);
    else
        for (int i = 1; i <= 5; ++i)
            cpu_items[std::size_t(i)]->setChecked(false);

    // The embedded picture: a second read, from the end of the record.
    {
        QFile file(open_path);
        bool ok = file.open(QIODevice::ReadOnly);
        const qint64 size = ok ? file.size() : 0;
        // A file no longer than the record has no picture, so the background is filled with 0 and
        // bg_present is cleared. A file that cannot be reopened leaves ok false and is reported.
        if (ok && size > qint64(skeleton_record_size)) {
            std::vector<std::uint8_t> bytes;
            std::string error;
            DecodedPicture decoded_picture;
            // A tail over 512 MiB is refused before reading, and a readAll that returns fewer
            // bytes fails the size check.
            ok = size - qint64(skeleton_record_size) <= qint64(512) * 1024 * 1024 &&
                 file.seek(qint64(skeleton_record_size));
            if (ok) {
                const QByteArray rest = file.readAll();
                bytes.assign(rest.begin(), rest.end());
                ok = qint64(bytes.size()) == size - qint64(skeleton_record_size);
            }
            // The surface and bg_present change only when the load succeeds. Any failure on this
            // path shows the background message, but the skeleton stays loaded.
            ok = ok && bg_picture.load(std::move(bytes), error, &decoded_picture);
            if (ok) {
                DXDraw3.Surface().LoadFromPicture(decoded_picture);
                bg_present = true;
            }
        } else if (ok) {
            DXDraw3.Surface().Fill(0);
            bg_present = false;
        }
        if (!ok)
            services_.prompts->message(cannot_open_background);
    }

    doc_name = QFileInfo(open_path).completeBaseName();
    form1_resize();
    // Open always ends by starting a run, so the skeleton moves as soon as it is shown.
    exe_exe_click();
    return true;
}

}  // namespace zolt

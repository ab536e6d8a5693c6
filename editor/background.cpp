// Background pictures: the default at New, the background command, drops
// and the command line.
#include <QFileInfo>

#include "editor/form1.h"
#include "seams/shell.h"

namespace zolt {

namespace {
const QString cannot_open_background = QStringLiteral("背景ファイルを開けませんでした。");
}

// Loads the file into bg_picture before anything else. Only after that succeeds are the decoded
// pixels copied into DXDraw3's surface, so a failed load throws PictureError without the surface
// being touched.
void TForm1::load_background(const QString& path)
{
    std::string error;
    DecodedPicture decoded;
    if (!bg_picture.load_file(path.toStdString(), error, &decoded))
        throw PictureError(error);
    DXDraw3.Surface().LoadFromPicture(decoded);
}

// Passes an empty step, so the client area keeps its size and only form1_resize follows the load.
void TForm1::apply_background_file(const QString& path)
{
    apply_background_file(path, [] {});
}

// Loads Default.jpg from the program folder. On failure the user is told, the background surface
// is filled with 0 and bg_present is cleared, so a later Save writes no picture. Either way
// doc_name is reset and the scene is resized.
void TForm1::load_default_background()
{
    const QString path = services_.shell->program_dir() + QStringLiteral("Default.jpg");
    try {
        load_background(path);
        bg_present = true;
    } catch (const PictureError&) {
        services_.prompts->message(cannot_open_background);
        DXDraw3.Surface().Fill(0);
        bg_present = false;
    }
    doc_name = QStringLiteral("新規");
    form1_resize();
}

void TForm1::open_command_line_file()
{
    const QStringList args = services_.shell->arguments();
    if (args.isEmpty())
        return;
    // One file name, blanks kept: the arguments joined by single blanks.
    const QString name = args.join(QLatin1Char(' '));
    const QFileInfo info(name);
    // Only the lower-cased suffix decides what happens: qdf opens as a skeleton, jpg as a
    // background, and any other suffix is ignored without a message.
    const QString ext = info.suffix().toLower();
    if (ext == QLatin1String("qdf")) {
        open_path = name;
        // file_open ends with Execute: the skeleton runs at once. A file that
        // could not be opened starts no run.
        file_open();
    } else if (ext == QLatin1String("jpg")) {
        try {
            // Before the resize, the client area takes the picture's own size, so an 800x600
            // picture gives an 800x600 client area. doc_name is set only after the load succeeded.
            apply_background_file(name, [&] { set_client_size(bg_picture.width(), bg_picture.height()); });
            doc_name = info.completeBaseName();
            form1_resize();
        } catch (const PictureError&) {
            services_.prompts->message(cannot_open_background);
        }
    }
}

void TForm1::file1_bg_open_click()
{
    if (!OpenSamDialog1.Execute(*services_.prompts))
        return;
    const QString name = OpenSamDialog1.file_name;
    OpenSamDialog1.initial_dir = QFileInfo(name).absolutePath() + QLatin1Char('/');
    // The start folder is remembered before the suffix test, so even a rejected file moves the
    // dialog's next start folder.
    if (QFileInfo(name).suffix().toLower() != QLatin1String("jpg")) {
        services_.prompts->message(QStringLiteral("JPEGイメージファイル(*.jpg) ではありません。"));
        return;
    }
    try {
        apply_background_file(name);
    } catch (const PictureError&) {
        services_.prompts->message(cannot_open_background);
    }
}

void TForm1::form1_drop_files(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Only the first dropped path is used. It goes into open_path because file_open reads its file
    // from there.
    services_.shell->bring_to_front(*this);
    open_path = paths.first();
    const QString ext = QFileInfo(open_path).suffix().toLower();
    if (ext == QLatin1String("qdf")) {
        file_open();
    } else if (ext == QLatin1String("jpg")) {
        try {
            apply_background_file(open_path);
        } catch (const PictureError&) {
            services_.prompts->message(cannot_open_background);
        }
    }
}

void TForm1::centre_on_screen()
{
    const QSize screen = services_.shell->screen_size();
    const QSize outer = frameGeometry().size();
    // Centres the outer frame, not the client area, using integer halves. For example, a screen
    // 1920 wide and a frame 1000 wide gives x = 460.
    move((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
}

}  // namespace zolt

// Background pictures: the default at New, and the shared loading steps.
#include <QFileInfo>

#include "editor/form1.h"
#include "editor/shell.h"

namespace zolt {

namespace {
const QString cannot_open_background = QStringLiteral("背景ファイルを開けませんでした。");
}

void TForm1::apply_background_bytes_step1(const QString& path)
{
    std::string error;
    if (!bg_picture.load_file(path.toStdString(), error))
        throw PictureError(error);
}

void TForm1::apply_background_file(const QString& path)
{
    apply_background_file(path, [] {});
}

void TForm1::load_default_background()
{
    const QString path = services_.shell->program_dir() + QStringLiteral("Default.jpg");
    try {
        apply_background_bytes_step1(path);
        DXDraw3.Surface().LoadFromFile(path);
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
    const QString ext = info.suffix().toLower();
    if (ext == QLatin1String("jpg")) {
        try {
            apply_background_file(name, [&] { set_client_size(bg_picture.width(), bg_picture.height()); });
            doc_name = info.completeBaseName();
            form1_resize();
        } catch (const PictureError&) {
            services_.prompts->message(cannot_open_background);
        }
    }
}

void TForm1::centre_on_screen()
{
    const QSize screen = services_.shell->screen_size();
    const QSize outer = frameGeometry().size();
    move((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
}

}  // namespace zolt

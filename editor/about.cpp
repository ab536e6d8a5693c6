/*
 * Builds the fixed-size version dialog: a blue window with a raised panel, two aqua labels with
 * the program name and version, and a default OK button that closes it.
 */
#include "editor/about.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace zolt {

TForm2::TForm2(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("Form2");
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFixedSize(258, 109);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 255));
    setPalette(pal);

    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bevel->setGeometry(8, 8, 241, 65);

    // Pixel sizes keep the text matched to the fixed geometry; the colour goes through the
    // palette's WindowText role, and adjustSize after move fits each label to its text.
    auto aqua_label = [this](const QString& text, int left, int top, int pixel_size, bool bold) {
        auto* label = new QLabel(text, this);
        QFont f = label->font();
        f.setPixelSize(pixel_size);
        f.setBold(bold);
        label->setFont(f);
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, QColor(0, 255, 255));
        label->setPalette(lp);
        label->move(left, top);
        label->adjustSize();
        return label;
    };
    aqua_label(QStringLiteral("Quillwork"), 16, 16, 21, true)->setObjectName("Label1");
    aqua_label(QStringLiteral("Version 3.28"), 176, 24, 12, false)->setObjectName("Label2");

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(88, 80, 81, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

// accept() closes the dialog with the Accepted result.
void TForm2::Button1Click()
{
    accept();
}

}  // namespace zolt

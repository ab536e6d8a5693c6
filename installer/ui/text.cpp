/*
 * Converts between byte strings and Qt text, and supplies the pages' font and dialog-unit scaling.
 * ShownText tries UTF-8, then Shift_JIS when Qt offers it, then Latin-1; Bytes always writes
 * UTF-8. DialogUnits turns template coordinates into pixels from the font's metrics.
 */
#include "ui/text.h"

#include <QFontMetrics>
#include <QStringDecoder>

namespace rigup::ui {

QString ShownText(const std::string& bytes)
{
    // Stateless decoding of the whole string; hasError then tells whether any byte sequence was
    // invalid UTF-8.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        return text;
    QStringDecoder sjis("Shift_JIS");
    // When Qt has no Shift_JIS codec, Latin-1 maps each byte to one character, so the text is
    // never lost.
    if (sjis.isValid())
        return sjis(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string Bytes(const QString& text)
{
    return text.toUtf8().toStdString();
}

QFont PageFont()
{
    // The font substitution is registered once, on the first call.
    static const bool mapped = [] {
        QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
        return true;
    }();
    (void)mapped;
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSize(9);
    return font;
}

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average width of the Latin letters, rounded as dialog templates do.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Example: a letter width of 312 gives 312/26 = 12 and (12+1)/2 = 6, so X(8) = (48+2)/4 = 12
    // pixels.
    base_x_ = (letters / 26 + 1) / 2;
    // Example: a height of 16 gives Y(8) = (128+4)/8 = 16 pixels.
    base_y_ = metrics.height();
}

int DialogUnits::X(int units) const
{
    return (units * base_x_ + 2) / 4;
}

int DialogUnits::Y(int units) const
{
    return (units * base_y_ + 4) / 8;
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const
{
    return QRect(X(x), Y(y), X(width), Y(height));
}

}  // namespace rigup::ui

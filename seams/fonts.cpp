/*
 * Registers Qt font substitutions from gothic face names, in full-width Japanese and Latin
 * spellings, onto IPA fonts.
 */
#include "seams/fonts.h"

#include <QApplication>
#include <QFont>

namespace zolt {

void map_gothic_faces()
{
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"));
}

void apply_gothic_fonts()
{
    map_gothic_faces();
    // This family name is resolved through the substitutions above, so the mapping must run first.
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPointSize(9);
    QApplication::setFont(f);
}

}  // namespace zolt

#pragma once
// Between the engine's byte strings and Qt's text, and the pages' font.

#include <QFont>
#include <QRect>
#include <QString>
#include <string>

namespace rigup::ui {

// Setup-file bytes are shown as UTF-8, else as Shift-JIS.
QString ShownText(const std::string& bytes);
// What the user typed, as the engine's bytes.
std::string Bytes(const QString& text);

// The pages' face, mapped to the IPA gothic fonts that share its metrics.
QFont PageFont();

// Dialog units of `font` to pixels, as the page templates are laid out.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    QRect Rect(int x, int y, int width, int height) const;
    int X(int units) const;
    int Y(int units) const;

private:
    int base_x_;
    int base_y_;
};

}  // namespace rigup::ui

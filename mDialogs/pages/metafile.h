#pragma once
// Windows metafiles as pictures: their own size and a rendering at any size.
// WMF is played by libwmf; EMF has no maintained player on the system and is
// refused as a picture that cannot be loaded.

#include <cstdint>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

namespace thumbs {

class Metafile {
public:
    // Reads and checks the file; false with a reason when it cannot be shown.
    bool load(const std::string& path, std::string& error);
    // The picture's own size in pixels (96 per inch).
    int width() const { return width_; }
    int height() const { return height_; }
    // The metafile played into a w x h picture over `background` (may be
    // transparent). Null with a reason on failure.
    QImage render(int w, int h, const QColor& background, std::string& error) const;

private:
    std::vector<std::uint8_t> bytes_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace thumbs

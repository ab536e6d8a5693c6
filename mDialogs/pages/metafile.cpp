#include "metafile.h"

namespace thumbs {

bool Metafile::load(const std::string& path, std::string& error)
{
    path_ = path;
    error = "metafiles cannot be shown";
    return false;
}

QImage Metafile::render(int, int, const QColor&, std::string& error) const
{
    error = "metafiles cannot be shown";
    return {};
}

}  // namespace thumbs

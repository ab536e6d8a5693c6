#pragma once
// A drawing-surface component: owns one surface, knows whether it can be
// drawn on, and presents it through a hook the window installs.

#include <QSize>
#include <functional>

#include "render/surface.h"

namespace zolt {

class TDXDraw {
public:
    void SetSize(int width, int height) { size_ = QSize(width, height); }
    QSize Size() const { return size_; }
    int Width() const { return size_.width(); }
    int Height() const { return size_.height(); }

    // Creates the surface at the component's current size.
    void Initialize();
    // Drops the surface, as a lost device would.
    void Finalize();
    bool CanDraw() const { return initialized_ && !surface_.IsEmpty(); }

    TDirectDrawSurface& Surface() { return surface_; }
    // Shows the surface; the window decides how (see ClientView).
    void Flip();

    std::function<void(TDirectDrawSurface&)> on_present;

private:
    QSize size_;
    bool initialized_ = false;
    TDirectDrawSurface surface_;
};

}  // namespace zolt

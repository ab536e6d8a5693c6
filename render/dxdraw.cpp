/*
 * Initialize sizes the surface, Finalize empties it, and Flip ends painting before handing the
 * surface to the present hook.
 */
#include "render/dxdraw.h"

namespace zolt {

void TDXDraw::Initialize()
{
    surface_.SetSize(size_.width(), size_.height());
    initialized_ = !surface_.IsEmpty();
}

void TDXDraw::Finalize()
{
    surface_.SetSize(0, 0);
    initialized_ = false;
}

void TDXDraw::Flip()
{
    if (!CanDraw())
        return;
    surface_.Canvas().Release();
    if (on_present)
        on_present(surface_);
}

}  // namespace zolt

#pragma once

#include <QIcon>

namespace zolt {

// Rigup's window and program icon (64 and 256 pixel sizes). Kept apart from
// Zolt's resources so the installer links nothing of the simulator.
QIcon rigup_program_icon();

}  // namespace zolt

#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace zolt {

// The bitmap resource `name` ("csr1", "csr2", ...) compiled into the program,
// or a null image when there is none. Callers treat a null image as "no bitmap".
QImage load_bitmap_resource(const QString& name);

// Zolt's window and program icon (64 and 256 pixel sizes).
QIcon zolt_program_icon();

}  // namespace zolt

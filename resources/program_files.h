#pragma once
// Where Zolt's own files lie (Default.jpg, Zolt.hlp, Samples/): the folder of
// the program file, as in the release folder. An installed program (bin/)
// keeps them in the data folder (share/zolt/) instead; that folder is taken
// when the program's own folder has no Default.jpg and it has.

#include <QString>

namespace zolt {

// With a trailing separator.
QString program_files_dir();

}  // namespace zolt

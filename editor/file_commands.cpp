// Skeleton files: open, save, and what dropped files do.
#include "editor/form1.h"

namespace zolt {

void TForm1::connect_document_commands()
{
    connect(file1_open, &QAction::triggered, this, [this] { file1_open_Click(); });
    connect(file1_save, &QAction::triggered, this, [this] { file1_save_click(); });
    connect(file1_bg_open, &QAction::triggered, this, [this] { file1_bg_open_click(); });
}

void TForm1::file1_open_Click() {}
void TForm1::file1_save_click() {}
bool TForm1::file_open() { return false; }
void TForm1::file1_bg_open_click() {}
void TForm1::form1_drop_files(const QStringList&) {}

}  // namespace zolt

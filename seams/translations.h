#pragma once

class QCoreApplication;

namespace zolt {
// Installs Qt's own Japanese translations (the file and colour dialogs, the
// Yes/No buttons), so the toolkit's texts read like the program's. False
// when the translation files are not installed; the texts then stay English.
bool install_japanese_translations(QCoreApplication& app);
}

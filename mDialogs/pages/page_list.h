#pragma once
// The pictures of a folder as the thumbnail pages list them: masks from the
// dialog's file-name box and filter, the five extensions, the sorted names.

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// The masks to list: the file-name box's text when it holds "*.", else the
// one picked by the filter entry (`filter_index` from 1; 0 counts as 1,
// above 7 as 7), or all five (bmp, jpg, wmf, emf, ico) when that entry names
// no single format. `filter` is in Qt's "Text (*.a *.b);;..." form.
QStringList choose_masks(const QString& file_name_box, const QString& filter, int filter_index);

// True when the name's extension in lower case is one a page shows.
bool is_page_picture(const QString& name);

// The toolkit's case-insensitive order: QString::compare with
// Qt::CaseInsensitive, as QStringList::sort(Qt::CaseInsensitive) sorts. It
// does not depend on the user's locale, so the cell positions kept in page
// files stay true whoever lists the folder again. Names equal but for case
// are ordered case-sensitively so the order is total.
bool picture_name_less(const QString& a, const QString& b);
void sort_picture_names(QStringList& names);

// A file name's bytes as shown: UTF-8, else Shift-JIS (names written by the
// pictures' Windows-era tools), else UTF-8 with replacement characters.
QString display_name(std::string_view bytes);

// The files of `folder` (bytes, ending in '/') whose shown names match any
// mask (case-insensitively, hidden ones included) and have a page picture's
// extension, as the folder holds the names (bytes), sorted by their shown
// names. Folders, FIFOs and devices are left out; a name is listed once
// however many masks match it.
std::vector<std::string> list_page_pictures(const std::string& folder, const QStringList& masks);

}  // namespace zolt

#pragma once

#include <QString>

namespace zolt {

// The platform help service as the simulator sees it: F1 and the help menu
// ask for the finder page (contents and index) of a help file.
class HelpSystem {
public:
    virtual ~HelpSystem() = default;

    // `help_file` is a name such as "Zolt.hlp"; a name without a folder is
    // looked up in the program's own folder. Never blocks, never reports.
    virtual void show_finder(const QString& help_file) = 0;
};

}  // namespace zolt

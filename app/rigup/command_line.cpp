/*
 * Answers the GNU-style options before the installer starts. A lone --help or -h, or a lone
 * --version, prints to `out` and yields status 0. Any argument that begins with "--" and is longer
 * than two characters yields exit_usage, with a message on `err`. Anything else, including no
 * arguments at all, yields nothing, so the installer runs.
 */
#include "command_line.h"

#include <ostream>
#include <string_view>

namespace rigup::app {

std::optional<int> answer_options(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    if (argc < 2)
        return std::nullopt;
    const std::string_view first = argv[1];
    if (argc == 2 && (first == "--help" || first == "-h")) {
        out << "usage: rigup          install what lies beside rigup, as rigup.ini describes (a wizard)\n"
               "       rigup /r       start removing an installation (what its uninstall entry runs)\n"
               "       rigup /x       carry the removal out (run by the copy that /r starts)\n"
               "       rigup --help | --version\n\n"
               "RIGUP_UNATTENDED=1 takes every default without showing the wizard; messages go to standard\n"
               "error. Exit status: 1 after Finish, 0 when cancelled, 2 for an unknown option.\n";
        return 0;
    }
    if (argc == 2 && first == "--version") {
        out << "rigup " << RIGUP_VERSION << '\n';
        return 0;
    }
    // Every argument is scanned, so an option such as --foo after "/r" is refused as well. A bare
    // "--", and "-h" among other arguments, pass through to the installer.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            err << "rigup: unknown option " << arg << "\nusage: rigup [/r | /x] | --help | --version\n";
            return exit_usage;
        }
    }
    return std::nullopt;
}

}  // namespace rigup::app

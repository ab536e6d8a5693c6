#pragma once
// The run-wide state: filled at start-up, changed by the wizard pages and
// the work steps, dropped at exit.

#include <string>
#include <vector>

namespace rigup {

// One collected file, relative to the folder that was scanned.
struct FileEntry {
    std::string path;
};

struct SetupState {
    std::string program_folder;  // ends with '/'
    std::string program_file;    // name with extension
    std::string setup_file;      // full path of the setup information file
    std::string caption;

    std::string title;
    std::string folder;
    std::string group;

    std::string program_files_folder;
    std::string install_folder;
    std::string startup_folder;
    std::string desktop_folder;
    std::string sendto_folder;
    std::string programs_folder;
    std::string group_folder;

    bool has_startup = false;
    bool use_startmenu = false;
    bool use_desktop = false;
    bool use_sendto = false;
    bool has_uninstall = false;

    bool fresh_install = true;
    bool restart_needed = false;
    int exit_code = 0;
    int failures = 0;  // messages shown: each one is a step that did not succeed

    std::vector<FileEntry> files;  // in the order found

    // Folders that installations made outside the install folder (the
    // programs folder, a desktop folder...), outermost first; kept in the
    // uninstall entry so that the removal takes them away again when empty.
    std::vector<std::string> created_folders;
};

}  // namespace rigup

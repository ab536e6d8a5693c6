#pragma once
// The installer's logic, driven step by step by the wizard pages.
//
// A run: Startup(arguments), then by job():
//   Install:        PrepareInstall(); folder page Next -> CheckInstallFolder()
//                   (Browse -> BrowseInstallFolder()); options page Next ->
//                   SetOptions() (Browse -> BrowseGroup()); copy page ->
//                   RunInstallSteps(); Finish -> FinishInstall().
//   StartUninstall: confirmation Finish -> state().exit_code = 1, then
//                   StartUninstallCopy().
//   Uninstall:      PrepareUninstall(); progress page -> RunRemovalSteps();
//                   done page Finish -> state().exit_code = 1.
// The process result is state().exit_code. Every message goes through
// Prompts with the run's caption.

#include "platform/platform.h"
#include "profile.h"
#include "prompts.h"
#include "setup_state.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rigup {

enum class Job { Install, StartUninstall, Uninstall };

// Called after each file of a work step with the number of files done, so
// the page can move its progress bar and handle one waiting message.
using Progress = std::function<void(std::size_t done)>;

// Process results. Interactive runs end with 1 after Finish and 0 otherwise;
// unattended ones tell a finish with failed steps and one that needs a
// restart apart from a clean finish.
inline constexpr int exit_early = 0;
inline constexpr int exit_finished = 1;
inline constexpr int exit_finished_with_failures = 2;
inline constexpr int exit_restart_needed = 3;

// The uninstall entry's value that lists the folders installations made.
inline constexpr const char* created_folders_value = "CreatedFolders";

inline constexpr const char* uninstall_key_prefix =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class Engine {
public:
    Engine(Platform& platform, Prompts& prompts);

    SetupState& state() { return state_; }
    const SetupState& state() const { return state_; }
    Job job() const { return job_; }
    Platform& platform() { return platform_; }
    // Nobody watches the run: no restart, and results a script can read.
    void SetUnattended(bool unattended) { unattended_ = unattended; }
    bool unattended() const { return unattended_; }

    // Start-up of every run. False when the run ends at once (exit code 0).
    bool Startup(std::string_view arguments);

    // --- Install job ---
    // Collects the files beside the program; false ends the run.
    bool PrepareInstall();
    // The folder page's Next: true when the page may be left.
    bool CheckInstallFolder(const std::string& text);
    // The folder page's browse button: the new edit text, or nothing.
    std::optional<std::string> BrowseInstallFolder(const std::string& edit_text);
    // The options page's browse button: the new group text, or nothing.
    std::optional<std::string> BrowseGroup(const std::string& edit_text);
    // Whether the options page is shown after the folder page.
    bool OptionsPageWanted() const;
    // The options page's Next.
    void SetOptions(bool startmenu, bool desktop, bool sendto, const std::string& group);
    // The copy page's work, in order; RunInstallSteps runs all of them.
    void RunInstallSteps(const Progress& progress = {});
    void CopyFiles(const Progress& progress = {});
    void CopyOneFile(const FileEntry& entry);
    void CreateShortcuts();
    void WriteUninstallEntry();
    // The finish page's Finish: restart, or open the listed files.
    void FinishInstall();
    // The done page's Finish.
    void FinishUninstall();

    // --- Job R, after the confirmation page's Finish ---
    void StartUninstallCopy();

    // --- Job X ---
    bool PrepareUninstall();
    // The progress page's work, in order; RunRemovalSteps runs all of them.
    void RunRemovalSteps(const Progress& progress = {});
    void DeleteFiles(const Progress& progress = {});
    void RemoveInstallFolder();
    void RemoveShortcuts();
    void RemoveGroupFolder();
    void DeleteUninstallEntry();
    void DeleteListedKeys();
    void RemoveCreatedFolders();

    // --- Shared pieces ---
    // The index-th value of a repeatable key; the length of result.
    std::size_t GetProfileItem(std::string_view section, std::string_view key, std::size_t index,
                               std::string_view default_value, std::string& result);
    bool HasProfileSection(std::string_view section);
    std::string ReadSetupValue(std::string_view section, std::string_view key);

    bool CollectFiles(const std::string& root);
    void RunListedPrograms(std::string_view section, std::string_view key);
    void ProcessShortcutSection(std::string_view section, const std::string& folder, bool create);
    bool CreateShortcut(const std::string& link_path, const std::string& target,
                        const std::string& arguments, const std::string& working_folder,
                        int show_command, const std::string& icon_path, int icon_index);
    bool ScheduleAtRestart(const std::string& existing,
                           const std::optional<std::string>& replaced = std::nullopt);
    // Removes the emptied folder `relative` below `root` ("" for root
    // itself) and its emptied sub-folders, never through a link. True when
    // the folder itself was removed; otherwise `why` tells why.
    bool RemoveFolderTree(const std::string& root, const std::string& relative,
                          FileError* why = nullptr);
    int DeleteRegistryTree(RegRoot root, const std::string& sub_key);

    std::string UninstallKey() const { return uninstall_key_prefix + state_.title; }

    // A message box with the run's caption and the error icon.
    void ShowError(const std::string& text);

    // Job X's own copy and its private folder, once the job has ended.
    void RemoveOwnCopy();

private:
    // The result of a run that reached Finish.
    int FinishedCode() const;
    int DeleteKeyTree(RegRoot root, const std::string& sub_key);
    // MakePath that notes the folders it made.
    void MakeFolders(const std::string& folder);
    // Reads and decodes the setup file once per run.
    void LoadSetup();
    bool ScanFolder(const std::string& root, const std::string& relative);
    bool FolderOccupied(const std::string& folder);
    void SetGroup(const std::string& group);
    void RemoveItemFolders();

    Platform& platform_;
    Prompts& prompts_;
    SetupState state_;
    Job job_ = Job::Install;
    bool unattended_ = false;
    std::optional<std::string> setup_text_;  // UTF-8; nothing when unreadable
    std::optional<ProfileIndex> setup_index_;
    std::vector<std::string> setup_sections_;
    std::string waiting_folder_;  // private; copies waiting for a restart
};

}  // namespace rigup

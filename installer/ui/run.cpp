/*
 * Runs one installer job from start to end: the engine starts from the arguments, then the
 * install, confirmation or uninstall wizard is shown and the job's closing step follows. The exit
 * code in the shared state is the result on every path.
 */
#include "ui/run.h"

#include "ui/sheet.h"

#include <cstdlib>
#include <cstring>

namespace rigup::ui {

namespace {

void RunSheet(Sheet& sheet, bool unattended)
{
    // The Autopilot takes the sheet as its QObject parent, so it is deleted with the sheet.
    if (unattended)
        new Autopilot(sheet);
    sheet.exec();
}

}  // namespace

bool UnattendedRequested()
{
    const char* value = std::getenv("RIGUP_UNATTENDED");
    // Only the exact value "1" counts; "yes" or "true" do not.
    return value && std::strcmp(value, "1") == 0;
}

int RunInstaller(Engine& engine, OwnedPrompts& prompts, std::string_view arguments, bool unattended)
{
    SetupState& state = engine.state();
    engine.SetUnattended(unattended);
    if (!engine.Startup(arguments))
        return state.exit_code;
    switch (engine.job()) {
    case Job::Install: {
        if (!engine.PrepareInstall())
            return state.exit_code;
        auto sheet = MakeInstallSheet(engine, prompts);
        RunSheet(*sheet, unattended);
        break;
    }
    case Job::StartUninstall: {
        auto sheet = MakeConfirmSheet(engine, prompts);
        RunSheet(*sheet, unattended);
        // Dialogs raised by StartUninstallCopy are not owned by the closed sheet's page.
        prompts.SetOwner(nullptr);
        // Only ConfirmPage::Finish sets 1; a Cancel goes through Abandon and sets 0.
        if (state.exit_code == 1)
            engine.StartUninstallCopy();
        break;
    }
    case Job::Uninstall: {
        if (engine.PrepareUninstall()) {
            auto sheet = MakeUninstallSheet(engine, prompts);
            RunSheet(*sheet, unattended);
        }
        // Runs whether or not PrepareUninstall succeeded and the sheet was shown.
        engine.RemoveOwnCopy();
        break;
    }
    }
    return state.exit_code;
}

}  // namespace rigup::ui

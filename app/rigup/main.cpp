#include <QApplication>

#include "command_line.h"
#include "platform/linux/linux_platform.h"
#include "resources/rigup_icon.h"
#include "ui/prompts_qt.h"
#include "ui/run.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (const auto status = rigup::app::answer_options(argc, argv, std::cout, std::cerr))
        return *status;
    const bool unattended = rigup::ui::UnattendedRequested();
    // Nobody watches an unattended run: the pages exist, unseen, display or not.
    if (unattended && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The raw command line as the jobs read it, before Qt takes its options.
    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            arguments += ' ';
        arguments += argv[i];
    }

    QApplication app(argc, argv);
    QApplication::setWindowIcon(zolt::rigup_program_icon());

    rigup::LinuxPlatform platform;
    rigup::ui::QtPrompts shown;
    rigup::ui::StderrPrompts written;
    rigup::ui::OwnedPrompts& prompts = unattended ? static_cast<rigup::ui::OwnedPrompts&>(written) : shown;
    rigup::Engine engine(platform, prompts);
    return rigup::ui::RunInstaller(engine, prompts, arguments, unattended);
}

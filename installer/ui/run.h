#pragma once
// One run of the installer: start-up, the job's wizard, the job's end.

#include "engine.h"
#include "ui/prompts_qt.h"

#include <string_view>

namespace rigup::ui {

// The arguments after the program name joined by single blanks. With
// `unattended` every wizard is driven by an Autopilot. Returns the
// process result.
int RunInstaller(Engine& engine, OwnedPrompts& prompts, std::string_view arguments, bool unattended);

// RIGUP_UNATTENDED=1
bool UnattendedRequested();

}  // namespace rigup::ui

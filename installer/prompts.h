#pragma once
// Every modal interaction of the installer goes through here: the wizard
// shows real dialogs, tests answer from a script and record what was shown.

#include <optional>
#include <string>

namespace rigup {

class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box with an OK button and the error icon.
    virtual void ShowError(const std::string& caption, const std::string& text) = 0;

    // The folder chooser: file-system folders only, below `root` when it is
    // not empty, opening with `selected`. Nothing when the user cancels.
    virtual std::optional<std::string> ChooseFolder(const std::string& caption,
                                                    const std::string& instruction,
                                                    const std::string& root,
                                                    const std::string& selected) = 0;
};

}  // namespace rigup

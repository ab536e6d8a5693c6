#pragma once
// The installer's prompts for real runs: message boxes and the folder
// chooser on screen, or, for unattended runs, messages on standard error.

#include "prompts.h"

#include <QPointer>
#include <QWidget>
#include <cstdio>

namespace rigup::ui {

// Prompts that know which page owns the next dialog.
class OwnedPrompts : public Prompts {
public:
    void SetOwner(QWidget* owner) { owner_ = owner; }
    QWidget* Owner() const { return owner_; }

private:
    QPointer<QWidget> owner_;
};

class QtPrompts : public OwnedPrompts {
public:
    void ShowError(const std::string& caption, const std::string& text) override;
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& instruction,
                                            const std::string& root,
                                            const std::string& selected) override;
};

// Every message becomes a line "caption: text" on `out`; nothing is chosen.
class StderrPrompts : public OwnedPrompts {
public:
    explicit StderrPrompts(std::FILE* out = stderr) : out_(out) {}
    void ShowError(const std::string& caption, const std::string& text) override;
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& instruction,
                                            const std::string& root,
                                            const std::string& selected) override;

private:
    std::FILE* out_;
};

}  // namespace rigup::ui

#pragma once
// The property sheet of a wizard: Qt's wizard with the page hooks the
// installer's pages expect (created, active, Next, Back, Finish, Cancel)
// and the four requests they make of it.

#include "engine.h"
#include "ui/prompts_qt.h"

#include <QWizard>
#include <memory>

namespace rigup::ui {

class Page;

enum WizardButton { kBack = 1, kNext = 2, kFinish = 4 };

class Sheet : public QWizard {
    Q_OBJECT
public:
    Sheet(Engine& engine, OwnedPrompts& prompts, QWidget* parent = nullptr);

    Engine& engine() { return engine_; }

    // Pages in order; the first gets index 0.
    void AddPage(Page* page);
    Page* CurrentPage() const;
    Page* PageAt(int index) const;

    // Requests of the pages.
    void SetWizardButtons(int buttons);
    void GoToPage(int index);
    void PressFinish();
    // The sheet's own Cancel button.
    void SetCancelEnabled(bool enabled);

    // While a page does its work the sheet cannot be closed.
    void SetBusy(bool busy);

    // The wizard buttons the user can press now (WizardButton bits).
    int EnabledButtons() const;
    bool CancelEnabled() const;
    int RequestedButtons() const { return buttons_; }

    // Puts the sheet's top-left corner so that it stands centred on its screen.
    void CentreOnScreen();

    // Ends the run as a Cancel would, whatever the buttons say.
    void Abandon();

signals:
    void PageActivated(rigup::ui::Page* page);

public slots:
    void accept() override;
    void reject() override;

protected:
    int nextId() const override;

private:
    void OnCurrentIdChanged(int id);
    void OnNext();
    void OnBack();
    void DoFinish();

    Engine& engine_;
    OwnedPrompts& prompts_;
    int buttons_ = 0;
    int jump_from_ = -1;
    int jump_to_ = -1;
    bool busy_ = false;
    bool cancel_before_busy_ = true;
};

// The three wizards of the installer's jobs, pages added, not yet shown.
std::unique_ptr<Sheet> MakeInstallSheet(Engine& engine, OwnedPrompts& prompts);
std::unique_ptr<Sheet> MakeConfirmSheet(Engine& engine, OwnedPrompts& prompts);
std::unique_ptr<Sheet> MakeUninstallSheet(Engine& engine, OwnedPrompts& prompts);

// Presses what a user taking every default would press: Next while it is
// enabled, then Finish. A Next that does not leave the page ends the run
// with exit code 0.
class Autopilot : public QObject {
    Q_OBJECT
public:
    explicit Autopilot(Sheet& sheet);

private:
    void Step();
    Sheet& sheet_;
};

}  // namespace rigup::ui

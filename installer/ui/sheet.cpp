/*
 * Adapts QWizard to the installer's page hooks. The sheet keeps the pages' last button request in
 * buttons_, routes Next and Back through the page's Next and Back, routes Finish and Cancel
 * through accept and reject, and on every page change calls EnsureCreated and Activated and emits
 * PageActivated, which the Autopilot listens to. GoToPage jumps by overriding nextId for one
 * QWizard::next call. The factories add pages in order, and page indices follow that order.
 */
#include "ui/sheet.h"

#include "ui/pages.h"
#include "ui/text.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace rigup::ui {

Sheet::Sheet(Engine& engine, OwnedPrompts& prompts, QWidget* parent)
    : QWizard(parent), engine_(engine), prompts_(prompts)
{
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, false);
    // The pages measure their dialog units from this font, so controls and text scale together.
    setFont(PageFont());
    // The finish page's restart note names the [完了] button.
    setButtonText(QWizard::BackButton, QString::fromUtf8("< 戻る(&B)"));
    setButtonText(QWizard::NextButton, QString::fromUtf8("次へ(&N) >"));
    setButtonText(QWizard::FinishButton, QString::fromUtf8("完了"));
    setButtonText(QWizard::CancelButton, QString::fromUtf8("キャンセル"));
    // Next and Back go through the pages first; Finish and Cancel come to
    // accept() and reject().
    disconnect(button(QWizard::NextButton), nullptr, this, nullptr);
    disconnect(button(QWizard::BackButton), nullptr, this, nullptr);
    connect(button(QWizard::NextButton), &QAbstractButton::clicked, this, &Sheet::OnNext);
    connect(button(QWizard::BackButton), &QAbstractButton::clicked, this, &Sheet::OnBack);
    connect(this, &QWizard::currentIdChanged, this, &Sheet::OnCurrentIdChanged);
}

void Sheet::AddPage(Page* page)
{
    // The index is the number of pages so far: 0, 1, 2 and so on.
    setPage(static_cast<int>(pageIds().size()), page);
}

Page* Sheet::CurrentPage() const
{
    return static_cast<Page*>(currentPage());
}

Page* Sheet::PageAt(int index) const
{
    return static_cast<Page*>(page(index));
}

void Sheet::SetWizardButtons(int buttons)
{
    // buttons_ is the gate checked by OnNext, OnBack, accept and Page::isComplete, whatever
    // QWizard does with the widgets.
    buttons_ = buttons;
    button(QWizard::BackButton)->setEnabled(buttons & kBack);
    button(QWizard::NextButton)->setEnabled(buttons & kNext);
    button(QWizard::FinishButton)->setEnabled(buttons & kFinish);
}

void Sheet::SetCancelEnabled(bool enabled)
{
    // While busy the request is stored and applied when SetBusy(false) comes, so Cancel stays off
    // during work.
    if (busy_)
        cancel_before_busy_ = enabled;
    else
        button(QWizard::CancelButton)->setEnabled(enabled);
}

void Sheet::SetBusy(bool busy)
{
    if (busy == busy_)
        return;
    QAbstractButton* cancel = button(QWizard::CancelButton);
    if (busy) {
        // Example: Cancel enabled, then busy: it is disabled and true is remembered; when not busy
        // it becomes enabled again.
        cancel_before_busy_ = cancel->isEnabled();
        cancel->setEnabled(false);
    }
    busy_ = busy;
    if (!busy)
        cancel->setEnabled(cancel_before_busy_);
}

int Sheet::EnabledButtons() const
{
    auto usable = [this](QWizard::WizardButton which) {
        QAbstractButton* b = button(which);
        // A button QWizard has hidden, such as Next on the last page, counts as unusable even if
        // enabled.
        return b->isVisibleTo(this) && b->isEnabled();
    };
    return (usable(QWizard::BackButton) ? kBack : 0) | (usable(QWizard::NextButton) ? kNext : 0) |
           (usable(QWizard::FinishButton) ? kFinish : 0);
}

bool Sheet::CancelEnabled() const
{
    QAbstractButton* b = button(QWizard::CancelButton);
    return b->isVisibleTo(this) && b->isEnabled();
}

void Sheet::GoToPage(int index)
{
    // Example: on page 1, GoToPage(3) sets 1 and 3, QWizard::next asks nextId and gets 3, then
    // both reset to -1.
    jump_from_ = currentId();
    jump_to_ = index;
    QWizard::next();
    jump_from_ = jump_to_ = -1;
}

int Sheet::nextId() const
{
    // The override holds only while the wizard is still on the page that asked for the jump.
    if (jump_from_ >= 0 && currentId() == jump_from_)
        return jump_to_;
    return QWizard::nextId();
}

void Sheet::PressFinish()
{
    DoFinish();
}

void Sheet::CentreOnScreen()
{
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();  // the size it is about to be shown with
    // Without any screen the sheet stays where it is.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->geometry();
    const QSize size = this->size();  // the frame is not known before the first show
    // Example: a 1920×1080 screen and a 500×400 sheet give the corner (710, 340).
    move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void Sheet::OnCurrentIdChanged(int)
{
    Page* page = CurrentPage();
    if (!page)
        return;
    // The owner is set before Created and Activated, so prompts they raise belong to this page.
    prompts_.SetOwner(page);
    page->EnsureCreated();
    page->Activated();
    emit PageActivated(page);
}

void Sheet::OnNext()
{
    Page* page = CurrentPage();
    if (!page || !(buttons_ & kNext))
        return;
    // A page that returns false stays, or has jumped already by GoToPage.
    if (page->Next())
        QWizard::next();
}

void Sheet::OnBack()
{
    Page* page = CurrentPage();
    if (!page || !(buttons_ & kBack))
        return;
    // Back cannot refuse; the page only gets the chance to store its fields first.
    page->Back();
    QWizard::back();
}

void Sheet::accept()
{
    if (!(buttons_ & kFinish))
        return;  // Enter on a page without Finish
    DoFinish();
}

void Sheet::DoFinish()
{
    if (Page* page = CurrentPage())
        page->Finish();
    QWizard::accept();
}

void Sheet::reject()
{
    if (busy_ || !button(QWizard::CancelButton)->isEnabled())
        return;  // Escape or the close box where Cancel is not offered
    Abandon();
}

void Sheet::Abandon()
{
    // A cancelled run ends with exit code 0.
    engine_.state().exit_code = 0;
    QWizard::reject();
}

std::unique_ptr<Sheet> MakeInstallSheet(Engine& engine, OwnedPrompts& prompts)
{
    // Indices 0 to 4: the folder page's jump to 3 lands on the copy page, whose NextIndex 4 is the
    // finish page.
    auto sheet = std::make_unique<Sheet>(engine, prompts);
    sheet->AddPage(new WelcomePage(*sheet));
    sheet->AddPage(new FolderPage(*sheet));
    sheet->AddPage(new OptionsPage(*sheet));
    sheet->AddPage(new CopyPage(*sheet));
    sheet->AddPage(new FinishPage(*sheet));
    return sheet;
}

std::unique_ptr<Sheet> MakeConfirmSheet(Engine& engine, OwnedPrompts& prompts)
{
    auto sheet = std::make_unique<Sheet>(engine, prompts);
    // The single page keeps a Next button, which ConfirmPage turns into finishing the sheet.
    sheet->setOption(QWizard::HaveNextButtonOnLastPage, true);
    sheet->AddPage(new ConfirmPage(*sheet));
    return sheet;
}

std::unique_ptr<Sheet> MakeUninstallSheet(Engine& engine, OwnedPrompts& prompts)
{
    auto sheet = std::make_unique<Sheet>(engine, prompts);
    // Removing is index 0 and done index 1, which RemovingPage's NextIndex relies on.
    sheet->AddPage(new RemovingPage(*sheet));
    sheet->AddPage(new DonePage(*sheet));
    return sheet;
}

Autopilot::Autopilot(Sheet& sheet) : QObject(&sheet), sheet_(sheet)
{
    // The zero-delay timer defers the step until page activation has returned, so clicks are not
    // nested inside currentIdChanged.
    connect(&sheet, &Sheet::PageActivated, this,
            [this] { QTimer::singleShot(0, this, &Autopilot::Step); });
}

void Autopilot::Step()
{
    // The sheet may have closed between the activation and the deferred step.
    if (!sheet_.isVisible())
        return;
    Page* page = sheet_.CurrentPage();
    const int buttons = sheet_.EnabledButtons();
    if (buttons & kNext) {
        sheet_.button(QWizard::NextButton)->click();
        // Still on the same page after Next means the page refused it.
        if (sheet_.isVisible() && sheet_.CurrentPage() == page)
            sheet_.Abandon();  // refused: nobody is there to correct it
    } else if (buttons & kFinish) {
        sheet_.button(QWizard::FinishButton)->click();
    }
    // Otherwise a work page: its timer moves on and activates the next page.
}

}  // namespace rigup::ui

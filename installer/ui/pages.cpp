/*
 * Builds the pages of the install wizard (welcome, folder, options, copy, finish) and of the
 * uninstall wizards (confirmation, removing, done). Each page lays out its controls in its
 * constructor in dialog units, fills state-dependent text once in Created, and in Activated sets
 * its buttons and reloads its fields on every visit. Next, Back and Finish hand the user's choices
 * to the engine. Work pages run their engine step from a one-shot timer and then ask the sheet for
 * a fixed page index.
 */
#include "ui/pages.h"

#include "resources/rigup_icon.h"

#include <QCoreApplication>

namespace rigup::ui {

namespace {

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace

// --- Page ---

Page::Page(Sheet& sheet, int number) : sheet_(sheet), units_(sheet.font()), number_(number)
{
    // Object names follow the page number: "page101" to "page108".
    setObjectName(QStringLiteral("page%1").arg(number));
    setMinimumSize(units_.X(256), units_.Y(96));
}

void Page::EnsureCreated()
{
    // The flag makes Created run once per page, while Activated runs on every visit.
    if (created_)
        return;
    created_ = true;
    Created();
}

bool Page::isComplete() const
{
    // QWizard asks isComplete to decide on Next and Finish, so it follows the last
    // SetWizardButtons request rather than the page's fields.
    return (sheet_.RequestedButtons() & (kNext | kFinish)) != 0;
}

QLabel* Page::AddLabel(int id, const QString& text, QRect rect)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("label%1").arg(id));
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QLineEdit* Page::AddEdit(int id, QRect rect, int max_length)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    edit->setGeometry(rect);
    edit->setMaxLength(max_length);
    return edit;
}

QPushButton* Page::AddBrowse(QRect rect)
{
    auto* button = new QPushButton(Utf8("参照(&B)..."), this);
    // Both browse buttons, on the folder page and the options page, get the same object name.
    button->setObjectName(QStringLiteral("browse1003"));
    button->setGeometry(rect);
    // Without this, the button would become the default button whenever it takes focus.
    button->setAutoDefault(false);
    return button;
}

void Page::IntroduceSheet()
{
    sheet_.setWindowTitle(ShownText(state().caption));
    sheet_.setWindowIcon(zolt::rigup_program_icon());
    sheet_.CentreOnScreen();
}

// --- WorkPage ---

WorkPage::WorkPage(Sheet& sheet, int number) : Page(sheet, number)
{
    timer_.setSingleShot(true);
    // The delay lets the page appear before Work blocks the GUI thread.
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &WorkPage::TimerFired);
}

void WorkPage::Activated()
{
    // No wizard buttons while waiting and working, which also makes isComplete false.
    sheet_.SetWizardButtons(0);
    timer_.start();
}

void WorkPage::hideEvent(QHideEvent* event)
{
    // Stopping here means that a sheet closed or left before the delay ran out never calls Work.
    timer_.stop();
    Page::hideEvent(event);
}

void WorkPage::TimerFired()
{
    timer_.stop();
    // Busy disables Cancel for the whole of Work, and SetBusy(false) restores its previous state.
    sheet_.SetBusy(true);
    Work();
    sheet_.SetBusy(false);
    // CopyPage goes on to index 4, the finish page; RemovingPage to index 1, the done page.
    sheet_.GoToPage(NextIndex());
}

// --- 101 welcome ---

WelcomePage::WelcomePage(Sheet& sheet) : Page(sheet, 101)
{
    // The text waits for Created because it needs the title from the run state.
    label_ = AddLabel(1000, {}, units_.Rect(8, 8, 240, 8));
}

void WelcomePage::Created()
{
    IntroduceSheet();
    label_->setText(ShownText(state().title) + Utf8(" のインストールを開始します"));
}

void WelcomePage::Activated()
{
    sheet_.SetWizardButtons(kNext);
}

// --- 102 folder ---

FolderPage::FolderPage(Sheet& sheet)
    : Page(sheet, 102), update_(!sheet.engine().state().fresh_install)
{
    label_ = AddLabel(1001, {}, units_.Rect(8, 8, 240, 8));
    edit_ = AddEdit(1002, units_.Rect(8, 27, 201, 12), 258);
    browse_ = AddBrowse(units_.Rect(213, 25, 35, 15));
    note_ = AddLabel(1004,
                     Utf8("このプログラムは、インストール済です。\n"
                          "インストール先を変更する場合は、プログラムを一旦削除し、\n"
                          "改めてインストールし直して下さい"),
                     units_.Rect(8, 62, 240, 26));
    note_->hide();
    connect(browse_, &QPushButton::clicked, this, &FolderPage::Browse);
}

void FolderPage::Created()
{
    label_->setText(ShownText(state().title) + Utf8(" のインストール先を指定して下さい"));
    if (update_) {
        edit_->setEnabled(false);
        browse_->setEnabled(false);
        note_->show();
    }
}

void FolderPage::Activated()
{
    sheet_.SetWizardButtons(kBack | kNext);
    // Refilled on every visit, so a path typed but not accepted is replaced by the state's folder
    // after coming back.
    edit_->setText(ShownText(state().install_folder));
}

void FolderPage::Browse()
{
    if (auto chosen = engine().BrowseInstallFolder(Bytes(edit_->text())))
        edit_->setText(ShownText(*chosen));
}

bool FolderPage::Next()
{
    // A refused folder keeps the wizard on this page.
    if (!engine().CheckInstallFolder(Bytes(edit_->text())))
        return false;
    if (!engine().OptionsPageWanted()) {
        // Jumps straight to index 3, the copy page; false keeps OnNext from also calling
        // QWizard::next.
        sheet_.GoToPage(3);
        return false;
    }
    return true;
}

// --- 103 options ---

OptionsPage::OptionsPage(Sheet& sheet)
    : Page(sheet, 103), update_(!sheet.engine().state().fresh_install)
{
    startmenu_ = new QCheckBox(Utf8("スタートメニューに登録する"), this);
    startmenu_->setObjectName(QStringLiteral("check1004"));
    startmenu_->setGeometry(units_.Rect(8, 8, 95, 10));
    AddLabel(1005, Utf8("グループ："), units_.Rect(8, 29, 31, 8));
    group_ = AddEdit(1006, units_.Rect(41, 28, 168, 12), 127);
    browse_ = AddBrowse(units_.Rect(213, 25, 35, 15));
    desktop_ = new QCheckBox(Utf8("デスクトップにショートカットを作成する"), this);
    desktop_->setObjectName(QStringLiteral("check1007"));
    desktop_->setGeometry(units_.Rect(8, 52, 125, 10));
    sendto_ = new QCheckBox(Utf8("「送る」にショートカットを作成する"), this);
    sendto_->setObjectName(QStringLiteral("check1008"));
    sendto_->setGeometry(units_.Rect(8, 71, 111, 10));
    connect(browse_, &QPushButton::clicked, this, &OptionsPage::Browse);
}

void OptionsPage::Created()
{
    // At creation the flags are still the setup file's sections.
    startmenu_->setEnabled(state().use_startmenu);
    desktop_->setEnabled(state().use_desktop);
    sendto_->setEnabled(state().use_sendto);
    // An update keeps the existing group, so its field and browser are locked.
    if (update_) {
        group_->setEnabled(false);
        browse_->setEnabled(false);
    }
}

void OptionsPage::Activated()
{
    sheet_.SetWizardButtons(kBack | kNext);
    // Checked from the current flags, which SetOptions may have changed on an earlier visit.
    startmenu_->setChecked(state().use_startmenu);
    desktop_->setChecked(state().use_desktop);
    sendto_->setChecked(state().use_sendto);
    group_->setText(ShownText(state().group));
}

void OptionsPage::Browse()
{
    if (auto chosen = engine().BrowseGroup(Bytes(group_->text())))
        group_->setText(ShownText(*chosen));
}

void OptionsPage::Store()
{
    // The group text goes to the engine as UTF-8 bytes.
    engine().SetOptions(startmenu_->isChecked(), desktop_->isChecked(), sendto_->isChecked(),
                        Bytes(group_->text()));
}

bool OptionsPage::Next()
{
    Store();
    return true;
}

void OptionsPage::Back()
{
    // Kept on the way back too, so that the folder page's Next sees them.
    Store();
}

// --- 104 copy ---

CopyPage::CopyPage(Sheet& sheet) : WorkPage(sheet, 104)
{
    AddLabel(1008, Utf8("ファイルをコピーしています..."), units_.Rect(8, 8, 87, 8));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress1009"));
    progress_->setGeometry(units_.Rect(8, 40, 240, 14));
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);
}

void CopyPage::Work()
{
    // The range is the file count, so done maps directly: with 40 files, done 10 fills a quarter
    // of the bar.
    progress_->setRange(0, static_cast<int>(state().files.size()));
    progress_->setValue(0);
    engine().RunInstallSteps([this](std::size_t done) {
        progress_->setValue(static_cast<int>(done));
        // Work runs on the GUI thread, so events are pumped after each step to keep the bar
        // painted.
        QCoreApplication::processEvents();
    });
}

// --- 105 finish ---

FinishPage::FinishPage(Sheet& sheet) : Page(sheet, 105)
{
    AddLabel(0, Utf8("インストールを完了しました"), units_.Rect(8, 8, 80, 8))
        ->setObjectName(QStringLiteral("label"));
    AddLabel(1010,
             Utf8("このソフトを削除するには\n"
                  "コントロールパネルの「アプリケーションの追加と削除」を使ってください。"),
             units_.Rect(8, 72, 240, 16));
    restart_note_ = AddLabel(1011,
                             Utf8("このソフトのインストールを完了するには、Windows を再起動しなければ\n"
                                  "いけません。[完了] ボタンを押すと直ぐに再起動します。"),
                             units_.Rect(8, 26, 240, 16));
    restart_note_->hide();
}

void FinishPage::Activated()
{
    sheet_.SetWizardButtons(kFinish);
    // Cancel stays off here unless a restart is needed; then it is offered beside Finish.
    sheet_.SetCancelEnabled(false);
    if (state().restart_needed) {
        restart_note_->show();
        sheet_.SetCancelEnabled(true);
    }
}

void FinishPage::Finish()
{
    engine().FinishInstall();
}

// --- 106 confirmation ---

ConfirmPage::ConfirmPage(Sheet& sheet) : Page(sheet, 106)
{
    label_ = AddLabel(1010, {}, units_.Rect(8, 8, 240, 8));
}

void ConfirmPage::Created()
{
    IntroduceSheet();
    label_->setText(ShownText(state().title) + Utf8(" のアンインストールを開始します"));
}

void ConfirmPage::Activated()
{
    sheet_.SetWizardButtons(kNext);
}

bool ConfirmPage::Next()
{
    // PressFinish runs this page's Finish and accepts the sheet; false stops OnNext from
    // advancing.
    sheet_.PressFinish();
    return false;
}

void ConfirmPage::Finish()
{
    // RunInstaller starts the uninstall copy only when the exit code is 1.
    state().exit_code = 1;
}

// --- 107 removing ---

RemovingPage::RemovingPage(Sheet& sheet) : WorkPage(sheet, 107)
{
    AddLabel(1010, Utf8("アンインストールしています"), units_.Rect(8, 8, 80, 8));
}

void RemovingPage::Created()
{
    IntroduceSheet();
}

void RemovingPage::Work()
{
    // No progress is shown; the callback only keeps the window responsive.
    engine().RunRemovalSteps([](std::size_t) { QCoreApplication::processEvents(); });
}

// --- 108 done ---

DonePage::DonePage(Sheet& sheet) : Page(sheet, 108)
{
    AddLabel(1010, Utf8("アンインストールを完了しました"), units_.Rect(8, 8, 91, 8));
}

void DonePage::Activated()
{
    sheet_.SetWizardButtons(kFinish);
    sheet_.SetCancelEnabled(false);
}

void DonePage::Finish()
{
    engine().FinishUninstall();
}

}  // namespace rigup::ui

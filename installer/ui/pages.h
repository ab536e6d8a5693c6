#pragma once
// The installer's wizard pages. Controls carry their template identifiers
// as object names ("label1000", "edit1002", "check1007"...).

#include "ui/sheet.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWizardPage>

namespace rigup::ui {

class Page : public QWizardPage {
    Q_OBJECT
public:
    Page(Sheet& sheet, int number);

    int Number() const { return number_; }

    // Runs Created() the first time the page is shown.
    void EnsureCreated();
    virtual void Created() {}
    virtual void Activated() {}
    // False refuses the Next.
    virtual bool Next() { return true; }
    virtual void Back() {}
    virtual void Finish() {}

    bool isComplete() const override;

protected:
    Engine& engine() { return sheet_.engine(); }
    SetupState& state() { return sheet_.engine().state(); }
    QLabel* AddLabel(int id, const QString& text, QRect rect);
    QLineEdit* AddEdit(int id, QRect rect, int max_length);
    QPushButton* AddBrowse(QRect rect);
    // The first page of every wizard sets the sheet's caption and icon and centres it.
    void IntroduceSheet();

    Sheet& sheet_;
    DialogUnits units_;

private:
    int number_;
    bool created_ = false;
};

// A page that does its work once, from a one-shot timer started when it
// becomes active.
class WorkPage : public Page {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 300;
    WorkPage(Sheet& sheet, int number);
    void Activated() override;
    QTimer& Timer() { return timer_; }
    // The timer's handler.
    void TimerFired();

protected:
    virtual void Work() = 0;
    virtual int NextIndex() const = 0;
    // A sheet closed by Cancel before the timer fired does no work.
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
};

class WelcomePage : public Page {
    Q_OBJECT
public:
    explicit WelcomePage(Sheet& sheet);
    void Created() override;
    void Activated() override;

private:
    QLabel* label_;
};

class FolderPage : public Page {
    Q_OBJECT
public:
    explicit FolderPage(Sheet& sheet);
    void Created() override;
    void Activated() override;
    bool Next() override;

private:
    void Browse();
    QLabel* label_;
    QLineEdit* edit_;
    QPushButton* browse_;
    QLabel* note_;
    bool update_;
};

class OptionsPage : public Page {
    Q_OBJECT
public:
    explicit OptionsPage(Sheet& sheet);
    void Created() override;
    void Activated() override;
    bool Next() override;
    void Back() override;

private:
    void Browse();
    void Store();
    QCheckBox* startmenu_;
    QLineEdit* group_;
    QPushButton* browse_;
    QCheckBox* desktop_;
    QCheckBox* sendto_;
    bool update_;
};

class CopyPage : public WorkPage {
    Q_OBJECT
public:
    explicit CopyPage(Sheet& sheet);

protected:
    void Work() override;
    int NextIndex() const override { return 4; }

private:
    QProgressBar* progress_;
};

class FinishPage : public Page {
    Q_OBJECT
public:
    explicit FinishPage(Sheet& sheet);
    void Activated() override;
    void Finish() override;

private:
    QLabel* restart_note_;
};

class ConfirmPage : public Page {
    Q_OBJECT
public:
    explicit ConfirmPage(Sheet& sheet);
    void Created() override;
    void Activated() override;
    bool Next() override;
    void Finish() override;

private:
    QLabel* label_;
};

class RemovingPage : public WorkPage {
    Q_OBJECT
public:
    explicit RemovingPage(Sheet& sheet);
    void Created() override;

protected:
    void Work() override;
    int NextIndex() const override { return 1; }
};

class DonePage : public Page {
    Q_OBJECT
public:
    explicit DonePage(Sheet& sheet);
    void Activated() override;
    void Finish() override;
};

}  // namespace rigup::ui

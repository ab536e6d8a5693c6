/*
 * Stands in for the window's Prompts, Shell and HelpSystem. Every ScriptedPrompts call first
 * appends a Shown record and then takes the front Answer from the script. If the script is empty
 * or the kinds differ, it records a gtest failure and behaves as a cancel. Tests queue answers
 * with the expect helpers before driving the window, and afterwards read shown, modal_dialogs or
 * modal_titles. Entries left in the script are reported when the object is destroyed, so every
 * queued answer must be used. FakeShell returns fixed values and logs its calls, and FakeHelp logs
 * each help file it is asked for.
 */
#pragma once
// Test doubles for the window's seams: prompts answered from a script,
// a shell with a fixed screen and pointer, a help system that records.

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <functional>
#include <QMenu>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "editor/help_system.h"
#include "seams/prompts.h"
#include "seams/shell.h"

namespace zolt::testing_support {

enum class PromptKind { Message, OpenFile, SaveFile, Colour, Popup, Folder, Modal, Question };

// Used only to build failure messages. The final return covers values outside the enum, since the
// switch has no default.
inline const char* kind_name(PromptKind k)
{
    switch (k) {
    case PromptKind::Message: return "message";
    case PromptKind::OpenFile: return "open file";
    case PromptKind::SaveFile: return "save file";
    case PromptKind::Colour: return "colour";
    case PromptKind::Popup: return "popup";
    case PromptKind::Folder: return "folder";
    case PromptKind::Modal: return "modal dialog";
    case PromptKind::Question: return "yes/no question";
    }
    return "?";
}

// What a prompt showed.
struct Shown {
    PromptKind kind;
    QString text;                 // message text, dialog title, menu or dialog object name
    QPoint where;                 // popup position
    QStringList checked;          // popup: names of checked items when it opened
    FileDialogSpec file;          // file dialogs
    ColourDialogSpec colour;      // colour dialog
};

// One scripted answer. `answer` is a file name, a popup item's object name,
// a colour ("#RRGGBB" model-order hex is not needed: use `colour`), "yes" or
// "no" for a question, or empty for cancel. `act` plays the user inside a
// modal dialog or a built file dialog: it works the real widgets and returns
// the dialog's result code.
struct Answer {
    PromptKind kind;
    QString answer;
    // This field is read only by choose_colour.
    std::uint32_t colour = 0;
    // Every reader checks cancel before answer. In run_modal and run_file_dialog, however, an act
    // takes precedence over both.
    bool cancel = false;
    std::function<int(QDialog&)> act = {};
};

class ScriptedPrompts : public Prompts {
public:
    std::deque<Answer> script;
    std::vector<Shown> shown;

    // An expect with no answer still returns an empty string for file and folder kinds, because
    // file_answer returns nullopt only when cancel is set. For a popup, though, an empty answer
    // comes back as nullptr.
    void expect(PromptKind kind, QString answer = {}) { script.push_back({kind, std::move(answer), 0, false}); }
    void expect_cancel(PromptKind kind) { script.push_back({kind, {}, 0, true}); }
    void expect_colour(std::uint32_t c) { script.push_back({PromptKind::Colour, {}, c, false}); }
    void expect_act(PromptKind kind, std::function<int(QDialog&)> act)
    {
        script.push_back({kind, {}, 0, false, std::move(act)});
    }
    // Results keep the order in which the prompts were shown, with only the one kind selected.
    std::vector<QString> texts(PromptKind kind) const
    {
        std::vector<QString> out;
        for (const Shown& s : shown)
            if (s.kind == kind)
                out.push_back(s.text);
        return out;
    }
    std::vector<QString> questions() const { return texts(PromptKind::Question); }
    std::vector<QString> messages() const { return texts(PromptKind::Message); }

    // The scripted answer is consumed only to check order and kind, and its contents are ignored.
    void message(const QString& text) override
    {
        shown.push_back({PromptKind::Message, text, {}, {}, {}, {}});
        next(PromptKind::Message, text);
    }
    std::optional<QString> open_file(const FileDialogSpec& spec) override
    {
        shown.push_back({PromptKind::OpenFile, spec.title, {}, {}, spec, {}});
        return file_answer(next(PromptKind::OpenFile, spec.title));
    }
    std::optional<QString> save_file(const FileDialogSpec& spec) override
    {
        shown.push_back({PromptKind::SaveFile, spec.title, {}, {}, spec, {}});
        return file_answer(next(PromptKind::SaveFile, spec.title));
    }
    std::optional<std::uint32_t> choose_colour(const ColourDialogSpec& spec) override
    {
        shown.push_back({PromptKind::Colour, {}, {}, {}, {}, spec});
        const Answer a = next(PromptKind::Colour, {});
        if (a.cancel)
            return std::nullopt;
        return a.colour;
    }
    // aboutToShow is emitted first so that slots which set check marks when the menu opens run
    // before the checked list is taken. findChildren searches recursively, so checkable actions in
    // submenus are included. The list is sorted so that comparisons do not depend on child order.
    QAction* popup(QMenu& menu, const QPoint& screen_pos) override
    {
        emit menu.aboutToShow();
        QStringList checked;
        for (QAction* a : menu.findChildren<QAction*>())
            if (a->isCheckable() && a->isChecked())
                checked << a->objectName();
        checked.sort();
        shown.push_back({PromptKind::Popup, menu.objectName(), screen_pos, checked, {}, {}});
        const Answer a = next(PromptKind::Popup, menu.objectName());
        if (a.cancel || a.answer.isEmpty())
            return nullptr;
        // Items are looked up by objectName. Calling trigger runs the action's connected slots as
        // a real click would, before the action is returned.
        QAction* item = menu.findChild<QAction*>(a.answer);
        if (!item) {
            ADD_FAILURE() << "popup " << menu.objectName().toStdString() << " has no item " << a.answer.toStdString();
            return nullptr;
        }
        item->trigger();
        return item;
    }
    // The second argument is ignored, so tests cannot check it here.
    std::optional<QString> choose_folder(const QString& title, const QString&) override
    {
        shown.push_back({PromptKind::Folder, title, {}, {}, {}, {}});
        return file_answer(next(PromptKind::Folder, title));
    }
    int run_modal(QDialog& dialog) override
    {
        shown.push_back({PromptKind::Modal, dialog.objectName(), {}, {}, {}, {}});
        // The pointer is stored only so tests can compare dialog identity. It may outlive the
        // dialog and must not be dereferenced.
        modal_dialogs.push_back(&dialog);
        modal_titles.push_back(dialog.windowTitle());
        const Answer a = next(PromptKind::Modal, dialog.objectName());
        if (a.act)
            return a.act(dialog);
        // Without an act, the result is Rejected when cancel is set and Accepted otherwise, so a
        // plain expect accepts the dialog.
        return a.cancel ? QDialog::Rejected : QDialog::Accepted;
    }
    bool ask_yes_no(const QString& text) override
    {
        shown.push_back({PromptKind::Question, text, {}, {}, {}, {}});
        const Answer a = next(PromptKind::Question, text);
        // Only an answer of exactly "yes" returns true. "no", an empty answer or any other text
        // gives false.
        return !a.cancel && a.answer == QLatin1String("yes");
    }
    std::optional<QString> run_file_dialog(QFileDialog& dialog, const FileDialogSpec& spec, bool save) override
    {
        const PromptKind kind = save ? PromptKind::SaveFile : PromptKind::OpenFile;
        shown.push_back({kind, spec.title, {}, {}, spec, {}});
        const Answer a = next(kind, spec.title);
        if (!a.act)
            return file_answer(a);
        // With an act, the real dialog decides the result. A rejected dialog, or one with nothing
        // selected, returns nullopt, and otherwise the first selected file is returned.
        if (a.act(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }
    std::vector<const void*> modal_dialogs;
    QStringList modal_titles;

    // Reporting in the destructor catches answers a test queued but the code never asked for. Only
    // the first leftover kind is named.
    ~ScriptedPrompts() override
    {
        if (!script.empty())
            ADD_FAILURE() << script.size() << " scripted prompt(s) never came, first: " << kind_name(script.front().kind);
    }

private:
    static std::optional<QString> file_answer(const Answer& a)
    {
        if (a.cancel)
            return std::nullopt;
        return a.answer;
    }
    // The front entry is popped even when its kind is wrong. A stray prompt therefore consumes one
    // answer, and later answers stay in their queued order. The returned cancel answer carries the
    // requested kind.
    Answer next(PromptKind kind, const QString& what)
    {
        if (script.empty()) {
            ADD_FAILURE() << "unexpected " << kind_name(kind) << ": " << what.toStdString();
            return {kind, {}, 0, true};
        }
        Answer a = script.front();
        script.pop_front();
        if (a.kind != kind) {
            ADD_FAILURE() << "expected " << kind_name(a.kind) << " but got " << kind_name(kind) << ": "
                          << what.toStdString();
            return {kind, {}, 0, true};
        }
        return a;
    }
};

class FakeShell : public Shell {
public:
    QSize screen{1280, 960};
    QPoint cursor{0, 0};
    QString dir;
    QStringList args;
    std::vector<QUrl> opened;
    std::vector<bool> on_top_calls;
    int brought_to_front = 0;

    QSize screen_size() override { return screen; }
    QPoint cursor_pos() override { return cursor; }
    void open_url(const QUrl& url) override { opened.push_back(url); }
    QString program_dir() override { return dir; }
    QStringList arguments() override { return args; }
    void set_stay_on_top(QWidget&, bool on) override { on_top_calls.push_back(on); }
    void bring_to_front(QWidget&) override { ++brought_to_front; }
};

class FakeHelp : public HelpSystem {
public:
    QStringList requests;
    void show_finder(const QString& help_file) override { requests << help_file; }
};

}  // namespace zolt::testing_support

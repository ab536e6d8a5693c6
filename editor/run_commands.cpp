// Execute, Stop and End in the window, the step per timer tick with its
// caption and frames, and the hinge and torque popups.
#include "editor/client_view.h"
#include "editor/form1.h"
#include "render/scene.h"
#include "sim/run_control.h"
#include "sim/step.h"

namespace zolt {

// Drives a run of the model. Execute switches to run menus, hands the model to execute, saves the
// client size and starts DXTimer1. Each tick sets the caption, steps the model with the client
// size, grab point and millisecond clock, and presents a frame at most once every 10 ms. Stop
// disables the timer before stopping the model and redraws through form1_resize; End disables it
// and restores the size saved by Execute. The torque popup checks the item for the selected
// torque's level.
void TForm1::exe_exe_click()
{
    set_run_menus();
    const int torques_before = model.torque_count;
    execute(model);
    // Dropped torques redraw as the torque command does.
    if (model.torque_count != torques_before)
        draw1(false);
    // Saved so End can return the window to this size after the run.
    saved_client = client_size();
    DXTimer1.SetEnabled(true);
}

void TForm1::exe_stop_click()
{
    DXTimer1.SetEnabled(false);
    set_edit_menus();
    stop(model);
    form1_resize();
}

void TForm1::exe_exit_click()
{
    DXTimer1.SetEnabled(false);
    set_edit_menus();
    set_client_size(saved_client.width(), saved_client.height());
    form1_resize();
}

QString TForm1::run_caption() const
{
    return caption_head() + QStringLiteral(" ⇒ 実行中  骨数=%1本  %2PPS").arg(model.bone_count).arg(DXTimer1.FrameRate());
}

void TForm1::DXTimer1Timer(int /*lag_count*/)
{
    setWindowTitle(run_caption());

    const QSize client = client_size();
    StepInput in = StepInput::for_client(client.width(), client.height());
    in.grab_x = grab_pos.x();
    in.grab_y = grab_pos.y();
    const std::uint32_t now = mm_clock();
    in.tick = static_cast<std::int32_t>(now);
    step(model, in);

    // The unsigned difference stays correct across a clock wraparound. A tick within 10 ms of the
    // last present steps the model without drawing.
    if (std::uint32_t(mm_clock() - last_present) > 10u && DXDraw1.CanDraw()) {
        paint_run_frame(DXDraw1.Surface(), DXDraw2.Surface(), model);
        stamp_pointer(DXDraw1.Surface().Canvas());
        DXDraw1.Surface().Canvas().Release();
        DXDraw1.Flip();
        last_present = mm_clock();
    }
}

void TForm1::hinge_stay_click()
{
    fix_position(model);
}

void TForm1::trq1_trq_click(QAction* sender)
{
    bool ok = false;
    // The menu item's caption is the level; a caption that is not an integer leaves the model
    // untouched.
    const int level = sender ? sender->text().toInt(&ok) : 0;
    if (!ok)
        return;
    set_torque_level(model, level);
    draw1(false);
}

void TForm1::trq1_popup()
{
    const int n = model.selection.sel_torque;
    // Torque slots run from 1 to torque_slots; no selection, or one out of range, shows level 0.
    const int level = (n >= 1 && n <= torque_slots) ? model.torques[std::size_t(n)].level : 0;
    for (QAction* a : trq1_items)
        a->setChecked(false);
    // Level -5 checks item 0 and 5 checks item 10; for example, level 2 checks item 7. A level
    // outside that range leaves every item unchecked.
    if (level >= -5 && level <= 5)
        trq1_items[std::size_t(level + 5)]->setChecked(true);
}

}  // namespace zolt

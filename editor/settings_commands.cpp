// Settings menu. These change settings and check marks only; they never
// redraw, and they stay available during a run.
#include "editor/form1.h"
#include "seams/shell.h"

namespace zolt {

namespace {

// Returns the index of sender within table[first..last], or -1 for a null sender or an item
// outside that range. Callers use the index directly as the setting value.
int find_item(const std::array<QAction*, 6>& table, int first, int last, QAction* sender)
{
    for (int i = first; i <= last; ++i)
        if (sender != nullptr && table[std::size_t(i)] == sender)
            return i;
    return -1;
}

}  // namespace

void TForm1::set1_bscol_click()
{
    // Cancelling the dialog leaves both the dialog's colour and the base colour unchanged.
    if (auto chosen = services_.prompts->choose_colour(ColorDialog1)) {
        ColorDialog1.color = *chosen;
        model.settings.base_color = *chosen;
    }
}

void TForm1::set1_bswid_click(QAction* sender)
{
    const int i = find_item(bswid_items, 1, 5, sender);
    if (i < 0)
        return;
    sender->setChecked(true);
    // Only items 1 to 5 can match, and each selects width_values at its own index.
    model.settings.base_width = model.values.width_values[std::size_t(i)];
}

void TForm1::set1_gravity_click(QAction* sender)
{
    const int i = find_item(gravity_items, 0, 5, sender);
    if (i < 0)
        return;
    sender->setChecked(true);
    // Gravity items 0 to 5 store their own index as the gravity setting.
    model.settings.gravity = i;
}

void TForm1::set1_friction_Click()
{
    model.settings.friction = !model.settings.friction;
    set1_friction->setChecked(model.settings.friction);
}

void TForm1::set1_resistanceClick()
{
    model.settings.resistance = !model.settings.resistance;
    set1_resistance->setChecked(model.settings.resistance);
    model.settings.damping = model.settings.resistance ? 0.999f : 1.0f;
}

void TForm1::set1_edge_Click()
{
    model.settings.edge_bounce = !model.settings.edge_bounce;
    set1_edge->setChecked(model.settings.edge_bounce);
}

void TForm1::set1_cpu_click(QAction* sender)
{
    const int i = find_item(cpu_items, 1, 5, sender);
    if (i < 0)
        return;
    sender->setChecked(true);
    model.settings.speed = i;
    // The timer interval changes at once from interval_values, so a timer that is already running
    // picks it up too.
    DXTimer1.SetInterval(std::uint32_t(model.values.interval_values[std::size_t(i)]));
}

void TForm1::set1_onTopClick()
{
    on_top = !on_top;
    set1_onTop->setChecked(on_top);
    // The flag and its check mark flip first; the shell then applies the new flag to the window.
    services_.shell->set_stay_on_top(*this, on_top);
}

}  // namespace zolt

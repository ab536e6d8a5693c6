/*
 * Checks that the settings menu items store their values in model.settings, set the timer interval
 * and keep their check marks. Each item is fired with trigger() or through its click handler. The
 * colour dialog runs through the fixture's scripted prompts: each expect_colour or expect_cancel
 * answers the next dialog, and prompts.shown records how each one was opened.
 */
#include "form_fixture.h"

namespace {

using namespace zolt;
using namespace zolt::testing_support;

using Settings = FormFixture;

TEST_F(Settings, RadioItemsSetValuesAndChecks)
{
    TForm1& f = start();
    struct Case {
        int speed;
        std::uint32_t interval;
    };
    // Speeds 1 to 5 are expected to set timer intervals of 20, 10, 5, 2 and 0.
    for (const Case c : {Case{1, 20}, Case{2, 10}, Case{3, 5}, Case{4, 2}, Case{5, 0}}) {
        f.cpu_items[std::size_t(c.speed)]->trigger();
        EXPECT_EQ(f.DXTimer1.Interval(), c.interval) << c.speed;
        EXPECT_EQ(f.model.settings.speed, c.speed);
        EXPECT_TRUE(f.cpu_items[std::size_t(c.speed)]->isChecked());
    }
    // Index 0 is a placeholder, so widths[i] lines up with bswid_items[i] for items 1 to 5.
    const int widths[] = {0, 1, 2, 5, 10, 15};
    for (int i = 1; i <= 5; ++i) {
        f.bswid_items[std::size_t(i)]->trigger();
        EXPECT_EQ(f.model.settings.base_width, widths[i]) << i;
    }
    for (int g = 0; g <= 5; ++g) {
        f.gravity_items[std::size_t(g)]->trigger();
        EXPECT_EQ(f.model.settings.gravity, g);
        EXPECT_TRUE(f.gravity_items[std::size_t(g)]->isChecked());
    }
    // Passing an action that is not one of the width items leaves base_width at 15, the value from
    // the last loop pass.
    f.set1_bswid_click(f.file1_new);  // not in the table
    EXPECT_EQ(f.model.settings.base_width, 15);
}

TEST_F(Settings, TogglesKeepCheckMarksAndDamping)
{
    TForm1& f = start();
    f.set1_resistance->trigger();
    EXPECT_TRUE(f.model.settings.resistance);
    EXPECT_TRUE(f.set1_resistance->isChecked());
    // Turning resistance on sets damping to 0.999, and turning it off again restores 1.0.
    EXPECT_EQ(f.model.settings.damping, 0.999f);
    f.set1_resistance->trigger();
    EXPECT_EQ(f.model.settings.damping, 1.0f);
    EXPECT_FALSE(f.set1_resistance->isChecked());

    f.set1_friction->trigger();
    f.set1_edge->trigger();
    EXPECT_TRUE(f.model.settings.friction && f.set1_friction->isChecked());
    EXPECT_TRUE(f.model.settings.edge_bounce && f.set1_edge->isChecked());
}

TEST_F(Settings, OnTopTogglesAndSurvivesNew)
{
    TForm1& f = start();
    f.set1_onTop->trigger();
    // File new is expected to leave the on-top flag and its check mark as they were.
    f.file1_new->trigger();
    EXPECT_TRUE(f.on_top);
    EXPECT_TRUE(f.set1_onTop->isChecked());
    f.set1_onTop->trigger();
    // The shell sees only the two toggles, true and then false, so file new made no call of its
    // own.
    EXPECT_EQ(shell.on_top_calls, (std::vector<bool>{true, false}));
}

TEST_F(Settings, BaseColourFollowsTheDialogAndCancelKeepsIt)
{
    TForm1& f = start();
    prompts.expect_colour(0x123456);
    f.set1_bscol->trigger();
    EXPECT_EQ(f.model.settings.base_color, 0x123456u);
    prompts.expect_cancel(PromptKind::Colour);
    f.set1_bscol->trigger();
    EXPECT_EQ(f.model.settings.base_color, 0x123456u);
    ASSERT_EQ(prompts.shown.size(), 2u);
    // The first dialog opens fully expanded, and the second starts from the colour chosen by the
    // first.
    EXPECT_EQ(prompts.shown[1].colour.color, 0x123456u) << "the dialog starts from the last chosen colour";
    EXPECT_TRUE(prompts.shown[0].colour.full_open);
}

}  // namespace

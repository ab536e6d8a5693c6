/*
 * Checks that reset_model clears the bone and torque tables, the selection and the settings back
 * to their defaults, that ValueTables maps menu indices 1 to 5 and torque levels -5 to 5 to the
 * listed values, and that the contact memory reads 2 before anything is stored and keeps stored
 * entries when a Model is copied.
 */
#include "sim/model.h"

#include <gtest/gtest.h>

namespace {

using zolt::Model;

TEST(ModelReset, EmptiesTablesAndRestoresDefaults)
{
    Model m;
    m.bone_count = 3;
    m.bones[2].x[1] = 7;
    // Slot 500 lies far past bone_count, so the later check shows the reset clears the whole table
    // and not only the counted bones.
    m.bones[500].width = 9;
    m.torque_count = 1;
    m.torques[1] = {1, 2, 2, 1, 3};
    m.settings.resistance = true;
    m.settings.damping = 0.999f;
    m.settings.speed = 1;
    m.selection.sel_bone1 = 2;
    m.selection.sel_bone2 = 3;

    zolt::reset_model(m);

    EXPECT_EQ(m.bone_count, 0);
    EXPECT_EQ(m.torque_count, 0);
    EXPECT_EQ(m.bones[2].x[1], 0.0f);
    EXPECT_EQ(m.bones[500].width, 0);
    EXPECT_EQ(m.torques[1].level, 0);
    EXPECT_EQ(m.selection.sel_bone1, 0);
    EXPECT_EQ(m.selection.sel_bone2, 0);
    EXPECT_FALSE(m.settings.resistance);
    EXPECT_EQ(m.settings.damping, 1.0f);
    EXPECT_EQ(m.settings.speed, 4);
    EXPECT_EQ(m.settings.base_color, 0xFFFFFFu);
    EXPECT_EQ(m.settings.base_width, 5);
    EXPECT_EQ(m.settings.gravity, 1);
}

TEST(ValueTables, MatchTheMenus)
{
    zolt::ValueTables v;
    const int widths[] = {1, 2, 5, 10, 15};
    const int intervals[] = {20, 10, 5, 2, 0};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(v.width_values[i], widths[i - 1]);
        EXPECT_EQ(v.interval_values[i], intervals[i - 1]);
    }
    const int torques[] = {-20, -10, -5, -2, -1, 0, 1, 2, 5, 10, 20};
    // The expected array is shifted by 5, so level -5 reads torques[0] = -20 and level 0 reads
    // torques[5] = 0.
    for (int level = -5; level <= 5; ++level)
        EXPECT_EQ(v.torque_values(level), torques[level + 5]) << level;
}

TEST(ContactMemory, StartsUnknown)
{
    Model m;
    EXPECT_EQ(m.contact_memory->side_memo(1, 499, 2), 2);
    m.contact_memory->side_memo(3, 4, 1) = -1;
    // The copy is made after the store, so this checks that the entry set on m is seen through the
    // copy.
    Model copy(m);
    EXPECT_EQ(copy.contact_memory->side_memo(3, 4, 1), -1);
}

}  // namespace

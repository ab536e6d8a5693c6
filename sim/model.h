#pragma once
// The one in-memory skeleton model. Plain data with fixed capacities; tables
// are numbered from 1 and slot 0 is never used, so indices match the numbers
// users and files speak of.

#include <array>
#include <cstdint>
#include <memory>

namespace zolt {

constexpr int max_bones = 499;       // the editor adds bones only below this
constexpr int bone_slots = 500;      // slot 500 is a spare that stays zero
constexpr int torque_slots = 250;    // the editor creates at most 249
constexpr int joint_slots = 1000;
constexpr float meet_distance = 5.0f;  // two bone ends meet when closer than this

using Colour = std::uint32_t;  // red in the low byte, then green, then blue

struct TBone {
    // Index 1 and 2 are the two ends; index 0 is unused.
    float x[3] = {0, 0, 0};
    float y[3] = {0, 0, 0};
    float len = 0;
    float len0 = 0;
    std::int32_t joint[3] = {0, 0, 0};
    bool fixed[3] = {false, false, false};
    Colour color = 0;
    std::int32_t width = 0;
    bool contact = false;
};

struct TJoint {
    float x = 0, y = 0;
    float ox = 0, oy = 0;
    float vx = 0, vy = 0;
    bool fixed = false;
    bool held = false;
};

struct TTorque {
    std::int32_t bone1 = 0;
    std::int32_t end1 = 0;
    std::int32_t bone2 = 0;
    std::int32_t end2 = 0;
    std::int32_t level = 0;
};

// Side memory of the contact pass: [contact bone][other bone][end].
// Indexed directly by bone numbers 1..500 and ends 1..2.
struct ContactMemory {
    static constexpr int n = bone_slots + 1;
    std::array<std::int8_t, n * n * 3> memo{};
    std::array<std::int32_t, n * n * 3> time{};

    // Bookkeeping of the fast step: while `rows_listed`, row i of `listed`
    // (its first listed_count[i] slots) holds every bone m whose entries in
    // row i may differ from 2 (i a contact bone, m not sharing a joint with
    // it); while `sharers_clean`, every entry between two bones sharing a
    // joint is 2. A write through side_memo() clears both, so hand-made
    // entries are always safe; a read leaves them.
    std::array<std::uint16_t, n * n> listed{};
    std::array<std::uint16_t, n> listed_count{};
    bool rows_listed = false;
    bool sharers_clean = false;

    // What side_memo() gives on a non-const memory: reads as the entry,
    // and a write through it tells the fast step to trust nothing it noted.
    class Entry {
    public:
        Entry(ContactMemory& memory, std::size_t at) : memory_(memory), at_(at) {}
        operator std::int8_t() const { return memory_.memo[at_]; }
        Entry& operator=(std::int8_t value)
        {
            memory_.rows_listed = false;
            memory_.sharers_clean = false;
            memory_.memo[at_] = value;
            return *this;
        }
        Entry& operator=(const Entry& other) { return *this = static_cast<std::int8_t>(other); }

    private:
        ContactMemory& memory_;
        std::size_t at_;
    };

    static std::size_t at(int i, int m, int k) { return (static_cast<std::size_t>(i) * n + m) * 3 + k; }
    Entry side_memo(int i, int m, int k) { return Entry(*this, at(i, m, k)); }
    // For the passes in sim/, which keep the flags true themselves.
    std::int8_t& memo_entry(int i, int m, int k) { return memo[at(i, m, k)]; }
    std::int32_t& side_time(int i, int m, int k) { return time[at(i, m, k)]; }
    std::int8_t side_memo(int i, int m, int k) const { return memo[at(i, m, k)]; }
    std::int32_t side_time(int i, int m, int k) const { return time[at(i, m, k)]; }
    void forget_all()
    {
        memo.fill(2);
        listed_count.fill(0);
        rows_listed = true;
        sharers_clean = true;
    }
};

// Constant value tables, filled once at window creation.
struct ValueTables {
    std::array<std::int32_t, 6> width_values{0, 1, 2, 5, 10, 15};     // index 1..5
    std::array<std::int32_t, 6> interval_values{0, 20, 10, 5, 2, 0};  // index = speed 1..5
    std::array<std::int32_t, 11> torque_value_table{-20, -10, -5, -2, -1, 0, 1, 2, 5, 10, 20};

    // Magnitude of a torque level -5..5; 0 outside the range.
    std::int32_t torque_values(int level) const
    {
        return (level < -5 || level > 5) ? 0 : torque_value_table[static_cast<std::size_t>(level + 5)];
    }
};

struct Settings {
    Colour base_color = 0xFFFFFF;
    std::int32_t base_width = 5;
    std::int32_t gravity = 1;
    bool friction = false;
    bool resistance = false;
    float damping = 1.0f;
    bool edge_bounce = false;
    std::int32_t speed = 4;
};

struct Selection {
    int sel_bone1 = 0;
    int sel_bone2 = 0;
    int sel_end1 = 1;
    int sel_end2 = 1;
    int sel_torque = 0;
    int hit_bone = 0;
    int hit_end = 1;
};

struct Model {
    std::array<TBone, bone_slots + 1> bones{};
    std::array<TTorque, torque_slots + 1> torques{};
    std::array<TJoint, joint_slots + 1> joints{};
    std::array<TBone, bone_slots + 1> pose{};
    int bone_count = 0;
    int torque_count = 0;
    int joint_count = 0;

    Settings settings;
    ValueTables values;
    Selection selection;

    // Large (about 3.7 MB); kept on the heap so a Model can live anywhere.
    std::unique_ptr<ContactMemory> contact_memory = std::make_unique<ContactMemory>();

    Model() { contact_memory->forget_all(); }
    Model(const Model& other) : Model() { *this = other; }
    Model& operator=(const Model& other)
    {
        if (this != &other) {
            bones = other.bones;
            torques = other.torques;
            joints = other.joints;
            pose = other.pose;
            bone_count = other.bone_count;
            torque_count = other.torque_count;
            joint_count = other.joint_count;
            settings = other.settings;
            values = other.values;
            selection = other.selection;
            *contact_memory = *other.contact_memory;
        }
        return *this;
    }
};

// The model part of New: empty tables and default settings. The window does
// the menus, the timer, the size and the background around it.
void reset_model(Model& model);

// The Settings defaults that start-up and New apply (speed is the caller's).
Settings default_settings();

}  // namespace zolt

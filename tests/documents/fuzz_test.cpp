// Mutated records must be read or refused, never crash or write out of range.
#include "documents/skeleton_codec.h"
#include "sim/run_control.h"
#include "sim/step.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace zolt;

TEST(SkeletonCodecFuzz, MutatedRecordsAreReadOrRefused)
{
    // A fixed seed keeps the 3000 rounds reproducible.
    std::mt19937 rng(20240611);
    auto random = [&rng] { return static_cast<std::uint32_t>(rng()); };
    Model base;
    base.bone_count = 40;
    for (int n = 1; n <= base.bone_count; ++n) {
        base.bones[n].x[1] = static_cast<float>(n * 10);
        base.bones[n].y[1] = 100;
        base.bones[n].x[2] = static_cast<float>(n * 10 + 10);
        base.bones[n].y[2] = 100;
        base.bones[n].contact = n % 3 == 0;
        base.bones[n].width = 5;
    }
    base.torque_count = 3;
    base.torques[1] = {1, 2, 2, 1, 5};
    base.torques[2] = {2, 2, 3, 1, -5};
    base.torques[3] = {5, 2, 6, 1, 2};
    // The record is written with words from the same rng, so the mutations continue that sequence.
    const auto valid = encode_skeleton(base, 800, 600, {}, random);

    Model model;
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        auto bytes = valid;
        // Between one and eight bytes are overwritten with random values.
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int f = 0; f < flips; ++f) {
            // Mostly the header and the first entries, where the counts live.
            const std::size_t at = rng() % 2 ? rng() % 40 : rng() % bytes.size();
            bytes[at] = static_cast<std::uint8_t>(rng());
        }
        // One round in sixteen also resizes to a random length below the size plus 64, padding
        // with 0xAB. Rounds therefore see both truncated and extended files.
        if (rng() % 16 == 0)
            bytes.resize(rng() % (bytes.size() + 64), 0xAB);
        const DecodeResult r = decode_skeleton(bytes);
        if (!r.ok())
            continue;
        ++accepted;
        const SkeletonDocument& d = r.document;
        ASSERT_LE(d.bone_count, max_bones);
        ASSERT_LE(d.torque_count, torque_slots - 1);
        // Accepted documents are applied, executed and stepped in the window they name. One model
        // is reused, so leftovers from earlier rounds are exercised too.
        apply_document(d, model);
        execute(model);
        step(model, StepInput::for_client(d.client_width, d.client_height));
    }
    // At least one mutated record must be accepted, or the steps above never run.
    EXPECT_GT(accepted, 0);
}

}  // namespace

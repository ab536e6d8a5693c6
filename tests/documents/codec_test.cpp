#include "documents/skeleton_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace zolt;

RandomWords seeded(std::uint32_t seed)
{
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

RandomWords constant(std::uint32_t v)
{
    return [v] { return v; };
}

Model full_model()
{
    Model m;
    m.settings.base_color = 0x00A0B0C0;
    m.settings.base_width = 10;
    m.settings.gravity = 5;
    m.settings.friction = true;
    m.settings.resistance = true;
    m.settings.damping = 0.999f;
    m.settings.edge_bounce = true;
    m.settings.speed = 2;
    for (int n = 1; n <= 12; ++n) {
        TBone& b = m.bones[n];
        b.x[1] = static_cast<float>(n * 37 - 100);
        b.y[1] = static_cast<float>(n * 11);
        b.x[2] = static_cast<float>(1600 - n);
        b.y[2] = static_cast<float>(-n * 3);
        b.width = (n % 5 == 0) ? 15 : n % 3 + 1;
        b.fixed[1] = n % 2 == 0;
        b.fixed[2] = n % 3 == 0;
        b.contact = n % 4 == 1;
        b.color = static_cast<Colour>(n * 0x010203);
    }
    m.bone_count = 12;
    for (int level = -5; level <= 5; ++level) {
        const int n = ++m.torque_count;
        m.torques[n] = TTorque{n, 1 + n % 2, n + 1, 2 - n % 2, level};
    }
    return m;
}

void expect_same_document(const Model& want, const Model& got)
{
    EXPECT_EQ(got.settings.base_color, want.settings.base_color);
    EXPECT_EQ(got.settings.base_width, want.settings.base_width);
    EXPECT_EQ(got.settings.gravity, want.settings.gravity);
    EXPECT_EQ(got.settings.friction, want.settings.friction);
    EXPECT_EQ(got.settings.resistance, want.settings.resistance);
    EXPECT_EQ(got.settings.damping, want.settings.damping);
    EXPECT_EQ(got.settings.edge_bounce, want.settings.edge_bounce);
    EXPECT_EQ(got.settings.speed, want.settings.speed);
    ASSERT_EQ(got.bone_count, want.bone_count);
    for (int n = 1; n <= bone_slots; ++n) {
        const TBone& a = want.bones[n];
        const TBone& b = got.bones[n];
        for (int e = 1; e <= 2; ++e) {
            EXPECT_EQ(b.x[e], a.x[e]) << n;
            EXPECT_EQ(b.y[e], a.y[e]) << n;
            EXPECT_EQ(b.fixed[e], a.fixed[e]) << n;
        }
        EXPECT_EQ(b.width, a.width) << n;
        EXPECT_EQ(b.contact, a.contact) << n;
        EXPECT_EQ(b.color, a.color) << n;
    }
    ASSERT_EQ(got.torque_count, want.torque_count);
    for (int n = 1; n <= torque_slots; ++n) {
        const TTorque& a = want.torques[n];
        const TTorque& b = got.torques[n];
        EXPECT_EQ(b.bone1, a.bone1) << n;
        EXPECT_EQ(b.end1, a.end1) << n;
        EXPECT_EQ(b.bone2, a.bone2) << n;
        EXPECT_EQ(b.end2, a.end2) << n;
        EXPECT_EQ(b.level, a.level) << n;
    }
}

TEST(SkeletonCodec, RoundTripsAFullModelWithAnyRandomSource)
{
    const Model want = full_model();
    const std::vector<std::uint8_t> picture = {0xFF, 0xD8, 0x00, 0x01, 0xFF, 0xD9};
    struct Source {
        const char* name;
        RandomWords random;
    };
    const Source sources[] = {{"zeros", constant(0)}, {"ones", constant(0xFFFFFFFFu)}, {"mt", seeded(42)}};
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        const auto bytes = encode_skeleton(want, 960, 690, picture, s.random);
        ASSERT_EQ(bytes.size(), skeleton_record_size + picture.size());
        const DecodeResult r = decode_skeleton(bytes);
        ASSERT_TRUE(r.ok()) << describe(r.error);
        EXPECT_EQ(r.document.client_width, 960);
        EXPECT_EQ(r.document.client_height, 690);
        EXPECT_EQ(r.document.background, picture);
        Model got;
        got.bones[30].x[1] = 5;  // slots above the count end zero
        got.torques[20].level = 3;
        got.bones[1].len0 = 7;   // run-time fields are not the file's
        apply_document(r.document, got);
        expect_same_document(want, got);
        EXPECT_EQ(got.bones[1].len0, 7.0f);
    }
}

TEST(SkeletonCodec, StoresRoundedCoordinatesTiesToEven)
{
    struct Case {
        float in;
        float out;
    };
    const Case cases[] = {{123.5f, 124}, {122.5f, 122}, {-122.5f, -122}, {-3.7f, -4},
                          {0.5f, 0},     {-0.4f, 0},    {-32768, -32768}, {32767.2f, 32767}};
    Model m;
    m.bone_count = 1;
    for (const Case& c : cases) {
        m.bones[1].x[1] = c.in;
        m.bones[1].y[2] = c.in;
        const DecodeResult r = decode_skeleton(encode_skeleton(m, 800, 600, {}, seeded(1)));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.document.bones[1].x[1], c.out) << c.in;
        EXPECT_EQ(r.document.bones[1].y[2], c.out) << c.in;
    }
}

TEST(SkeletonCodec, TwoSavesDifferInAlmostEveryByteButReadAlike)
{
    const Model m = full_model();
    const auto a = encode_skeleton(m, 800, 600, {}, seeded(1));
    const auto b = encode_skeleton(m, 800, 600, {}, seeded(2));
    ASSERT_EQ(a.size(), skeleton_record_size);
    std::size_t same = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        same += a[i] == b[i];
    EXPECT_LT(same, a.size() / 50);
    Model ma;
    Model mb;
    apply_document(decode_skeleton(a).document, ma);
    apply_document(decode_skeleton(b).document, mb);
    expect_same_document(ma, mb);
}

TEST(SkeletonCodec, BackgroundIsEverythingAfterTheRecord)
{
    const Model m = full_model();
    auto bytes = encode_skeleton(m, 800, 600, {}, seeded(3));
    EXPECT_TRUE(decode_skeleton(bytes).document.background.empty());
    std::vector<std::uint8_t> picture(5000);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(i * 7);
    bytes.insert(bytes.end(), picture.begin(), picture.end());
    const DecodeResult r = decode_skeleton(bytes);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.document.background, picture);
}

// Rewrites one scrambled word of a valid record.
void put_word(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    auto u32 = [&](std::size_t p) {
        return static_cast<std::uint32_t>(b[p] | b[p + 1] << 8 | b[p + 2] << 16) | static_cast<std::uint32_t>(b[p + 3]) << 24;
    };
    const std::uint16_t w = xorword(v, file_key(u32(10028), u32(10032)));
    b[at] = static_cast<std::uint8_t>(w & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(w >> 8);
}

TEST(SkeletonCodec, RejectsShortForeignAndDamagedFiles)
{
    const auto valid = encode_skeleton(full_model(), 800, 600, {}, seeded(4));
    constexpr std::size_t torque1 = 10036;
    struct Case {
        const char* name;
        std::size_t at;  // word to rewrite, 0 for none
        std::uint16_t value;
        std::size_t size;  // bytes kept
        DecodeError error;
    };
    const Case cases[] = {
        {"empty", 0, 0, 0, DecodeError::too_short},
        {"one byte short", 0, 0, skeleton_record_size - 1, DecodeError::too_short},
        {"magic", 0, 0, skeleton_record_size, DecodeError::bad_magic},
        {"500 bones", 20, 500, skeleton_record_size, DecodeError::damaged},
        {"250 torques", 22, 250, skeleton_record_size, DecodeError::damaged},
        {"gravity 6", 12, 6, skeleton_record_size, DecodeError::damaged},
        {"gravity 7 with resistance", 12, 15, skeleton_record_size, DecodeError::damaged},
        {"speed 0 is read as it is", 18, 0, skeleton_record_size, DecodeError::none},
        {"speed 6 is read as it is", 18, 6, skeleton_record_size, DecodeError::none},
        {"speed 65535 is read as it is", 18, 65535, skeleton_record_size, DecodeError::none},
        {"torque bone above the count", torque1, 13, skeleton_record_size, DecodeError::damaged},
        {"torque second bone 0", torque1 + 4, 0, skeleton_record_size, DecodeError::damaged},
        {"torque end 0", torque1 + 2, 0, skeleton_record_size, DecodeError::damaged},
        {"torque end 3", torque1 + 6, 3, skeleton_record_size, DecodeError::damaged},
        {"499 bones is fine", 20, 499, skeleton_record_size, DecodeError::none},
        {"249 torques reach into the filler", 22, 249, skeleton_record_size, DecodeError::damaged},
        {"speed 5 is fine", 18, 5, skeleton_record_size, DecodeError::none},
    };
    for (const Case& c : cases) {
        auto bytes = valid;
        if (c.at != 0)
            put_word(bytes, c.at, c.value);
        if (std::string(c.name) == "magic")
            bytes[0] = 0xFF;
        bytes.resize(c.size);
        EXPECT_EQ(decode_skeleton(bytes).error, c.error) << c.name;
    }
}

TEST(SkeletonCodec, FlagNoiseNeverChangesTheFlag)
{
    for (std::uint32_t r : {0u, 0x7FFEu, 0x7FFFu, 0xFFFFu, 0xFFFFFFFFu}) {
        EXPECT_TRUE(wordflag(flagword(true, constant(r)))) << r;
        EXPECT_FALSE(wordflag(flagword(false, constant(r)))) << r;
    }
    EXPECT_EQ(wordtoint(0xFFFF), -1);
    EXPECT_EQ(wordtoint(0x8000), -32768);
    EXPECT_EQ(wordtoint(0x7FFF), 32767);
}

}  // namespace

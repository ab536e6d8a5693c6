/*
 * Tests the skeleton record codec from both sides. A hand-built record checks two things: that
 * decode_skeleton reads every header, bone and torque field, and that encode_skeleton, fed the
 * same scripted RandomWords, writes it back byte for byte. Further tests round-trip a generated
 * model through encode_skeleton, decode_skeleton and apply_document with constant and seeded
 * random sources. They also check how coordinates round, and show that saves with different seeds
 * share few bytes yet read alike. The last ones treat trailing bytes as the background picture,
 * and refuse short, foreign or inconsistent records with the expected DecodeError.
 */
#include "documents/skeleton_codec.h"
#include "skeleton_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace zolt;

// The engine sits behind a shared_ptr, so every copy of the returned callable advances one engine.
// A source passed around by value still yields one continuing sequence of words rather than
// restarting it.
RandomWords seeded(std::uint32_t seed)
{
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

// Gives v on every draw; the round-trip and flag tests use 0 and 0xFFFFFFFF as the two extreme
// sources.
RandomWords constant(std::uint32_t v)
{
    return [v] { return v; };
}

// Every field varies with n, so neighbouring bones differ. For example, bone 5 gets x1 85, y1 55,
// x2 1595, y2 -15, width 15 (5 % 5 == 0), both ends free and contact on (5 % 4 == 1).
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
    // Eleven torques with levels -5 through 5, where n runs 1..11. Torque 1 is bone 1 end 2 with
    // bone 2 end 1, and torque 11 joins bone 11 to bone 12, so every second bone stays within the
    // 12 bones.
    for (int level = -5; level <= 5; ++level) {
        const int n = ++m.torque_count;
        m.torques[n] = TTorque{n, 1 + n % 2, n + 1, 2 - n % 2, level};
    }
    return m;
}

// Walks all bone_slots and torque_slots, not just up to the counts, so a stale value above a count
// fails too. Only file-held fields are compared; run-time fields such as len0 are left out.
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
    // ASSERT rather than EXPECT: with different counts, the slot-by-slot comparison below would
    // only add noise.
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

// Returns the given words in order, then zeros.
RandomWords script(std::vector<std::uint32_t> words)
{
    // The queue is shared, so copies of the callable consume one script; once it is drained, every
    // further draw yields 0.
    auto queue = std::make_shared<std::deque<std::uint32_t>>(words.begin(), words.end());
    return [queue] {
        if (queue->empty())
            return std::uint32_t{0};
        const std::uint32_t w = queue->front();
        queue->pop_front();
        return w;
    };
}

// A record written out by hand: two bones, one torque, zero filler.
// Seeds 0x12345678 and 0xFEC803FF hold 0x1A2B and 0x6401 in bits 9..24, so
// the key is 0x1A2B * 0x6401 = 0x0A38CC00 + 0x1A2B = 0x0A38E62B: words are
// XORed with 0xE62B, colours with 0x0A38E62B. Flags are bit 15 over noise.
struct Field {
    // Byte offset into the record; bytes are listed low byte first, so {0xEB, 0xE5} at 6 is the
    // word 0xE5EB.
    std::size_t at;
    std::vector<std::uint8_t> bytes;
};

// The header occupies bytes 0..27 and bones follow in 20-byte entries from 28. The two seeds sit
// unscrambled at 10028 and 10032, and torques follow in 10-byte entries from 10036. Any byte not
// listed is filler.
const Field hand_record[] = {
    {0, {0x8D, 0x9C, 0x8A, 0x69}},  // magic
    {4, {0x40, 0x01}},              // version 320, plain
    {6, {0xEB, 0xE5}},              // client width 960 = 0x03C0 ^ 0xE62B = 0xE5EB
    {8, {0x99, 0xE4}},              // client height 690 = 0x02B2 -> 0xE499
    {10, {0x21, 0xE6}},             // base width 10 -> 0xE621
    {12, {0x20, 0xE6}},             // gravity 3 + resistance 8 = 11 -> 0xE620
    {14, {0x1F, 0x74}},             // friction on, noise 0x1234: 0x9234 -> 0x741F
    {16, {0xD5, 0x99}},             // edge bounce off, noise 0x7FFE -> 0x99D5 (bit 15 set only when scrambled)
    {18, {0x29, 0xE6}},             // speed 2 -> 0xE629
    {20, {0x29, 0xE6}},             // 2 bones
    {22, {0x2A, 0xE6}},             // 1 torque -> 0xE62A
    {24, {0xEB, 0x56, 0x98, 0x0A}},  // base colour 0x00A0B0C0 ^ 0x0A38E62B = 0x0A9856EB
    // bone 1 at 28
    {28, {0x4F, 0xE6}},              // x1 100 = 0x0064 -> 0xE64F
    {30, {0xC7, 0x19}},              // y1 -20 = 0xFFEC -> 0x19C7
    {32, {0x07, 0xE7}},              // x2 300 = 0x012C -> 0xE707
    {34, {0xD1, 0xE6}},              // y2 250 = 0x00FA -> 0xE6D1
    {36, {0x2E, 0xE6}},              // width 5 -> 0xE62E
    {38, {0x2A, 0x66}},              // fixed[1] on, noise 1: 0x8001 -> 0x662A
    {40, {0x2B, 0xA6}},              // fixed[2] off, noise 0x4000 -> 0xA62B
    {42, {0x2B, 0x66}},              // contact on, noise 0: 0x8000 -> 0x662B
    {44, {0xD4, 0xE6, 0x38, 0x0A}},  // colour red 0xFF -> 0x0A38E6D4
    // bone 2 at 48
    {48, {0x07, 0xE7}},              // x1 300
    {50, {0xD1, 0xE6}},              // y1 250
    {52, {0x2B, 0x66}},              // x2 -32768 = 0x8000 -> 0x662B
    {54, {0xD4, 0x99}},              // y2 32767 = 0x7FFF -> 0x99D4
    {56, {0x24, 0xE6}},              // width 15 -> 0xE624
    {58, {0xD5, 0x99}},              // fixed[1] off, noise 0x7FFE -> 0x99D5
    {60, {0xD5, 0x19}},              // fixed[2] on, noise 0x7FFE: 0xFFFE -> 0x19D5
    {62, {0x09, 0xC4}},              // contact off, noise 0x2222 -> 0xC409
    {64, {0xD4, 0x19, 0xC7, 0x0A}},  // colour white 0xFFFFFF -> 0x0AC719D4
    {10028, {0x78, 0x56, 0x34, 0x12}},  // seed 1, plain
    {10032, {0xFF, 0x03, 0xC8, 0xFE}},  // seed 2, plain
    // torque 1 at 10036: bone 1 end 2 with bone 2 end 1, level -3
    {10036, {0x2A, 0xE6}},
    {10038, {0x29, 0xE6}},
    {10040, {0x29, 0xE6}},
    {10042, {0x2A, 0xE6}},
    {10044, {0xD6, 0x19}},  // -3 = 0xFFFD -> 0x19D6
};

// The random words the writer draws for that record, in its order: the two
// seeds, the flag noise of the settings and of each bone, then zeros for the
// filler. 0x7FFF is one past the noise range and wraps to 0.
const std::vector<std::uint32_t> hand_random = {0x12345678, 0xFEC803FF, 0x1234, 0x7FFE, 1, 0x4000,
                                                0x7FFF,     0x7FFE,     0x7FFE, 0x2222};

// Starts from a whole skeleton_record_size buffer of filler and overlays each field. Unlisted
// bytes keep the filler, which lets the reader be tried with both 0x00 and 0xFF there.
std::vector<std::uint8_t> hand_bytes(std::uint8_t filler)
{
    std::vector<std::uint8_t> b(skeleton_record_size, filler);
    for (const Field& f : hand_record)
        std::copy(f.bytes.begin(), f.bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(f.at));
    return b;
}

TEST(SkeletonCodec, ReadsAHandWrittenRecordFieldByField)
{
    // Expected values taken from the hand_record comments; bone 2 carries the 16-bit extremes
    // -32768 and 32767 and colour 0xFFFFFF.
    struct BoneWant {
        float x1, y1, x2, y2;
        int width;
        bool fixed1, fixed2, contact;
        Colour color;
    };
    const BoneWant bones[] = {
        {100, -20, 300, 250, 5, true, false, true, 0xFF},
        {300, 250, -32768, 32767, 15, false, true, false, 0xFFFFFF},
    };
    for (std::uint8_t filler : {0x00, 0xFF}) {  // readers ignore the filler
        SCOPED_TRACE(int(filler));
        const DecodeResult r = decode_skeleton(hand_bytes(filler));
        ASSERT_TRUE(r.ok()) << describe(r.error);
        const SkeletonDocument& d = r.document;
        EXPECT_EQ(d.client_width, 960);
        EXPECT_EQ(d.client_height, 690);
        EXPECT_EQ(d.settings.base_width, 10);
        EXPECT_EQ(d.settings.gravity, 3);
        EXPECT_TRUE(d.settings.resistance);
        // No field of the hand record holds damping, yet the document reads 0.999f.
        EXPECT_EQ(d.settings.damping, 0.999f);
        EXPECT_TRUE(d.settings.friction);
        EXPECT_FALSE(d.settings.edge_bounce);
        EXPECT_EQ(d.settings.speed, 2);
        EXPECT_EQ(d.settings.base_color, 0x00A0B0C0u);
        ASSERT_EQ(d.bone_count, 2);
        for (int n = 1; n <= 2; ++n) {
            SCOPED_TRACE(n);
            const BoneWant& w = bones[n - 1];
            const TBone& b = d.bones[static_cast<std::size_t>(n)];
            EXPECT_EQ(b.x[1], w.x1);
            EXPECT_EQ(b.y[1], w.y1);
            EXPECT_EQ(b.x[2], w.x2);
            EXPECT_EQ(b.y[2], w.y2);
            EXPECT_EQ(b.width, w.width);
            EXPECT_EQ(b.fixed[1], w.fixed1);
            EXPECT_EQ(b.fixed[2], w.fixed2);
            EXPECT_EQ(b.contact, w.contact);
            EXPECT_EQ(b.color, w.color);
        }
        ASSERT_EQ(d.torque_count, 1);
        const TTorque& t = d.torques[1];
        // The five torque fields are compared as one vector, so a failure prints them side by
        // side.
        EXPECT_EQ(std::vector<int>({t.bone1, t.end1, t.bone2, t.end2, t.level}), std::vector<int>({1, 2, 2, 1, -3}));
        // Nothing follows the record, so there is no background.
        EXPECT_TRUE(d.background.empty());
    }
}

TEST(SkeletonCodec, WritesTheHandWrittenRecordByteForByteFromTheSameRandomWords)
{
    // Starts with FF D8 and ends with FF D9, the JPEG start and end markers; it follows the record
    // and must come back as the background.
    const std::vector<std::uint8_t> picture = {0xFF, 0xD8, 0x12, 0xFF, 0xD9};
    std::vector<std::uint8_t> file = hand_bytes(0x00);
    file.insert(file.end(), picture.begin(), picture.end());
    const DecodeResult r = decode_skeleton(file);
    ASSERT_TRUE(r.ok()) << describe(r.error);
    EXPECT_EQ(r.document.background, picture);
    Model m;
    // The decoded document goes into a fresh Model and is written again from script(hand_random).
    // The writer must therefore draw its words in exactly the order the script lists them.
    apply_document(r.document, m);
    const auto written = encode_skeleton(m, 960, 690, picture, script(hand_random));
    ASSERT_EQ(written.size(), file.size());
    // Checks field by field first so a mismatch names its offset. The whole-file comparison after
    // it also covers the filler and the appended picture.
    for (const Field& f : hand_record)
        for (std::size_t i = 0; i < f.bytes.size(); ++i)
            EXPECT_EQ(written[f.at + i], f.bytes[i]) << "offset " << f.at + i;
    EXPECT_TRUE(written == file) << "filler and picture too";
}

TEST(SkeletonCodec, RoundTripsAFullModelWithAnyRandomSource)
{
    const Model want = full_model();
    const std::vector<std::uint8_t> picture = {0xFF, 0xD8, 0x00, 0x01, 0xFF, 0xD9};
    struct Source {
        const char* name;
        RandomWords random;
    };
    // All-zero words, all-one words and a seeded Mersenne Twister; decoding must give back the
    // model whatever the writer drew.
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
        // Bone 30 and torque 20 lie above the counts of 12 and 11. apply_document must clear them,
        // because expect_same_document checks every slot.
        got.bones[30].x[1] = 5;  // slots above the count end zero
        got.torques[20].level = 3;
        // len0 is not in the record, so apply_document must leave it at 7, as checked after the
        // comparison.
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
    // Ties go to the even neighbour: 123.5 gives 124, 122.5 gives 122 and -122.5 gives -122. -3.7
    // gives -4, both 0.5 and -0.4 give 0, and 32767.2 gives 32767.
    const Case cases[] = {{123.5f, 124}, {122.5f, 122}, {-122.5f, -122}, {-3.7f, -4},
                          {0.5f, 0},     {-0.4f, 0},    {-32768, -32768}, {32767.2f, 32767}};
    Model m;
    m.bone_count = 1;
    for (const Case& c : cases) {
        m.bones[1].x[1] = c.in;
        m.bones[1].y[2] = c.in;
        // The decoded document is compared directly, without apply_document; x1 and y2 are checked
        // to show both axes round alike.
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
    // Only the seed differs between the two saves, so this count shows how widely a seed changes
    // the bytes of the whole record.
    EXPECT_LT(same, a.size() / 50);
    Model ma;
    Model mb;
    // The two models are compared with each other, not with full_model; reading alike is all this
    // test asks.
    apply_document(decode_skeleton(a).document, ma);
    apply_document(decode_skeleton(b).document, mb);
    expect_same_document(ma, mb);
}

TEST(SkeletonCodec, BackgroundIsEverythingAfterTheRecord)
{
    const Model m = full_model();
    auto bytes = encode_skeleton(m, 800, 600, {}, seeded(3));
    // A record with nothing after it gives an empty background.
    EXPECT_TRUE(decode_skeleton(bytes).document.background.empty());
    // 5000 bytes of i * 7 wrapped to a byte, which is no JPEG. The background is kept as raw bytes
    // without being checked as a picture.
    std::vector<std::uint8_t> picture(5000);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(i * 7);
    bytes.insert(bytes.end(), picture.begin(), picture.end());
    const DecodeResult r = decode_skeleton(bytes);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.document.background, picture);
}

TEST(SkeletonCodec, RejectsShortForeignAndDamagedFiles)
{
    const auto valid = encode_skeleton(full_model(), 800, 600, {}, seeded(4));
    // Offset of the first torque entry, whose words at +0, +2, +4, +6 and +8 are bone1, end1,
    // bone2, end2 and level.
    constexpr std::size_t torque1 = 10036;
    struct Case {
        const char* name;
        std::size_t at;  // word to rewrite, 0 for none
        std::uint16_t value;
        std::size_t size;  // bytes kept
        DecodeError error;
    };
    // Word 12 holds gravity plus 8 for resistance, so both 6 and 15 (gravity 7) are refused. Speed
    // is not range-checked at all. Torque bone 13 exceeds full_model's 12 bones. The bone limit
    // falls between 499 and 500, and 249 torques are refused.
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
        // at 0 means no word is rewritten; for the others, the word at c.at is set to c.value.
        if (c.at != 0)
            bytes = test::with_word(bytes, c.at, c.value);
        // The magic case changes byte 0 directly, because an at of 0 already means no rewrite.
        if (std::string(c.name) == "magic")
            bytes[0] = 0xFF;
        // Truncates for the two short cases; every other case keeps the full record size.
        bytes.resize(c.size);
        EXPECT_EQ(decode_skeleton(bytes).error, c.error) << c.name;
    }
}

TEST(SkeletonCodec, FlagNoiseNeverChangesTheFlag)
{
    // 0x7FFF and the larger values lie beyond the flag noise range, and the flag must still read
    // back unchanged.
    for (std::uint32_t r : {0u, 0x7FFEu, 0x7FFFu, 0xFFFFu, 0xFFFFFFFFu}) {
        EXPECT_TRUE(wordflag(flagword(true, constant(r)))) << r;
        EXPECT_FALSE(wordflag(flagword(false, constant(r)))) << r;
    }
    // wordtoint reads a 16-bit word as signed two's complement: 0xFFFF is -1 and 0x8000 is -32768.
    EXPECT_EQ(wordtoint(0xFFFF), -1);
    EXPECT_EQ(wordtoint(0x8000), -32768);
    EXPECT_EQ(wordtoint(0x7FFF), 32767);
}

}  // namespace

/*
 * Converts between the fixed-size skeleton record and the in-memory document and model.
 * decode_skeleton checks size and magic, derives the key from the two seeds stored at seeds_at,
 * unscrambles the header, bone and torque fields and keeps any trailing bytes as background;
 * apply_document then copies a decoded document into a Model. encode_skeleton goes the other way,
 * drawing fresh seeds and noise from a RandomWords source, so the same model gives different bytes
 * on each save. All multi-byte fields are little-endian.
 */
#include "documents/skeleton_codec.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace zolt {

namespace {

// The first four bytes of every record; decode_skeleton refuses a file whose start differs.
constexpr std::uint8_t magic[4] = {0x8D, 0x9C, 0x8A, 0x69};
// Record layout: header fields sit at 4..27, bone slots start at 28 with 20 bytes each (four
// coordinates, width, three flags, 32-bit colour), the two 32-bit seeds sit at 10028 and 10032,
// and torque slots of five 16-bit words run from 10036 to the record's end.
constexpr std::size_t bones_at = 28;
constexpr std::size_t bone_entry = 20;
constexpr std::size_t seeds_at = 10028;
constexpr std::size_t torques_at = 10036;
constexpr std::size_t torque_entry = 10;

// Little-endian read: bytes 0x34, 0x12 give 0x1234. decode_skeleton only reads offsets inside the
// record size it has already checked.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Writes into a vector that is already sized; encode_skeleton allocates the whole output first, so
// no write grows it.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Noise for unused slots, so empty slots are not constant bytes; the modulus keeps each word below
// 0xFFFF.
std::uint16_t filler_word(const RandomWords& random)
{
    return static_cast<std::uint16_t>(random() % 0xFFFFu);
}

}  // namespace

// The engine sits behind a shared_ptr, so every copy of the returned function draws from one
// shared state and the sequence does not restart when the function is copied.
RandomWords system_random()
{
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

// Multiplies bits 9..24 of each seed: seeds 0x200 and 0x400 give 1 * 2 = 2. xorword uses only the
// low 16 bits of the product, xorlong all 32.
std::uint32_t file_key(std::uint32_t seed1, std::uint32_t seed2)
{
    return ((seed1 >> 9) & 0xFFFFu) * ((seed2 >> 9) & 0xFFFFu);
}

// Only the top bit carries the value, which wordflag tests with >= 0x8000; the low 15 bits are
// noise below 0x7FFF, so true gives 0x8000..0xFFFE and false 0..0x7FFE.
std::uint16_t flagword(bool b, const RandomWords& random)
{
    return static_cast<std::uint16_t>(random() % 0x7FFFu + (b ? 0x8000u : 0u));
}

std::uint16_t coordinate_word(float v)
{
    const double r = std::nearbyint(static_cast<double>(v));  // default rounding: ties to even
    if (std::isnan(r))
        return 0;
    // Clamping inside the int64 range keeps the cast defined for infinities and huge values; the
    // low 16 bits then wrap, so -1.0 stores 0xFFFF and reads back as -1 through wordtoint.
    constexpr double limit = 9.2e18;
    const std::int64_t i = static_cast<std::int64_t>(std::clamp(r, -limit, limit));
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(i) & 0xFFFFu);
}

const char* describe(DecodeError error)
{
    switch (error) {
    case DecodeError::none:
        return "no error";
    case DecodeError::too_short:
        return "shorter than a skeleton record";
    case DecodeError::bad_magic:
        return "not a skeleton data file";
    case DecodeError::damaged:
        return "damaged skeleton data file";
    }
    // Reached only for a value outside the named enumerators.
    return "unknown error";
}

DecodeResult decode_skeleton(std::span<const std::uint8_t> bytes)
{
    DecodeResult result;
    if (bytes.size() < skeleton_record_size) {
        result.error = DecodeError::too_short;
        return result;
    }
    // The size check above guarantees at least four bytes to compare.
    if (!std::equal(std::begin(magic), std::end(magic), bytes.begin())) {
        result.error = DecodeError::bad_magic;
        return result;
    }
    // The key must come from the stored seeds before any other field can be read, since every
    // field is XORed with it.
    const std::uint32_t key = file_key(get32(bytes, seeds_at), get32(bytes, seeds_at + 4));
    auto word = [&](std::size_t at) { return xorword(get16(bytes, at), key); };

    SkeletonDocument& doc = result.document;
    doc.client_width = word(6);
    doc.client_height = word(8);
    Settings& s = doc.settings;
    s.base_color = xorlong(get32(bytes, 24), key);
    s.base_width = word(10);
    const std::uint16_t flags = word(12);
    s.friction = wordflag(word(14));
    s.edge_bounce = wordflag(word(16));
    s.speed = word(18);
    // Bit 3 of the flags word is resistance and bits 0..2 are gravity; the encoder writes gravity
    // + 8 when resistance is on, so gravity 3 with resistance stores 11.
    s.resistance = (flags & 8u) != 0;
    s.damping = s.resistance ? 0.999f : 1.0f;
    s.gravity = flags & 7u;
    doc.bone_count = word(20);
    doc.torque_count = word(22);
    // Only what no editor writes is refused. A speed outside 1..5 is kept as
    // it is: it matches no menu item and is saved back unchanged.
    if (doc.bone_count > max_bones || doc.torque_count > torque_slots - 1 || s.gravity > 5) {
        result.error = DecodeError::damaged;
        return result;
    }

    // Slot 0 stays unused; stored entry n-1 goes to slot n, so bone 1 is read from offset 28 and
    // bone 2 from 48.
    for (int n = 1; n <= doc.bone_count; ++n) {
        const std::size_t at = bones_at + static_cast<std::size_t>(n - 1) * bone_entry;
        TBone& b = doc.bones[static_cast<std::size_t>(n)];
        // Coordinates are signed 16-bit: 0xFFFF reads as -1.
        b.x[1] = static_cast<float>(wordtoint(word(at)));
        b.y[1] = static_cast<float>(wordtoint(word(at + 2)));
        b.x[2] = static_cast<float>(wordtoint(word(at + 4)));
        b.y[2] = static_cast<float>(wordtoint(word(at + 6)));
        b.width = word(at + 8);
        b.fixed[1] = wordflag(word(at + 10));
        b.fixed[2] = wordflag(word(at + 12));
        b.contact = wordflag(word(at + 14));
        b.color = xorlong(get32(bytes, at + 16), key);
    }
    for (int n = 1; n <= doc.torque_count; ++n) {
        const std::size_t at = torques_at + static_cast<std::size_t>(n - 1) * torque_entry;
        TTorque& t = doc.torques[static_cast<std::size_t>(n)];
        t.bone1 = word(at);
        t.end1 = word(at + 2);
        t.bone2 = word(at + 4);
        t.end2 = word(at + 6);
        t.level = wordtoint(word(at + 8));
        // A torque may name only bones this record holds, and only ends 1 or 2; one bad entry
        // refuses the whole file, so the model never gets a reference to an absent bone.
        auto bone_ok = [&](int bone) { return bone >= 1 && bone <= doc.bone_count; };
        auto end_ok = [](int end) { return end == 1 || end == 2; };
        if (!bone_ok(t.bone1) || !bone_ok(t.bone2) || !end_ok(t.end1) || !end_ok(t.end2)) {
            result.error = DecodeError::damaged;
            return result;
        }
    }
    // Everything past the record is kept unparsed as the background bytes.
    doc.background.assign(bytes.begin() + static_cast<std::ptrdiff_t>(skeleton_record_size), bytes.end());
    return result;
}

void apply_document(const SkeletonDocument& doc, Model& model)
{
    model.settings = doc.settings;
    model.bone_count = doc.bone_count;
    // Only the stored fields are copied; every other field of a model bone in 1..bone_count keeps
    // its present value.
    for (int n = 1; n <= doc.bone_count; ++n) {
        TBone& to = model.bones[static_cast<std::size_t>(n)];
        const TBone& from = doc.bones[static_cast<std::size_t>(n)];
        for (int e = 1; e <= 2; ++e) {
            to.x[e] = from.x[e];
            to.y[e] = from.y[e];
            to.fixed[e] = from.fixed[e];
        }
        to.width = from.width;
        to.contact = from.contact;
        to.color = from.color;
    }
    // Slots above the count are reset so nothing of an earlier model survives; all torque slots
    // are overwritten, either from the document or with an empty TTorque.
    for (std::size_t n = static_cast<std::size_t>(doc.bone_count) + 1; n <= bone_slots; ++n)
        model.bones[n] = TBone{};
    model.torque_count = doc.torque_count;
    for (std::size_t n = 1; n <= torque_slots; ++n)
        model.torques[n] = n <= static_cast<std::size_t>(doc.torque_count) ? doc.torques[n] : TTorque{};
}

std::vector<std::uint8_t> encode_skeleton(const Model& model, int client_width, int client_height,
                                          std::span<const std::uint8_t> background, const RandomWords& random)
{
    // The whole output is sized up front so the put helpers write in place.
    std::vector<std::uint8_t> out(skeleton_record_size + background.size());
    std::copy(std::begin(magic), std::end(magic), out.begin());
    put16(out, 4, skeleton_format_version);
    // Fresh seeds on every call: saving the same model twice gives different bytes that decode to
    // the same document.
    const std::uint32_t seed1 = random();
    const std::uint32_t seed2 = random();
    put32(out, seeds_at, seed1);
    put32(out, seeds_at + 4, seed2);
    const std::uint32_t key = file_key(seed1, seed2);
    auto word = [&](std::size_t at, std::uint32_t v) { put16(out, at, xorword(static_cast<std::uint16_t>(v), key)); };
    auto flag = [&](std::size_t at, bool b) { put16(out, at, xorword(flagword(b, random), key)); };

    const Settings& s = model.settings;
    // Counts are clamped so the loops below never index past the slot arrays.
    const int bone_count = std::clamp(model.bone_count, 0, bone_slots);
    const int torque_count = std::clamp(model.torque_count, 0, torque_slots);
    word(6, static_cast<std::uint32_t>(client_width));
    word(8, static_cast<std::uint32_t>(client_height));
    word(10, static_cast<std::uint32_t>(s.base_width));
    word(12, static_cast<std::uint32_t>(s.gravity + (s.resistance ? 8 : 0)));
    flag(14, s.friction);
    flag(16, s.edge_bounce);
    word(18, static_cast<std::uint32_t>(s.speed));
    word(20, static_cast<std::uint32_t>(bone_count));
    word(22, static_cast<std::uint32_t>(torque_count));
    put32(out, 24, xorlong(s.base_color, key));

    // Every slot is written, used or not, so the record always has its full size and unused slots
    // hold random filler instead of zeros.
    for (int n = 1; n <= bone_slots; ++n) {
        const std::size_t at = bones_at + static_cast<std::size_t>(n - 1) * bone_entry;
        if (n > bone_count) {
            for (std::size_t w = 0; w < 16; w += 2)
                put16(out, at + w, filler_word(random));
            put32(out, at + 16, random());
            continue;
        }
        const TBone& b = model.bones[static_cast<std::size_t>(n)];
        word(at, coordinate_word(b.x[1]));
        word(at + 2, coordinate_word(b.y[1]));
        word(at + 4, coordinate_word(b.x[2]));
        word(at + 6, coordinate_word(b.y[2]));
        word(at + 8, static_cast<std::uint32_t>(b.width));
        flag(at + 10, b.fixed[1]);
        flag(at + 12, b.fixed[2]);
        flag(at + 14, b.contact);
        put32(out, at + 16, xorlong(b.color, key));
    }
    for (int n = 1; n <= torque_slots; ++n) {
        const std::size_t at = torques_at + static_cast<std::size_t>(n - 1) * torque_entry;
        if (n > torque_count) {
            for (std::size_t w = 0; w < 10; w += 2)
                put16(out, at + w, filler_word(random));
            continue;
        }
        const TTorque& t = model.torques[static_cast<std::size_t>(n)];
        word(at, static_cast<std::uint32_t>(t.bone1));
        word(at + 2, static_cast<std::uint32_t>(t.end1));
        word(at + 4, static_cast<std::uint32_t>(t.bone2));
        word(at + 6, static_cast<std::uint32_t>(t.end2));
        word(at + 8, static_cast<std::uint32_t>(t.level));
    }
    // The background follows the record unchanged, and decode_skeleton hands it back byte for
    // byte.
    std::copy(background.begin(), background.end(), out.begin() + static_cast<std::ptrdiff_t>(skeleton_record_size));
    return out;
}

}  // namespace zolt

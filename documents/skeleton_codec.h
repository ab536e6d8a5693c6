#pragma once
// The skeleton data file ("*.qdf"): a fixed 12536-byte record with lightly
// scrambled fields, optionally followed by the background's JPEG bytes.
// Pure functions: bytes in, plain data out, and back. No Qt, no files.

#include "sim/model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace zolt {

constexpr std::size_t skeleton_record_size = 12536;
constexpr std::uint16_t skeleton_format_version = 320;

// Random 32-bit words for the seeds, the flag noise and the filler.
using RandomWords = std::function<std::uint32_t()>;

// A generator seeded from the system's entropy source.
RandomWords system_random();

// The scrambling primitives; `key` is the file key of the record.
std::uint32_t file_key(std::uint32_t seed1, std::uint32_t seed2);
inline std::uint16_t xorword(std::uint16_t w, std::uint32_t key)
{
    return static_cast<std::uint16_t>(w ^ (key & 0xFFFFu));
}
inline std::uint32_t xorlong(std::uint32_t v, std::uint32_t key) { return v ^ key; }
inline bool wordflag(std::uint16_t w) { return w >= 0x8000u; }
inline std::int32_t wordtoint(std::uint16_t w) { return w >= 0x8000u ? std::int32_t{w} - 0x10000 : std::int32_t{w}; }
std::uint16_t flagword(bool b, const RandomWords& random);

// A coordinate as stored: nearest integer (ties to even), truncated to 16 bits.
// NaN stores 0 and values beyond the 64-bit range saturate first.
std::uint16_t coordinate_word(float v);

// What a record holds besides the model.
struct SkeletonDocument {
    int client_width = 0;   // stored window client size, unsigned 16-bit
    int client_height = 0;
    Settings settings;
    int bone_count = 0;
    int torque_count = 0;
    std::array<TBone, bone_slots + 1> bones{};        // only the stored fields are set
    std::array<TTorque, torque_slots + 1> torques{};
    std::vector<std::uint8_t> background;             // bytes after the record, as they are
};

enum class DecodeError {
    none,
    too_short,   // fewer than 12536 bytes
    bad_magic,   // not a skeleton data file
    damaged,     // counts, gravity or torque references out of range
};

struct DecodeResult {
    DecodeError error = DecodeError::none;
    SkeletonDocument document;  // meaningful only without an error

    bool ok() const { return error == DecodeError::none; }
};

// Reads a record. Every failure is one of the DecodeError values; all of them
// are shown to the user as the same "cannot open" message.
DecodeResult decode_skeleton(std::span<const std::uint8_t> bytes);

// The message the window shows for every DecodeError.
inline constexpr const char* open_failed_text = "ファイルを開けませんでした。";

// Short English reason, for the command line.
const char* describe(DecodeError error);

// Puts a decoded document into the model as Open does: settings (damping
// follows resistance), the stored bone and torque fields, and zeroed slots
// above both counts. len, len0 and joint numbers of the bones are kept.
void apply_document(const SkeletonDocument& document, Model& model);

// Writes the record for the model (bones as edited) and the client size,
// followed by `background` unchanged. Fresh seeds every call.
std::vector<std::uint8_t> encode_skeleton(const Model& model, int client_width, int client_height,
                                          std::span<const std::uint8_t> background,
                                          const RandomWords& random);

}  // namespace zolt

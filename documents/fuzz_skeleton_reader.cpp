// Fuzz harness of the skeleton file reader: any bytes decode or are refused,
// and what decodes stays inside the tables and survives being written again.
#include <cstdlib>

#include "documents/skeleton_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const zolt::DecodeResult r = zolt::decode_skeleton(std::span(data, size));
    if (!r.ok())
        return 0;
    const zolt::SkeletonDocument& doc = r.document;
    if (doc.bone_count < 0 || doc.bone_count > zolt::max_bones || doc.torque_count < 0 ||
        doc.torque_count >= zolt::torque_slots || doc.background.size() + zolt::skeleton_record_size != size)
        std::abort();
    zolt::Model model;
    zolt::apply_document(doc, model);
    std::uint32_t n = 1;
    const auto again = zolt::decode_skeleton(zolt::encode_skeleton(
        model, doc.client_width, doc.client_height, doc.background, [&n] { return n *= 2654435761u; }));
    if (!again.ok() || again.document.bone_count != doc.bone_count || again.document.settings.speed != doc.settings.speed)
        std::abort();
    return 0;
}

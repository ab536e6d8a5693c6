// Fuzz harness of the model JSON reader: any text is read into a model that
// fits the tables, or refused with a message.
#include <cstdlib>

#include "cli.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zolt::Model model;
    zolt::cli::PackedModel packed;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!zolt::cli::model_from_json(text, model, packed, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (model.bone_count < 0 || model.bone_count > zolt::max_bones || model.torque_count < 0 ||
        model.torque_count >= zolt::torque_slots || packed.client_width < 1 || packed.client_height < 1)
        std::abort();
    for (int n = 1; n <= model.torque_count; ++n) {
        const zolt::TTorque& t = model.torques[std::size_t(n)];
        if (t.bone1 < 1 || t.bone1 > model.bone_count || t.bone2 < 1 || t.bone2 > model.bone_count)
            std::abort();
    }
    return 0;
}

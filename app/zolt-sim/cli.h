#pragma once
// zolt-sim: the command-line companion. `run_cli` is the whole program
// minus main(), so tests can call it in-process.

#include "documents/skeleton_codec.h"
#include "sim/model.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace zolt::cli {

constexpr int exit_ok = 0;
constexpr int exit_usage = 2;  // bad arguments, unreadable or bad files

// args: the arguments after the program name.
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The `info` object of a decoded record, one line without the newline.
std::string document_json(const SkeletonDocument& document);

// The reverse of document_json: fills `model` (bones, torques, settings)
// and the client size. False with a message for a bad model.
struct PackedModel {
    int client_width = 960;
    int client_height = 690;
};
bool model_from_json(std::string_view text, Model& model, PackedModel& packed, std::string& error);

// %.9g, or null for a value JSON cannot hold.
std::string json_float(double v);

}  // namespace zolt::cli

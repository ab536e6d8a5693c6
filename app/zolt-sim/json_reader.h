#pragma once
// A small JSON reader for model files. Input is untrusted: bounded nesting,
// every error reported with its byte offset, no exceptions escape.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zolt::cli {

struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> items;                             // array
    std::vector<std::pair<std::string, JsonValue>> members;  // object, in file order

    const JsonValue* find(std::string_view key) const;
};

struct JsonParse {
    bool ok = false;
    JsonValue value;
    std::string error;  // "offset N: what"
};

constexpr int json_max_depth = 64;

JsonParse parse_json(std::string_view text);

}  // namespace zolt::cli

// The model JSON that `pack` reads: exactly what `info` prints.
//
// nlohmann's SAX interface drives a small state machine that fills the model
// as the events arrive, so no document tree is built: time is linear in the
// input and memory is the model plus the parser's own few bytes. The model
// has a fixed shape (an object of scalars, one pair, two arrays of flat
// objects), so the machine refuses any other nesting at its first event.
#include "cli.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zolt::cli {

namespace {

// The keys of each object, in the order `info` prints them.
constexpr std::string_view root_keys[] = {"client", "base_width", "gravity", "resistance",
                                          "friction", "edge_bounce", "speed", "base_color",
                                          "bones", "torques", "background_bytes"};
// The enumerators are indices into root_keys, so take_key's index compares directly with field_;
// the two lists must stay in the same order.
enum RootKey { client, base_width, gravity, resistance, friction, edge_bounce, speed, base_color, bones, torques,
               background_bytes };

constexpr std::string_view bone_keys[] = {"x1", "y1", "x2", "y2", "width", "color", "fixed1", "fixed2", "contact"};
enum BoneKey { x1, y1, x2, y2, width, color, fixed1, fixed2, contact };
// Only the four coordinates are required; a missing width or colour takes the base value in
// finish, and missing flags keep their reset values.
constexpr unsigned bone_required = 1u << x1 | 1u << y1 | 1u << x2 | 1u << y2;

constexpr std::string_view torque_keys[] = {"bone1", "end1", "bone2", "end2", "level"};
enum TorqueKey { bone1, end1, bone2, end2, level };
// Bits 0 to 4 are set, so all five torque keys are required.
constexpr unsigned torque_required = 0x1Fu;

// One value as the machine sees it; objects and arrays where a scalar belongs
// arrive as `compound` and fail the type check of their field.
struct Value {
    // Strings and binary values both arrive as `string`, and no field accepts that kind, so they
    // always fail the type check.
    enum class Kind { null, boolean, number, string, compound } kind = Kind::null;
    bool boolean = false;
    double number = 0;
};

template <std::size_t N>
int key_index(const std::string_view (&keys)[N], std::string_view key)
{
    for (std::size_t i = 0; i < N; ++i)
        if (keys[i] == key)
            return static_cast<int>(i);
    return -1;
}

class ModelSax {
public:
    using number_integer_t = std::int64_t;
    using number_unsigned_t = std::uint64_t;
    using number_float_t = double;
    using string_t = std::string;
    using binary_t = std::vector<std::uint8_t>;

    ModelSax(Model& model, PackedModel& packed, std::string& error) : model_(model), packed_(packed), error_(error)
    {
        // Runs before any event, so every key the JSON omits keeps the value reset_model leaves; a
        // failed parse leaves the model partly filled.
        reset_model(model_);
    }

    bool failed() const { return failed_; }
    bool finished() const { return where_ == Where::done; }

    bool null() { return scalar({}); }
    bool boolean(bool b) { return scalar({Value::Kind::boolean, b, 0}); }
    // Integers become doubles; every range checked here ends at or below 2^32, so whole numbers
    // within it are held exactly.
    bool number_integer(std::int64_t v) { return scalar({Value::Kind::number, false, static_cast<double>(v)}); }
    bool number_unsigned(std::uint64_t v) { return scalar({Value::Kind::number, false, static_cast<double>(v)}); }
    bool number_float(double v, const std::string&) { return scalar({Value::Kind::number, false, v}); }
    bool string(std::string&) { return scalar({Value::Kind::string, false, 0}); }
    bool binary(binary_t&) { return scalar({Value::Kind::string, false, 0}); }

    bool start_object(std::size_t)
    {
        switch (where_) {
        case Where::top:
            where_ = Where::root;
            return true;
        case Where::bones:
            // The count is raised when the object opens, so the bone being read is always
            // model_.bone_count, with its 1-based index.
            if (model_.bone_count == max_bones)
                return bad("bones: at most 499");
            ++model_.bone_count;
            seen_ = 0;
            where_ = Where::bone;
            return true;
        case Where::torques:
            if (model_.torque_count == torque_slots - 1)
                return bad("torques: at most 249");
            ++model_.torque_count;
            seen_ = 0;
            where_ = Where::torque;
            return true;
        default:
            // An object anywhere else goes through scalar as `compound`, so it fails its field's
            // type check, or becomes a trailing value after the root has closed.
            return scalar({Value::Kind::compound, false, 0});
        }
    }

    bool start_array(std::size_t)
    {
        // Arrays are accepted only as the values of client, bones and torques at the root.
        if (where_ == Where::root && field_ == client) {
            where_ = Where::client;
            client_items_ = 0;
            return true;
        }
        if (where_ == Where::root && field_ == bones) {
            where_ = Where::bones;
            return true;
        }
        if (where_ == Where::root && field_ == torques) {
            where_ = Where::torques;
            return true;
        }
        return scalar({Value::Kind::compound, false, 0});
    }

    bool key(std::string& k)
    {
        switch (where_) {
        case Where::root:
            return take_key(root_keys, k, root_seen_, "");
        case Where::bone:
            return take_key(bone_keys, k, seen_, bone_where());
        case Where::torque:
            return take_key(torque_keys, k, seen_, torque_where());
        default:
            return bad("unexpected key");
        }
    }

    bool end_object()
    {
        switch (where_) {
        case Where::bone:
            if (!require(bone_keys, bone_required, bone_where()))
                return false;
            // Bit 0 records whether width was given and bit 1 whether color was. For example, a
            // bone with "width" but no "color" stores 1, and finish then gives it base_color.
            bone_defaults_[model_.bone_count] = static_cast<std::uint8_t>((seen_ >> width & 1) | (seen_ >> color & 1) << 1);
            where_ = Where::bones;
            return true;
        case Where::torque:
            if (!require(torque_keys, torque_required, torque_where()))
                return false;
            where_ = Where::torques;
            return true;
        case Where::root:
            // Set before finish, so any later value event reports "trailing value".
            where_ = Where::done;
            return finish();
        default:
            return bad("unexpected end of object");
        }
    }

    bool end_array()
    {
        switch (where_) {
        case Where::client:
            // Too few items are caught here; a third item is caught in scalar as soon as it
            // arrives.
            if (client_items_ != 2)
                return bad("client: expected [width, height]");
            where_ = Where::root;
            return true;
        case Where::bones:
        case Where::torques:
            where_ = Where::root;
            return true;
        default:
            return bad("unexpected end of array");
        }
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e)
    {
        // If a handler has already set a message, that message is kept.
        if (!failed_)
            bad(std::string("not valid JSON (") + e.what() + ")");
        return false;
    }

private:
    enum class Where { top, root, client, bones, bone, torques, torque, done };

    bool bad(const std::string& message)
    {
        failed_ = true;
        error_ = message;
        return false;
    }

    // The count already includes the object being read, so subtracting 1 gives the 0-based index
    // the user sees in the array.
    std::string bone_where() const { return "bones[" + std::to_string(model_.bone_count - 1) + "]."; }
    std::string torque_where() const { return "torques[" + std::to_string(model_.torque_count - 1) + "]."; }

    // Unknown and repeated keys are refused; `seen` holds one bit per key.
    template <std::size_t N>
    bool take_key(const std::string_view (&keys)[N], const std::string& k, unsigned& seen, const std::string& where)
    {
        const int i = key_index(keys, k);
        if (i < 0)
            return bad(where + "unknown key \"" + k + "\"");
        // A repeated key finds its bit already set; for example, "x1" given twice in one bone is
        // refused the second time.
        if (seen & 1u << i)
            return bad(where + "duplicate key \"" + k + "\"");
        seen |= 1u << i;
        field_ = i;
        return true;
    }

    template <std::size_t N>
    bool require(const std::string_view (&keys)[N], unsigned required, const std::string& where)
    {
        for (std::size_t i = 0; i < N; ++i)
            if ((required >> i & 1) && !(seen_ >> i & 1))
                return bad(where + std::string(keys[i]) + ": missing");
        return true;
    }

    template <typename Int>
    bool integer(const Value& v, const std::string& name, double low, double high, Int& out)
    {
        // A fraction fails the floor comparison. For example, a gravity of 2.5 or 6 reports
        // "gravity: expected a whole number 0..5".
        if (v.kind != Value::Kind::number || v.number != std::floor(v.number) || v.number < low || v.number > high) {
            char range[80];
            std::snprintf(range, sizeof range, "%.0f..%.0f", low, high);
            return bad(name + ": expected a whole number " + range);
        }
        out = static_cast<Int>(v.number);
        return true;
    }

    bool flag(const Value& v, const std::string& name, bool& out)
    {
        if (v.kind != Value::Kind::boolean)
            return bad(name + ": expected true or false");
        out = v.boolean;
        return true;
    }

    bool coordinate(const Value& v, const std::string& name, float& out)
    {
        // The negated form also refuses a NaN.
        if (v.kind != Value::Kind::number || !(v.number >= -32768.0 && v.number <= 32767.0))
            return bad(name + ": expected a number -32768..32767");
        out = static_cast<float>(v.number);
        return true;
    }

    bool scalar(const Value& v)
    {
        Settings& s = model_.settings;
        switch (where_) {
        case Where::top:
            return bad("the model must be a JSON object");
        case Where::root:
            switch (field_) {
            case client:
                return bad("client: expected [width, height]");
            case base_width:
                return integer(v, "base_width", 0, 65535, s.base_width);
            case gravity:
                return integer(v, "gravity", 0, 5, s.gravity);
            case resistance:
                return flag(v, "resistance", s.resistance);
            case friction:
                return flag(v, "friction", s.friction);
            case edge_bounce:
                return flag(v, "edge_bounce", s.edge_bounce);
            case speed:
                return integer(v, "speed", 0, 65535, s.speed);
            case base_color:
                return integer(v, "base_color", 0, 4294967295.0, s.base_color);
            case bones:
            case torques:
                return bad(std::string(root_keys[field_]) + ": expected an array");
            case background_bytes:
                // Any number is accepted and then discarded, since the background itself is not
                // carried in the JSON.
                return v.kind == Value::Kind::number || bad("background_bytes: expected a number");
            }
            return bad("unexpected value");
        case Where::client:
            // The first item is the width and the second the height.
            ++client_items_;
            if (client_items_ > 2)
                return bad("client: expected [width, height]");
            return client_items_ == 1 ? integer(v, "client width", 1, 65535, packed_.client_width)
                                      : integer(v, "client height", 1, 65535, packed_.client_height);
        case Where::bones:
            // Reports the 0-based index the element would have, since the count does not include
            // it yet.
            return bad("bones[" + std::to_string(model_.bone_count) + "]: expected an object");
        case Where::torques:
            return bad("torques[" + std::to_string(model_.torque_count) + "]: expected an object");
        case Where::bone: {
            TBone& b = model_.bones[static_cast<std::size_t>(model_.bone_count)];
            const std::string name = bone_where() + std::string(bone_keys[field_]);
            switch (field_) {
            case x1: return coordinate(v, name, b.x[1]);
            case y1: return coordinate(v, name, b.y[1]);
            case x2: return coordinate(v, name, b.x[2]);
            case y2: return coordinate(v, name, b.y[2]);
            case width: return integer(v, name, 0, 65535, b.width);
            case color: return integer(v, name, 0, 4294967295.0, b.color);
            case fixed1: return flag(v, name, b.fixed[1]);
            case fixed2: return flag(v, name, b.fixed[2]);
            case contact: return flag(v, name, b.contact);
            }
            return bad("unexpected value");
        }
        case Where::torque: {
            TTorque& t = model_.torques[static_cast<std::size_t>(model_.torque_count)];
            const std::string name = torque_where() + std::string(torque_keys[field_]);
            switch (field_) {
            // Bone numbers are checked against the bone count once the whole
            // object is read: "torques" may come before "bones".
            case bone1: return integer(v, name, 1, max_bones, t.bone1);
            case end1: return integer(v, name, 1, 2, t.end1);
            case bone2: return integer(v, name, 1, max_bones, t.bone2);
            case end2: return integer(v, name, 1, 2, t.end2);
            case level: return integer(v, name, -5, 5, t.level);
            }
            return bad("unexpected value");
        }
        case Where::done:
            return bad("trailing value");
        }
        return bad("unexpected value");
    }

    // What depends on keys that may come later: bones without their own width
    // or colour take the base ones, and torques must name existing bones.
    bool finish()
    {
        Settings& s = model_.settings;
        // Damping is not a key: it follows from resistance, 0.999 when resistance is on and 1.0
        // when it is off.
        s.damping = s.resistance ? 0.999f : 1.0f;
        for (int n = 1; n <= model_.bone_count; ++n) {
            TBone& b = model_.bones[static_cast<std::size_t>(n)];
            if (!(bone_defaults_[n] & 1))
                b.width = s.base_width;
            if (!(bone_defaults_[n] & 2))
                b.color = s.base_color;
        }
        // The bone count is final only now. The integer check is reused for its message: with 2
        // bones, a bone1 of 3 reports "torques[0].bone1: expected a whole number 1..2".
        const double count = model_.bone_count;
        for (int n = 1; n <= model_.torque_count; ++n) {
            const TTorque& t = model_.torques[static_cast<std::size_t>(n)];
            const std::string where = "torques[" + std::to_string(n - 1) + "].";
            int ignored = 0;
            if (!integer(Value{Value::Kind::number, false, double(t.bone1)}, where + "bone1", 1, count, ignored) ||
                !integer(Value{Value::Kind::number, false, double(t.bone2)}, where + "bone2", 1, count, ignored))
                return false;
        }
        return true;
    }

    Model& model_;
    PackedModel& packed_;
    std::string& error_;
    bool failed_ = false;
    Where where_ = Where::top;
    int field_ = -1;
    unsigned root_seen_ = 0;
    unsigned seen_ = 0;  // keys of the current bone or torque
    int client_items_ = 0;
    // Per bone: bit 0 its own width given, bit 1 its own colour given.
    std::array<std::uint8_t, bone_slots + 1> bone_defaults_{};
};

}  // namespace

bool model_from_json(std::string_view text, Model& model, PackedModel& packed, std::string& error)
{
    ModelSax sax(model, packed, error);
    bool ok = false;
    try {
        // The last argument asks for strict parsing, so text after the single JSON value is a
        // parse error.
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json, true);
    } catch (const std::exception& e) {
        // The library reports through parse_error; this only guards its other paths.
        error = std::string("not valid JSON (") + e.what() + ")";
        return false;
    }
    // A false result that leaves no message from the machine gets the generic one, so every
    // failure returns with `error` set.
    if (!ok || sax.failed() || !sax.finished()) {
        if (!sax.failed())
            error = "not valid JSON";
        return false;
    }
    return true;
}

}  // namespace zolt::cli

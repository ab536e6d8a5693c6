#include "json_reader.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace zolt::cli {

const JsonValue* JsonValue::find(std::string_view key) const
{
    for (const auto& [k, v] : members) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    JsonParse run()
    {
        JsonParse result;
        skip_space();
        if (!value(result.value, 0))
            return fail();
        skip_space();
        if (pos_ != text_.size()) {
            error_ = "trailing characters";
            return fail();
        }
        result.ok = true;
        return result;
    }

private:
    JsonParse fail() const
    {
        JsonParse result;
        result.error = "offset " + std::to_string(pos_) + ": " + error_;
        return result;
    }

    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return at_end() ? '\0' : text_[pos_]; }

    void skip_space()
    {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++pos_;
    }

    bool expect(char c)
    {
        if (peek() != c) {
            error_ = std::string("expected '") + c + "'";
            return false;
        }
        ++pos_;
        return true;
    }

    bool literal(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word) {
            error_ = "unexpected character";
            return false;
        }
        pos_ += word.size();
        return true;
    }

    bool value(JsonValue& out, int depth)
    {
        if (depth > json_max_depth) {
            error_ = "nested too deeply";
            return false;
        }
        switch (peek()) {
        case '{':
            return object(out, depth);
        case '[':
            return array(out, depth);
        case '"':
            out.kind = JsonValue::Kind::string;
            return string(out.string);
        case 't':
            out.kind = JsonValue::Kind::boolean;
            out.boolean = true;
            return literal("true");
        case 'f':
            out.kind = JsonValue::Kind::boolean;
            out.boolean = false;
            return literal("false");
        case 'n':
            out.kind = JsonValue::Kind::null;
            return literal("null");
        default:
            return number(out);
        }
    }

    bool object(JsonValue& out, int depth)
    {
        out.kind = JsonValue::Kind::object;
        ++pos_;
        skip_space();
        if (peek() == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skip_space();
            std::string key;
            if (peek() != '"') {
                error_ = "expected a key";
                return false;
            }
            if (!string(key))
                return false;
            if (out.find(key) != nullptr) {
                error_ = "duplicate key \"" + key + "\"";
                return false;
            }
            skip_space();
            if (!expect(':'))
                return false;
            skip_space();
            JsonValue v;
            if (!value(v, depth + 1))
                return false;
            out.members.emplace_back(std::move(key), std::move(v));
            skip_space();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            return expect('}');
        }
    }

    bool array(JsonValue& out, int depth)
    {
        out.kind = JsonValue::Kind::array;
        ++pos_;
        skip_space();
        if (peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            skip_space();
            JsonValue v;
            if (!value(v, depth + 1))
                return false;
            out.items.push_back(std::move(v));
            skip_space();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            return expect(']');
        }
    }

    static void append_utf8(std::string& s, unsigned cp)
    {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool hex4(unsigned& out)
    {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = peek();
            unsigned d = 0;
            if (c >= '0' && c <= '9')
                d = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<unsigned>(c - 'A' + 10);
            else {
                error_ = "bad \\u escape";
                return false;
            }
            out = out * 16 + d;
            ++pos_;
        }
        return true;
    }

    bool string(std::string& out)
    {
        ++pos_;  // opening quote
        for (;;) {
            if (at_end()) {
                error_ = "unterminated string";
                return false;
            }
            const char c = text_[pos_++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20) {
                error_ = "control character in string";
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = peek();
            ++pos_;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
                    pos_ += 2;
                    unsigned low = 0;
                    if (!hex4(low))
                        return false;
                    if (low < 0xDC00 || low >= 0xE000) {
                        error_ = "bad surrogate pair";
                        return false;
                    }
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, cp);
                break;
            }
            default:
                --pos_;
                error_ = "bad escape";
                return false;
            }
        }
    }

    bool number(JsonValue& out)
    {
        const std::size_t start = pos_;
        auto digits = [&] {
            const std::size_t from = pos_;
            while (peek() >= '0' && peek() <= '9')
                ++pos_;
            return pos_ > from;
        };
        if (peek() == '-')
            ++pos_;
        if (!digits()) {
            error_ = "unexpected character";
            return false;
        }
        if (peek() == '.') {
            ++pos_;
            if (!digits()) {
                error_ = "bad number";
                return false;
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            if (peek() == '+' || peek() == '-')
                ++pos_;
            if (!digits()) {
                error_ = "bad number";
                return false;
            }
        }
        const std::string token(text_.substr(start, pos_ - start));
        out.kind = JsonValue::Kind::number;
        out.number = std::strtod(token.c_str(), nullptr);
        if (!std::isfinite(out.number)) {
            error_ = "number out of range";
            return false;
        }
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

JsonParse parse_json(std::string_view text)
{
    return Parser(text).run();
}

}  // namespace zolt::cli

/*
 * Splits command-line text into words as a POSIX shell does without expansion, and escapes text
 * for desktop entries. SplitShellWords walks the text once and builds the current word byte by
 * byte: blanks end it, single quotes copy literally, and double quotes honour only a few backslash
 * escapes. The two Desktop functions are independent one-pass escapers that take one word or value
 * and return its escaped form.
 */
#include "platform/linux/shell_words.h"

namespace rigup {

std::vector<std::string> SplitShellWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    std::size_t i = 0;
    // Pushes only when in_word is set, so runs of blanks give no empty words while a quoted empty
    // string such as '' still gives one.
    auto end_word = [&] {
        if (in_word)
            words.push_back(word);
        word.clear();
        in_word = false;
    };
    while (i < text.size()) {
        const char c = text[i++];
        if (c == ' ' || c == '\t' || c == '\n') {
            end_word();
        } else if (c == '\'') {
            in_word = true;
            while (i < text.size() && text[i] != '\'')
                word.push_back(text[i++]);
            // Steps over the closing quote; with an unclosed quote, i passes the end and the word
            // keeps what was gathered.
            ++i;
        } else if (c == '"') {
            in_word = true;
            while (i < text.size() && text[i] != '"') {
                // Inside double quotes a backslash escapes only $, `, " and \, and a
                // backslash-newline is dropped whole; before any other byte the backslash stays,
                // so "a\b" gives a\b.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    const char next = text[i + 1];
                    if (next == '$' || next == '`' || next == '"' || next == '\\') {
                        word.push_back(next);
                        i += 2;
                        continue;
                    }
                    if (next == '\n') {
                        i += 2;
                        continue;
                    }
                }
                word.push_back(text[i++]);
            }
            ++i;
        } else if (c == '\\') {
            // Outside quotes a backslash keeps the next byte literally, but a backslash-newline
            // joins lines and adds nothing; a trailing lone backslash is dropped.
            if (i < text.size()) {
                if (text[i] != '\n') {
                    word.push_back(text[i]);
                    in_word = true;
                }
                ++i;
            }
        } else {
            word.push_back(c);
            in_word = true;
        }
    }
    end_word();
    return words;
}

std::string DesktopExecArgument(std::string_view word)
{
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out.push_back('\\');
        // A literal % is doubled so it is not read as a field code, e.g. 50% becomes "50%%".
        if (c == '%')
            out.push_back('%');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string DesktopEntryValue(std::string_view value)
{
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out.push_back(c);
        }
    }
    // Only the first byte is checked: a leading space becomes \s, and later spaces stay plain.
    if (!out.empty() && out.front() == ' ')
        out.replace(0, 1, "\\s");
    return out;
}

}  // namespace rigup

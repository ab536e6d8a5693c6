/*
 * Schedules a file replacement or deletion for the next restart. Engine::ScheduleAtRestart first
 * checks that anything carries such moves out, then tries the platform's delayed move, and only
 * when that refuses writes a line into WININIT.INI. AddRenameLine builds that file's new text: all
 * [Rename] sections are merged into one at the end, and the new line is added unless it is already
 * there.
 */
#include "restart.h"

#include "engine.h"
#include "paths.h"
#include "profile.h"

namespace rigup {
namespace {

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::string AddRenameLine(std::string_view ini_text, std::string_view line)
{
    std::string kept;
    std::string renames;
    bool in_rename = false;
    // Each raw line keeps its LF so kept text is copied byte for byte; lines of every [Rename]
    // section are collected without CR or blank lines, and their headers are dropped.
    while (!ini_text.empty()) {
        std::size_t lf = ini_text.find('\n');
        std::string_view raw = ini_text.substr(0, lf == std::string_view::npos ? ini_text.size() : lf + 1);
        ini_text.remove_prefix(raw.size());
        std::string_view content = raw;
        if (!content.empty() && content.back() == '\n')
            content.remove_suffix(1);
        std::string_view trimmed = TrimBlanks(content);
        if (!trimmed.empty() && trimmed.front() == '[') {
            // Without a ']', find gives npos and npos - 1 takes the rest of the line as the name.
            std::string_view name = trimmed.substr(1, trimmed.find(']') - 1);
            in_rename = EqualNoCase(TrimBlanks(name), "Rename");
            if (in_rename)
                continue;
        }
        if (!in_rename) {
            kept.append(raw);
        } else if (!trimmed.empty()) {
            if (!content.empty() && content.back() == '\r')
                content.remove_suffix(1);
            renames.append(content).push_back('\n');
        }
    }
    if (!kept.empty() && kept.back() != '\n')
        kept.push_back('\n');
    // The same request twice would be carried out twice.
    const std::string added = std::string(line) + "\n";
    // Whole lines are compared, at the start or after an LF, so NUL=/a is not taken as a copy of
    // NUL=/ab.
    const bool already = renames.compare(0, added.size(), added) == 0 ||
                         renames.find("\n" + added) != std::string::npos;
    std::string text = kept;
    text += "[Rename]\n";
    text += renames;
    if (!already)
        text += added;
    return text;
}

bool Engine::ScheduleAtRestart(const std::string& existing, const std::optional<std::string>& replaced)
{
    // Nothing is scheduled that nothing would carry out.
    if (!platform_.RestartReplacementAvailable())
        return false;
    if (platform_.MoveAtRestart(existing, replaced))
        return true;

    // No delayed moves: the line goes into WININIT.INI. The old text is
    // replaced only by a complete new one, so no pending line is lost.
    const std::string folder = WithSlash(platform_.WindowsFolder());
    const std::string ini = folder + "WININIT.INI";
    std::string text;
    FileError read = platform_.ReadFile(ini, text);
    // A missing file starts from empty text; any other read failure gives up rather than replacing
    // lines it could not read.
    if (read == FileError::NotFound || read == FileError::PathNotFound)
        text.clear();
    else if (read != FileError::None)
        return false;

    std::string target;
    if (replaced)
        target = *replaced;
    else
        target = platform_.IsFolder(existing) ? "DIRNUL" : "NUL";
    if (!platform_.MakePath(folder))
        return false;
    return platform_.ReplaceFile(ini, AddRenameLine(text, target + "=" + existing));
}

}  // namespace rigup

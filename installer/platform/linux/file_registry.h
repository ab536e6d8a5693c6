#pragma once
// The registry as a tree of folders: a key is a folder (names compared
// without case, '%' and '/' escaped in folder names), its values one file
// "%values" inside it, replaced atomically on every write.

#include "platform/platform.h"

#include <cstddef>
#include <string>

namespace rigup {

class FileRegistry {
public:
    explicit FileRegistry(std::string root_folder);

    int Open(RegRoot root, const std::string& key);
    bool Read(RegRoot root, const std::string& key, const std::string& name, std::string& value);
    int Write(RegRoot root, const std::string& key, const RegValues& values);
    bool Enum(RegRoot root, const std::string& key, std::size_t index, std::string& name);
    int Delete(RegRoot root, const std::string& key);
    // The key folders above a deleted key that hold nothing; the store's own
    // folder stays.
    void RemoveEmptyKeysAbove(RegRoot root, const std::string& key);

private:
    int Resolve(RegRoot root, const std::string& key, bool create, std::string& folder);

    std::string root_folder_;
};

// The text of a values file and back; names and values may hold any byte.
std::string FormatRegValues(const RegValues& values);
RegValues ParseRegValues(const std::string& text);

}  // namespace rigup

#pragma once
// A sectioned settings file: "[section]" headers and "key=value" lines. Values are kept as
// Variants: numbers, booleans and quoted strings read back typed; anything else is text.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/variant.hpp"

namespace velmora::engine {

class ConfigFile {
public:
    // False when the file is missing or unreadable; malformed lines are skipped.
    bool load(const std::filesystem::path& path);
    bool parse(std::string_view text);
    WriteResult save(const std::filesystem::path& path) const;
    std::string to_text() const;

    bool has_value(const std::string& section, const std::string& key) const;
    Variant get_value(const std::string& section, const std::string& key, const Variant& fallback = nullptr) const;
    void set_value(const std::string& section, const std::string& key, const Variant& value);
    void erase_section(const std::string& section);
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(const std::string& section) const;

private:
    Variant _data = Variant::object();  // section -> key -> value, in file order
};

}  // namespace velmora::engine

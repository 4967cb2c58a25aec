/*
 * Reads sectioned text into one nested Variant and writes it back as text. load reads the file and
 * hands it to parse, which rebuilds _data; the accessors work on that data in memory, and nothing
 * reaches the disk until save writes what to_text builds. Strings leave through dump_json in
 * quotes, and parse_value turns them back into the same strings.
 */
#include "engine/core/config_file.hpp"

#include <sstream>

namespace velmora::engine {

namespace {
std::string trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return std::string(s.substr(a, b - a + 1));
}

Variant parse_value(const std::string& raw) {
    // Only JSON scalars are typed: 12 becomes a number and null a null value, while hello fails to
    // parse and [1,2] is an array, so both stay as text.
    if (auto v = parse_json(raw); v && !v->is_object() && !v->is_array()) return *v;
    return raw;
}
}  // namespace

bool ConfigFile::load(const std::filesystem::path& path) {
    auto text = read_text(path);
    // A failed read returns before parse, so the settings already held survive.
    if (!text) return false;
    return parse(*text);
}

bool ConfigFile::parse(std::string_view text) {
    _data = Variant::object();
    // Keys met before any header go under the empty section name; a repeated header adds to the
    // section it names.
    std::string section;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[' && t.back() == ']') {
            section = trim(std::string_view(t).substr(1, t.size() - 2));
            if (!_data.contains(section)) _data[section] = Variant::object();
            continue;
        }
        // Split at the first '=' only: a=b=c gives key a and text b=c.
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trim(std::string_view(t).substr(0, eq));
        if (key.empty()) continue;
        _data[section][key] = parse_value(trim(std::string_view(t).substr(eq + 1)));
    }
    return true;
}

std::string ConfigFile::to_text() const {
    std::string out;
    for (auto& [section, values] : _data.items()) {
        if (!out.empty()) out += "\n";
        out += "[" + section + "]\n\n";
        for (auto& [key, value] : values.items()) out += key + "=" + dump_json(value) + "\n";
    }
    return out;
}

WriteResult ConfigFile::save(const std::filesystem::path& path) const { return write_text_atomic(path, to_text()); }

bool ConfigFile::has_value(const std::string& section, const std::string& key) const {
    auto it = _data.find(section);
    return it != _data.end() && it->contains(key);
}

Variant ConfigFile::get_value(const std::string& section, const std::string& key, const Variant& fallback) const {
    auto it = _data.find(section);
    if (it == _data.end()) return fallback;
    auto kv = it->find(key);
    // A key stored as null gives null, not the fallback.
    return kv == it->end() ? fallback : *kv;
}

void ConfigFile::set_value(const std::string& section, const std::string& key, const Variant& value) {
    _data[section][key] = value;
}

void ConfigFile::erase_section(const std::string& section) { _data.erase(section); }

std::vector<std::string> ConfigFile::sections() const {
    std::vector<std::string> out;
    for (auto& [k, v] : _data.items()) out.push_back(k);
    return out;
}

std::vector<std::string> ConfigFile::keys(const std::string& section) const {
    std::vector<std::string> out;
    auto it = _data.find(section);
    if (it != _data.end())
        for (auto& [k, v] : it->items()) out.push_back(k);
    return out;
}

}  // namespace velmora::engine

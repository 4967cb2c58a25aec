#pragma once
// One language's translations: source text (the text as the program writes it) to the
// translated text. Built once by whoever loads the language files, then shared read-only
// with the TranslationService. Entries keep the order in which they were first added, so
// anything derived from a table (pattern lists, reverse maps) comes out the same on every run.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::engine {

class TranslationTable {
public:
    struct Entry {
        std::string source;
        std::string translated;
    };

    explicit TranslationTable(std::string locale) : _locale(std::move(locale)) {}

    const std::string& locale() const { return _locale; }

    // Adds the pair, or replaces the translation of a source already present (its place in
    // the order stays where it was first added).
    void add(std::string source, std::string translated);

    // nullptr when the table has no entry for `source`.
    const std::string* find(std::string_view source) const;

    const std::vector<Entry>& entries() const { return _entries; }
    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    std::string _locale;
    std::vector<Entry> _entries;
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> _index;
};

}  // namespace velmora::engine

/*
 * Stores entries in a vector and indexes each source by its position, so replacing a translation
 * never disturbs the order.
 */
#include "engine/i18n/translation_table.hpp"

namespace velmora::engine {

void TranslationTable::add(std::string source, std::string translated) {
    if (auto it = _index.find(std::string_view(source)); it != _index.end()) {
        _entries[it->second].translated = std::move(translated);
        return;
    }
    // The index copies `source` before the next line moves it away; size() is the position the new
    // entry takes.
    _index.emplace(source, _entries.size());
    _entries.push_back({std::move(source), std::move(translated)});
}

const std::string* TranslationTable::find(std::string_view source) const {
    auto it = _index.find(source);
    return it == _index.end() ? nullptr : &_entries[it->second].translated;
}

}  // namespace velmora::engine

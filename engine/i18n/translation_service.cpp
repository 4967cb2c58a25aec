/*
 * Answers a text look-up by walking the registered tables from newest to oldest and passing over
 * those whose locale does not serve the current one. translate builds on find and copies the
 * result, while find returns a pointer into the table itself. Each setter that really changes
 * something ends in touch, which raises the revision before emitting, so a listener already reads
 * the new number; a call that changes nothing stays silent.
 */
#include "engine/i18n/translation_service.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace velmora::engine {

namespace {

// "fr_FR.UTF-8", "fr-FR", "FR" -> "fr"; "C" and "POSIX" say nothing.
std::string language_part(std::string_view code) {
    // Without a separator `end` is npos and substr keeps the whole code. "C.UTF-8" is cut to "C"
    // and then rejected like a plain "C".
    size_t end = code.find_first_of("_-.@");
    std::string_view lang = code.substr(0, end);
    if (lang.empty() || lang == "C" || lang == "POSIX") return {};
    std::string out;
    for (char c : lang) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

TranslationService& TranslationService::shared() {
    static TranslationService service;
    return service;
}

void TranslationService::add_table(std::shared_ptr<const TranslationTable> table) {
    if (!table) return;
    if (std::find(_tables.begin(), _tables.end(), table) != _tables.end()) return;
    _tables.push_back(std::move(table));
    touch();
}

bool TranslationService::remove_table(const TranslationTable* table) {
    // Matches by address, so an equal table held in another object is not removed.
    auto it = std::find_if(_tables.begin(), _tables.end(), [table](const auto& t) { return t.get() == table; });
    if (it == _tables.end()) return false;
    _tables.erase(it);
    touch();
    return true;
}

void TranslationService::remove_all_tables() {
    if (_tables.empty()) return;
    _tables.clear();
    touch();
}

void TranslationService::set_locale(std::string_view locale) {
    if (_locale == locale) return;
    _locale = std::string(locale);
    touch();
}

const std::string* TranslationService::find(std::string_view source) const {
    // Later registrations win, so search from the back.
    for (auto it = _tables.rbegin(); it != _tables.rend(); ++it) {
        if (!locale_serves((*it)->locale(), _locale)) continue;
        if (const std::string* found = (*it)->find(source)) return found;
    }
    return nullptr;
}

std::string TranslationService::translate(std::string_view source) const {
    const std::string* found = find(source);
    return found ? *found : std::string(source);
}

bool TranslationService::locale_serves(std::string_view table_locale, std::string_view locale) {
    if (table_locale.empty() || locale.empty()) return false;
    if (table_locale == locale) return true;
    // A table for "en" serves "en_GB", but a table for "en_GB" serves neither "en" nor "en_US".
    return language_part(table_locale) == language_part(locale) &&
           table_locale.find_first_of("_-") == std::string_view::npos;
}

std::string TranslationService::system_language() {
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // The language is copied into a string before the list that holds it is freed.
        std::string lang = locales[0].language ? language_part(locales[0].language) : std::string();
        SDL_free(locales);
        if (!lang.empty()) return lang;
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        // The first variable that is set decides, even if it names no language: LC_ALL=C gives
        // empty text whatever LANG says.
        if (value && *value) return language_part(value);
    }
    return {};
}

void TranslationService::touch() {
    ++_revision;
    changed.emit();
}

}  // namespace velmora::engine

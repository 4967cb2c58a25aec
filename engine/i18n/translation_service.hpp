#pragma once
// The engine's text translation: it holds the registered tables (one or more per locale),
// the current locale, and answers the look-up of one text, which falls back to the text
// itself. It knows nothing of where tables come from; the game's translation singleton
// builds them and registers the one of the chosen language. Interface controls that show
// translated texts read `revision` (or listen to `changed`) to know when to redraw.
// Main thread only, on every peer.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/i18n/translation_table.hpp"

namespace velmora::engine {

class TranslationService {
public:
    TranslationService() = default;
    TranslationService(const TranslationService&) = delete;
    TranslationService& operator=(const TranslationService&) = delete;

    // The process-wide service that the game and the interface controls use; tests may
    // build their own.
    static TranslationService& shared();

    // Registering the same table twice keeps one registration. A later table of the same
    // locale wins over an earlier one for a source both hold.
    void add_table(std::shared_ptr<const TranslationTable> table);
    // False when the table was not registered.
    bool remove_table(const TranslationTable* table);
    void remove_all_tables();
    const std::vector<std::shared_ptr<const TranslationTable>>& tables() const { return _tables; }

    // "en", "fr", or a regional form such as "en_GB", which also uses the tables of "en".
    void set_locale(std::string_view locale);
    const std::string& locale() const { return _locale; }

    // The translation for the current locale, or nullptr when no table of it has the text.
    const std::string* find(std::string_view source) const;
    // The translation for the current locale, or the source itself.
    std::string translate(std::string_view source) const;

    // Grows by one on every change of tables or locale.
    uint64_t revision() const { return _revision; }
    Signal<> changed;

    // The language the operating system asks for, as a lower-case code ("fr", "en"), or
    // empty text when it tells none.
    static std::string system_language();

    // True when a table of locale `table_locale` serves `locale` (same code, or the same
    // language without the region).
    static bool locale_serves(std::string_view table_locale, std::string_view locale);

private:
    void touch();

    std::vector<std::shared_ptr<const TranslationTable>> _tables;
    std::string _locale;
    uint64_t _revision = 0;
};

}  // namespace velmora::engine

/*
 * Checks tables that map source texts to translations, and the service that looks texts up in
 * them. A lookup goes through the tables that serve the current locale, the latest added first,
 * and returns the source text itself if none has it. Changes to the locale or the set of tables
 * raise a revision and emit a signal.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/i18n/translation_service.hpp"

using namespace velmora::engine;

namespace {
// Builds a shared table from literal pairs. The tests keep the pointer where they later remove
// that table by address.
std::shared_ptr<TranslationTable> table(const char* locale,
                                        std::initializer_list<std::pair<const char*, const char*>> pairs) {
    auto t = std::make_shared<TranslationTable>(locale);
    for (auto& [s, d] : pairs) t->add(s, d);
    return t;
}
}  // namespace

TEST(TranslationTable, KeepsFirstOrderAndReplacesLaterValues) {
    TranslationTable t("en");
    t.add("Épée", "Sword");
    t.add("Bouclier", "Shield");
    // Adding a known source changes its text in place, so the size stays 2 and the entry keeps
    // index 0.
    t.add("Épée", "Blade");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.entries()[0].source, "Épée");
    EXPECT_EQ(*t.find("Épée"), "Blade");
    // A missing source gives a null pointer, so callers must test it before dereferencing.
    EXPECT_EQ(t.find("Casque"), nullptr);
}

TEST(TranslationService, LooksUpForTheLocaleAndFallsBackToTheSource) {
    TranslationService service;
    auto en = table("en", {{"Bonjour", "Hello"}});
    service.add_table(en);
    EXPECT_EQ(service.translate("Bonjour"), "Bonjour") << "no locale set yet";
    service.set_locale("en");
    EXPECT_EQ(service.translate("Bonjour"), "Hello");
    EXPECT_EQ(service.translate("Au revoir"), "Au revoir");
    service.set_locale("en_GB");
    EXPECT_EQ(service.translate("Bonjour"), "Hello") << "a regional locale uses the language's table";
    service.set_locale("fr");
    EXPECT_EQ(service.translate("Bonjour"), "Bonjour");
}

TEST(TranslationService, LaterTableWinsAndRemovalTakesItsTextsAway) {
    TranslationService service;
    auto first = table("en", {{"Or", "Gold"}, {"Orbe", "Orb"}});
    auto second = table("en", {{"Or", "Money"}});
    service.add_table(first);
    service.add_table(second);
    // The same table added twice is held once, so a single removal takes it out and the next one
    // returns false.
    service.add_table(second);
    EXPECT_EQ(service.tables().size(), 2u);
    service.set_locale("en");
    EXPECT_EQ(service.translate("Or"), "Money");
    EXPECT_TRUE(service.remove_table(second.get()));
    EXPECT_FALSE(service.remove_table(second.get()));
    // The older text was only hidden by the later table, and shows again once that is removed.
    EXPECT_EQ(service.translate("Or"), "Gold");
    service.remove_all_tables();
    EXPECT_EQ(service.translate("Orbe"), "Orbe");
}

TEST(TranslationService, ReportsEveryChangeOnce) {
    TranslationService service;
    int changes = 0;
    service.changed.connect([&] { ++changes; });
    uint64_t start = service.revision();
    service.set_locale("en");
    service.set_locale("en");  // same locale: no change
    // Even a table without entries counts as a change. With one locale change and the final
    // removal that makes three.
    service.add_table(table("en", {}));
    service.remove_all_tables();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(service.revision(), start + 3);
}

TEST(TranslationService, LocaleServes) {
    EXPECT_TRUE(TranslationService::locale_serves("en", "en"));
    EXPECT_TRUE(TranslationService::locale_serves("en", "en_US"));
    // The first argument is the table's locale, the second the wanted one. A plain language serves
    // its regions, but one region does not serve another.
    EXPECT_FALSE(TranslationService::locale_serves("en_US", "en_GB"));
    EXPECT_FALSE(TranslationService::locale_serves("en", "fr"));
    EXPECT_FALSE(TranslationService::locale_serves("en", ""));
}

/*
 * Turns the JSON record of a class into a list of spell references and answers questions about
 * that list. load makes sure the cache can read both books and spells before it asks for the book,
 * and from_variant resolves each spell path through the same cache. Problems in a record are
 * gathered as texts in the caller's list, and reading goes on past them unless the record is not
 * an object at all.
 */
#include "game/data/class_spellbook.hpp"

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/data/designer_record_loader.hpp"

namespace velmora::game {

SpellRef ClassSpellbook::ultimate() const {
    for (const auto& spell : spells)
        if (spell && spell->is_ultimate) return spell;
    return nullptr;
}

bool ClassSpellbook::contains(std::string_view packaged_path) const {
    // Stored paths are compared letter by letter, so the asked path is first brought to its
    // normalized form; a text that has none cannot be in the book.
    auto path = engine::normalize_packaged_path(packaged_path);
    if (!path) return false;
    for (const auto& spell : spells)
        if (spell && spell->resource_path == *path) return true;
    return false;
}

std::shared_ptr<ClassSpellbook> ClassSpellbook::from_variant(const engine::Variant& record,
                                                             const std::string& packaged_path,
                                                             engine::ResourceCache& cache,
                                                             std::vector<std::string>& issues) {
    if (!record.is_object()) {
        issues.push_back("le fichier n'est pas un objet JSON");
        return nullptr;
    }
    auto book = std::make_shared<ClassSpellbook>();
    book->resource_path = packaged_path;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const std::string& key = it.key();
        const engine::Variant& value = it.value();
        if (key == "resource_type") continue;
        if (key == "class_display_name") {
            if (value.is_string())
                book->class_display_name = value.get<std::string>();
            else
                issues.push_back("type inattendu pour « class_display_name » (un texte attendu)");
        } else if (key == "spells") {
            if (!value.is_array()) {
                issues.push_back("type inattendu pour « spells » (une liste de chemins de sorts attendu)");
                // Only this key is given up: the list stays empty and the other keys are still
                // read.
                continue;
            }
            for (const auto& entry : value) {
                if (entry.is_null() || (entry.is_string() && entry.get<std::string>().empty())) {
                    // The gap is stored rather than skipped: for "a", "", "b" the spell b stays at
                    // index 2.
                    book->spells.push_back(nullptr);
                } else if (entry.is_string()) {
                    book->spells.push_back(SpellData::load_reference(entry.get<std::string>(), cache, &issues));
                } else {
                    issues.push_back("type inattendu dans « spells » (un chemin de sort attendu)");
                    // Reported, yet it still takes up its place in the order.
                    book->spells.push_back(nullptr);
                }
            }
        } else {
            issues.push_back(engine::format_text("champ inconnu « %s »", key.c_str()));
        }
    }
    return book;
}

void ClassSpellbook::register_loader(engine::ResourceCache& cache) {
    DesignerRecordLoader<ClassSpellbook>::install(cache, "ClassSpellbook", "ce fichier n'est pas un grimoire de classe",
                                                  "Grimoire");
}

std::shared_ptr<const ClassSpellbook> ClassSpellbook::load(std::string_view packaged_path,
                                                           engine::ResourceCache& cache) {
    if (!cache.has_loader(typeid(ClassSpellbook))) register_loader(cache);
    // Reading a book loads its spells through this same cache, so their loader has to be there
    // before the load below.
    if (!cache.has_loader(typeid(SpellData))) SpellData::register_loader(cache);
    return cache.load<ClassSpellbook>(packaged_path);
}

}  // namespace velmora::game

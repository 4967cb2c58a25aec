// The field table of SpellData and its loading from packaged JSON files.
#include "game/data/spell_data.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/data/designer_record_loader.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

namespace {

// number_to casts a position in these lists straight to the enum, and from_variant turns a name
// into its position, so each list must follow its enum's numeric order. "BUFF" stands at index 2
// and so becomes the SpellType of value 2.
constexpr std::string_view SPELL_TYPE_NAMES[] = {"DAMAGE", "HEAL",   "BUFF",  "DISPLACEMENT",
                                                 "SUMMON", "CHARGE", "DEBUFF"};
// Serves both DamageMode and HealMode, so the two enums must keep the same members in the same
// order.
constexpr std::string_view MODE_NAMES[] = {"INSTANT", "OVER_TIME"};
constexpr std::string_view DELIVERY_NAMES[] = {"INSTANT", "PROJECTILE", "AURA", "TRAP"};
constexpr std::string_view SHAPE_NAMES[] = {"CIRCLE", "LINE", "CROSS", "CONE"};
constexpr std::string_view KNOCKBACK_NAMES[] = {"FROM_CASTER", "FROM_IMPACT"};

// An enum without a branch of its own falls to the last one and gets the knockback names, so a new
// enum field needs a branch here.
template <class E>
std::span<const std::string_view> members_of() {
    // clang-format off
    if constexpr (std::is_same_v<E, SpellType>) return SPELL_TYPE_NAMES;
    else if constexpr (std::is_same_v<E, DamageMode> || std::is_same_v<E, HealMode>) return MODE_NAMES;
    else if constexpr (std::is_same_v<E, DeliveryMode>) return DELIVERY_NAMES;
    else if constexpr (std::is_same_v<E, AoeShape>) return SHAPE_NAMES;
    else return KNOCKBACK_NAMES;
    // clang-format on
}

// A number made into a field's type: integers round half away from zero and saturate at
// the int range (a passive's factor can never overflow them), flags are non-zero, enums
// must name a member.
template <class T>
bool number_to(double v, T& out) {
    // Refused before anything is written, so the field keeps its value. A NaN would pass neither
    // range comparison below and would reach the cast to int, which is undefined for it.
    if (!std::isfinite(v)) return false;
    if constexpr (std::is_same_v<T, double>) {
        out = v;
    } else if constexpr (std::is_same_v<T, bool>) {
        out = v != 0.0;
    } else if constexpr (std::is_same_v<T, int>) {
        // The bounds are compared as doubles before the cast, because casting a double outside the
        // int range is undefined. 3e9 gives INT_MAX, and -2.5 rounds to -3.
        double r = std::round(v);
        out = r >= static_cast<double>(INT_MAX)   ? INT_MAX
              : r <= static_cast<double>(INT_MIN) ? INT_MIN
                                                  : static_cast<int>(r);
    } else {
        static_assert(std::is_enum_v<T>);
        // Enums are refused when out of range, not saturated like integers. With the four delivery
        // modes, 3.4 rounds to 3 and is accepted, while 3.5 rounds to 4 and returns false with the
        // field unchanged.
        double r = std::round(v);
        if (r < 0.0 || r >= static_cast<double>(members_of<T>().size())) return false;
        out = static_cast<T>(static_cast<int>(r));
    }
    return true;
}

// Taking the member as a template argument gives every field its own plain function, whose address
// SpellField can hold without captured state.
template <auto M>
double get_number(const SpellData& s) {
    using T = std::remove_cvref_t<decltype(s.*M)>;
    if constexpr (std::is_enum_v<T>)
        return static_cast<double>(static_cast<int>(s.*M));
    else
        return static_cast<double>(s.*M);
}

// The conversion follows the member's declared type. A false result means that the value was
// refused and the field left as it was.
template <auto M>
bool set_number(SpellData& s, double v) {
    return number_to(v, s.*M);
}

// An element of stat_amounts has no member pointer of its own, so the index takes the place that M
// has in get_number.
template <size_t I>
double get_stat(const SpellData& s) {
    return s.stat_amounts[I];
}
template <size_t I>
bool set_stat(SpellData& s, double v) {
    return number_to(v, s.stat_amounts[I]);
}

// The field type is deduced from the member's declaration, so changing an int member to double in
// SpellData also changes which JSON values from_variant accepts for it. A member that is not
// double, int, bool or an enum stops the build at the static_assert in number_to.
template <auto M>
SpellField number_field(std::string_view name) {
    using T = std::remove_cvref_t<decltype(std::declval<SpellData>().*M)>;
    SpellField f;
    f.name = name;
    if constexpr (std::is_same_v<T, double>)
        f.type = SpellFieldType::REAL;
    else if constexpr (std::is_same_v<T, int>)
        f.type = SpellFieldType::INTEGER;
    else if constexpr (std::is_same_v<T, bool>)
        f.type = SpellFieldType::FLAG;
    else {
        f.type = SpellFieldType::ENUM;
        f.members = members_of<T>();
    }
    f.get_number = &get_number<M>;
    f.set_number = &set_number<M>;
    return f;
}

// Text fields get a member pointer and no number accessors; from_variant writes through f.text.
// The type decides whether the text is stored as it comes or must first name an existing resource
// file.
SpellField text_field(std::string_view name, std::string SpellData::*member,
                      SpellFieldType type = SpellFieldType::TEXT) {
    SpellField f;
    f.name = name;
    f.type = type;
    f.text = member;
    return f;
}

// The fold over the comma operator runs left to right, so the fields are appended in the order of
// BONUS_STATS. One index picks both the name and the slot: "vitality_bonus" is entry 1 of
// BONUS_STATS and reads and writes stat_amounts[1].
template <size_t... I>
void add_stat_fields(std::vector<SpellField>& out, std::index_sequence<I...>) {
    (out.push_back([] {
        SpellField f;
        f.name = BONUS_STATS[I];
        f.type = SpellFieldType::REAL;
        f.get_number = &get_stat<I>;
        f.set_number = &set_stat<I>;
        return f;
    }()),
     ...);
}

// The names are the keys of the JSON files, matched exactly by field(), so renaming one makes
// existing files report an unknown field. They must also be unique, because field() stops at the
// first match.
std::vector<SpellField> build_fields() {
    using S = SpellData;
    using T = SpellFieldType;
    std::vector<SpellField> f;
    f.push_back(text_field("spell_name", &S::spell_name));
    f.push_back(text_field("icon", &S::icon, T::IMAGE));
    f.push_back(number_field<&S::level_required>("level_required"));
    f.push_back(number_field<&S::is_ultimate>("is_ultimate"));
    f.push_back(text_field("description", &S::description));
    f.push_back(number_field<&S::mana_cost>("mana_cost"));
    f.push_back(number_field<&S::cast_range>("cast_range"));
    f.push_back(number_field<&S::cooldown>("cooldown"));
    f.push_back(number_field<&S::cast_time>("cast_time"));
    f.push_back(number_field<&S::duration>("duration"));
    f.push_back(text_field("effect_scene", &S::effect_scene, T::SCENE));
    f.push_back(number_field<&S::effect_starts_at_cast>("effect_starts_at_cast"));
    f.push_back(text_field("cast_anim_base", &S::cast_anim_base));
    f.push_back(text_field("cast_sound", &S::cast_sound, T::SOUND));
    f.push_back(text_field("impact_sound", &S::impact_sound, T::SOUND));
    f.push_back(number_field<&S::cast_sound_volume_db>("cast_sound_volume_db"));
    f.push_back(number_field<&S::impact_sound_volume_db>("impact_sound_volume_db"));
    f.push_back(number_field<&S::spell_type>("spell_type"));
    f.push_back(number_field<&S::delivery_mode>("delivery_mode"));
    f.push_back(number_field<&S::projectile_speed>("projectile_speed"));
    f.push_back(number_field<&S::projectile_hit_radius>("projectile_hit_radius"));
    f.push_back(number_field<&S::projectile_multi_target>("projectile_multi_target"));
    f.push_back(number_field<&S::projectile_count>("projectile_count"));
    f.push_back(number_field<&S::projectile_spread_angle>("projectile_spread_angle"));
    f.push_back(number_field<&S::projectile_hit_once_per_volley>("projectile_hit_once_per_volley"));
    f.push_back(number_field<&S::damage_mode>("damage_mode"));
    f.push_back(number_field<&S::damage_min>("damage_min"));
    f.push_back(number_field<&S::damage_max>("damage_max"));
    f.push_back(number_field<&S::tick_interval>("tick_interval"));
    f.push_back(number_field<&S::can_crit>("can_crit"));
    f.push_back(number_field<&S::crit_chance>("crit_chance"));
    f.push_back(number_field<&S::crit_bonus_percent>("crit_bonus_percent"));
    f.push_back(number_field<&S::heal_mode>("heal_mode"));
    f.push_back(number_field<&S::heal_min>("heal_min"));
    f.push_back(number_field<&S::heal_max>("heal_max"));
    f.push_back(number_field<&S::aoe_shape>("aoe_shape"));
    f.push_back(number_field<&S::aoe_radius>("aoe_radius"));
    f.push_back(number_field<&S::aoe_width>("aoe_width"));
    f.push_back(number_field<&S::aoe_cone_angle>("aoe_cone_angle"));
    f.push_back(number_field<&S::slow_percent>("slow_percent"));
    f.push_back(number_field<&S::slow_duration>("slow_duration"));
    f.push_back(number_field<&S::knockback_distance>("knockback_distance"));
    f.push_back(number_field<&S::knockback_origin>("knockback_origin"));
    f.push_back(number_field<&S::life_steal_percent>("life_steal_percent"));
    f.push_back(number_field<&S::poison_damage_min>("poison_damage_min"));
    f.push_back(number_field<&S::poison_damage_max>("poison_damage_max"));
    f.push_back(number_field<&S::poison_duration>("poison_duration"));
    f.push_back(number_field<&S::poison_tick_interval>("poison_tick_interval"));
    f.push_back(number_field<&S::trap_lifetime>("trap_lifetime"));
    f.push_back(number_field<&S::trap_trigger_radius>("trap_trigger_radius"));
    f.push_back(text_field("trap_mark_scene", &S::trap_mark_scene, T::SCENE));
    f.push_back(number_field<&S::charge_speed>("charge_speed"));
    f.push_back(number_field<&S::charge_hit_width>("charge_hit_width"));
    f.push_back(text_field("summon_scene", &S::summon_scene, T::SCENE));
    f.push_back(number_field<&S::summon_duration>("summon_duration"));
    f.push_back(number_field<&S::max_active_summons>("max_active_summons"));
    f.push_back(number_field<&S::summon_count>("summon_count"));
    f.push_back(number_field<&S::self_only>("self_only"));
    f.push_back(number_field<&S::buff_duration>("buff_duration"));
    f.push_back(text_field("buff_group", &S::buff_group));
    f.push_back(number_field<&S::scaling_percent_per_level>("scaling_percent_per_level"));
    // The item bonuses go in just before damage_dealt_percent and invisibility, the same order as
    // in STAT_ROWS.
    add_stat_fields(f, std::make_index_sequence<SpellData::STAT_COUNT>{});
    f.push_back(number_field<&S::damage_dealt_percent>("damage_dealt_percent"));
    f.push_back(number_field<&S::invisibility>("invisibility"));
    {
        // These two lists run in parallel: weight i in tirage_poids belongs to spell i in tirage.
        // from_variant keeps them aligned when a spell fails to load.
        SpellField t;
        t.name = "tirage";
        t.type = T::SPELL_LIST;
        t.spells = &S::tirage;
        f.push_back(t);
        SpellField w;
        w.name = "tirage_poids";
        w.type = T::REAL_LIST;
        w.reals = &S::tirage_poids;
        f.push_back(w);
    }
    f.push_back(number_field<&S::tirage_rouleaux>("tirage_rouleaux"));
    {
        SpellField a;
        a.name = "also_cast";
        a.type = T::SPELL_LIST;
        a.spells = &S::also_cast;
        f.push_back(a);
    }
    f.push_back(number_field<&S::self_damage_percent>("self_damage_percent"));
    // One loop can build both fields because the two members have the same type, which the braced
    // list of pairs requires.
    for (auto [name, member] :
         {std::pair{"on_hit_spell", &S::on_hit_spell}, std::pair{"on_hit_self_spell", &S::on_hit_self_spell}}) {
        SpellField s;
        s.name = name;
        s.type = T::SPELL;
        s.spell = member;
        f.push_back(s);
    }
    f.push_back(number_field<&S::tick_double_chance>("tick_double_chance"));
    f.push_back(number_field<&S::echo_chance>("echo_chance"));
    f.push_back(number_field<&S::execute_threshold_percent>("execute_threshold_percent"));
    f.push_back(number_field<&S::execute_bonus_percent>("execute_bonus_percent"));
    return f;
}

// The spells being loaded on this thread, outermost first: a reference to one of them is a
// cycle, and the stack's height bounds how deep references may nest.
thread_local std::vector<std::string> t_loading;

// Popping in the destructor keeps t_loading balanced on every way out of from_variant, exceptions
// included. Copying is disabled because a copy would pop an entry it never pushed.
struct LoadingGuard {
    explicit LoadingGuard(const std::string& path) { t_loading.push_back(path); }
    ~LoadingGuard() { t_loading.pop_back(); }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;
};

// from_variant asks only for images, sounds and scenes, so the default case stands for scenes
// there.
std::string_view default_extension(SpellFieldType type) {
    switch (type) {
        case SpellFieldType::IMAGE: return ".png";
        case SpellFieldType::SOUND: return ".ogg";
        default: return ".json";
    }
}

// Each text carries its article because wrong_type places it directly before "attendu". The switch
// has no default label, so compilers that warn about unhandled enumerators can point here when a
// type is added.
std::string type_word(SpellFieldType type) {
    switch (type) {
        case SpellFieldType::TEXT: return "un texte";
        case SpellFieldType::REAL: return "un nombre";
        case SpellFieldType::INTEGER: return "un entier";
        case SpellFieldType::FLAG: return "un booléen";
        case SpellFieldType::ENUM: return "un nom de membre";
        case SpellFieldType::IMAGE:
        case SpellFieldType::SOUND:
        case SpellFieldType::SCENE: return "un chemin de ressource";
        case SpellFieldType::SPELL: return "un chemin de sort";
        case SpellFieldType::SPELL_LIST: return "une liste de chemins de sorts";
        case SpellFieldType::REAL_LIST: return "une liste de nombres";
    }
    return "?";
}

// Only records the problem; the caller then leaves the field alone or puts in a substitute, and
// loading goes on. The name is a string_view, which need not end in a zero byte, so its length is
// passed along with it.
void wrong_type(std::vector<std::string>& issues, const SpellField& f) {
    issues.push_back(engine::format_text("type inattendu pour « %.*s » (%s attendu)", static_cast<int>(f.name.size()),
                                         f.name.data(), type_word(f.type).c_str()));
}

// A float with no fractional part counts as an integer: 3.0 passes and 3.5 does not. The finite
// test is needed because infinity equals its own floor.
bool is_integral(const engine::Variant& v) {
    if (v.is_number_integer()) return true;
    if (!v.is_number_float()) return false;
    double d = v.get<double>();
    return std::isfinite(d) && std::floor(d) == d;
}

}  // namespace

// Built once, on the first call, and constant afterwards, so the pointers that field() returns
// into it stay valid.
const std::vector<SpellField>& SpellData::fields() {
    static const std::vector<SpellField> table = build_fields();
    return table;
}

// A linear scan by exact, case-sensitive name; the result is null for an unknown name.
const SpellField* SpellData::field(std::string_view name) {
    for (const auto& f : fields())
        if (f.name == name) return &f;
    return nullptr;
}

// Every failure gives a null reference and, when issues is not null, one line of explanation. The
// path is normalised first because the cycle test compares it as text with the paths in t_loading.
SpellRef SpellData::load_reference(std::string_view written, engine::ResourceCache& cache,
                                   std::vector<std::string>* issues) {
    auto note = [&](std::string text) {
        if (issues) issues->push_back(std::move(text));
    };
    auto path = engine::normalize_packaged_path(written);
    // The folder is tested on the normalised path, not on the text as written.
    if (!path || !path->starts_with("Spells/")) {
        note(engine::format_text("chemin de sort refusé « %.*s »", static_cast<int>(written.size()), written.data()));
        return nullptr;
    }
    // If A refers to B and B refers back to A, the stack holds A and B when A is met again, so B
    // gets a null reference and both spells still load. Two references to the same spell side by
    // side are no cycle, since the first has left the stack by then.
    if (std::find(t_loading.begin(), t_loading.end(), *path) != t_loading.end()) {
        note(engine::format_text("référence circulaire vers « %s »", path->c_str()));
        return nullptr;
    }
    // The spell that holds the reference is already on the stack and counts towards the limit. The
    // test comes before load(), so it applies even to a target that is already cached.
    if (static_cast<int>(t_loading.size()) >= MAX_REFERENCE_DEPTH) {
        note(engine::format_text("références imbriquées trop profondes vers « %s »", path->c_str()));
        return nullptr;
    }
    SpellRef spell = load(*path, cache);
    if (!spell) note(engine::format_text("sort introuvable « %s »", path->c_str()));
    return spell;
}

// Returns null only when the record is not an object. Any other problem is added to issues and the
// rest of the record is still read, so a spell with one bad field keeps its good ones. A key that
// is absent leaves the member at its default.
std::shared_ptr<SpellData> SpellData::from_variant(const engine::Variant& record, const std::string& packaged_path,
                                                   engine::ResourceCache& cache, std::vector<std::string>& issues) {
    if (!record.is_object()) {
        issues.push_back("le fichier n'est pas un objet JSON");
        return nullptr;
    }
    auto spell = std::make_shared<SpellData>();
    spell->resource_path = packaged_path;
    // Must stand before the loop, whose references consult t_loading. packaged_path needs the same
    // normalised form that load_reference produces, or a cycle back to this spell would not be
    // recognised.
    LoadingGuard guard(packaged_path);
    std::vector<bool> face_missing;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const std::string& key = it.key();
        const engine::Variant& value = it.value();
        // This key is not in the field table and would otherwise be reported as an unknown field.
        if (key == "resource_type") continue;
        const SpellField* f = field(key);
        if (!f) {
            issues.push_back(engine::format_text("champ inconnu « %s »", key.c_str()));
            continue;
        }
        switch (f->type) {
            case SpellFieldType::TEXT:
                if (value.is_string())
                    spell.get()->*(f->text) = value.get<std::string>();
                else
                    wrong_type(issues, *f);
                break;
            case SpellFieldType::REAL:
                if (value.is_number())
                    f->set_number(*spell, value.get<double>());
                else
                    wrong_type(issues, *f);
                break;
            // The value travels as a double and saturates in number_to, so 5000000000 is stored as
            // INT_MAX and not reported at this point.
            case SpellFieldType::INTEGER:
                if (is_integral(value))
                    f->set_number(*spell, value.get<double>());
                else
                    wrong_type(issues, *f);
                break;
            case SpellFieldType::FLAG:
                // Only true and false are accepted from a file; 0 or 1 is reported as a wrong
                // type, although set_number itself takes any finite number.
                if (value.is_boolean())
                    f->set_number(*spell, value.get<bool>() ? 1.0 : 0.0);
                else
                    wrong_type(issues, *f);
                break;
            case SpellFieldType::ENUM: {
                // No member has index -1, so an unknown name is refused by set_number just like a
                // number out of range. For aoe_shape, "CONE" gives 3 and is stored, while "SQUARE"
                // stays at -1 and is reported.
                double number = -1.0;
                if (value.is_string()) {
                    auto found = std::find(f->members.begin(), f->members.end(), value.get<std::string>());
                    if (found != f->members.end()) number = static_cast<double>(found - f->members.begin());
                } else if (is_integral(value)) {
                    number = value.get<double>();
                } else {
                    wrong_type(issues, *f);
                    break;
                }
                if (!f->set_number(*spell, number))
                    issues.push_back(engine::format_text("valeur inconnue pour « %s » : %s", key.c_str(),
                                                         engine::dump_json(value).c_str()));
                break;
            }
            case SpellFieldType::IMAGE:
            case SpellFieldType::SOUND:
            case SpellFieldType::SCENE: {
                // Null and the empty string both mean that no resource is given: the member keeps
                // its default and nothing is reported.
                if (value.is_null()) break;
                if (!value.is_string()) {
                    wrong_type(issues, *f);
                    break;
                }
                std::string written = value.get<std::string>();
                if (written.empty()) break;
                auto file = engine::packaged_file(written, default_extension(f->type));
                // With an error code, is_regular_file reports a file system failure as false
                // instead of throwing, so it ends up as a missing resource.
                std::error_code ec;
                if (!file || !std::filesystem::is_regular_file(*file, ec)) {
                    issues.push_back(engine::format_text("ressource introuvable « %s »", written.c_str()));
                    break;
                }
                // Stores the path as written, not the resolved file, so a default extension added
                // for the check does not appear in it.
                spell.get()->*(f->text) = written;
                break;
            }
            case SpellFieldType::SPELL:
                // Has to come before the string test, which would report null as a wrong type.
                if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) break;
                if (!value.is_string()) {
                    wrong_type(issues, *f);
                    break;
                }
                spell.get()->*(f->spell) = load_reference(value.get<std::string>(), cache, &issues);
                break;
            case SpellFieldType::SPELL_LIST: {
                if (!value.is_array()) {
                    wrong_type(issues, *f);
                    break;
                }
                auto& list = spell.get()->*(f->spells);
                // The file's list replaces the default one, even when it is empty. A value that is
                // not an array never gets here and leaves the list as it was.
                list.clear();
                // Only tirage has weights to keep in step; also_cast simply drops the entries that
                // fail.
                bool faces = f->spells == &SpellData::tirage;
                if (faces) face_missing.clear();
                for (const auto& entry : value) {
                    SpellRef ref;
                    if (entry.is_string())
                        ref = load_reference(entry.get<std::string>(), cache, &issues);
                    else
                        wrong_type(issues, *f);
                    // Recorded for every entry, loaded or not, so face_missing keeps the positions
                    // of the file while the list itself closes up.
                    if (faces) face_missing.push_back(!ref);
                    if (ref) list.push_back(std::move(ref));
                }
                break;
            }
            case SpellFieldType::REAL_LIST: {
                if (!value.is_array()) {
                    wrong_type(issues, *f);
                    break;
                }
                auto& list = spell.get()->*(f->reals);
                list.clear();
                for (const auto& entry : value) {
                    if (entry.is_number())
                        list.push_back(static_cast<float>(entry.get<double>()));
                    else {
                        wrong_type(issues, *f);
                        // A zero holds the place of a bad weight, so the later ones stay with
                        // their spells: [1, "x", 3] becomes 1, 0, 3.
                        list.push_back(0.0f);
                    }
                }
                break;
            }
        }
    }
    // Runs after all keys are read, so it sees the final counts, including defaults that the file
    // did not replace.
    spell->bound_counts(&issues);
    // A face that did not load takes its weight with it, so the remaining weights still
    // belong to their faces.
    if (!face_missing.empty()) {
        // With spells A, a missing one and C and weights 5, 2, 3, the flags are false, true, false
        // and the weights kept are 5 and 3, matching A and C. This waits until after the loop
        // because the weights may be read before the spells. Weights beyond the last face are
        // kept.
        std::vector<float> kept;
        for (size_t i = 0; i < spell->tirage_poids.size(); ++i)
            if (i >= face_missing.size() || !face_missing[i]) kept.push_back(spell->tirage_poids[i]);
        spell->tirage_poids = std::move(kept);
    }
    // Not a data error (the projectile still flies, bare), but worth a designer's look.
    if (spell->delivery_mode == DeliveryMode::PROJECTILE && spell->effect_scene.empty())
        engine::log_info(engine::format_text("Sort %s : projectile sans scène d'effet, il volera sans image",
                                             packaged_path.c_str()));
    return spell;
}

// set_number limits these two counts only to the int range; this step brings them between 1 and
// their maximum. With issues null it corrects them silently. Both maxima must be at least 1, as
// std::clamp requires ordered bounds.
void SpellData::bound_counts(std::vector<std::string>* issues) {
    // The tuples hold pointers to the members, so the assignment at the end of the loop changes
    // the spell itself and not a copy.
    for (auto [name, count, top] : {std::tuple{"projectile_count", &projectile_count, MAX_PROJECTILE_COUNT},
                                    std::tuple{"tirage_rouleaux", &tirage_rouleaux, MAX_REELS}}) {
        const int bounded = std::clamp(*count, 1, top);
        if (bounded == *count) continue;
        if (issues)
            issues->push_back(
                engine::format_text("« %s » vaut %d, ramené à %d (de 1 à %d)", name, *count, bounded, top));
        *count = bounded;
    }
}

void SpellData::register_loader(engine::ResourceCache& cache) {
    DesignerRecordLoader<SpellData>::install(cache, "SpellData", "ce fichier n'est pas un sort", "Sort");
}

// Registers the loader on first use, so callers need not prepare the cache. The path goes to the
// cache as given: normalising it and requiring the "Spells/" folder are done in load_reference
// only.
SpellRef SpellData::load(std::string_view packaged_path, engine::ResourceCache& cache) {
    if (!cache.has_loader(typeid(SpellData))) register_loader(cache);
    return cache.load<SpellData>(packaged_path);
}

}  // namespace velmora::game

/*
 * Expands a compact table of rows, one per class, into the nested record that classes() hands out,
 * and answers lookups on it. The rows hold only what differs between classes and genders; file
 * paths, per-direction offsets and shared body figures are derived while the record is built,
 * once, on the first call. Lookups then go from gender entry to class entry to a default, and the
 * recolouring calls build on that same path. The id checks read CLASS_IDS and the visuals read the
 * built record, so the rows and that list must name the same classes.
 */
#include "game/data/class_table.hpp"

#include <algorithm>
#include <optional>

namespace velmora::game {

namespace {

using engine::Color;
using engine::Variant;

struct Offset {
    double x;
    double y;
};

// The four colours one gender's art is painted in. gender_entry writes them under
// "recolor_reference".
struct Reference {
    Color outfit;
    Color hair;
    Color accent;
    Color skin;
    // Only the wardel art asks for a value window.
    bool value_window = false;
};

// What differs between the two genders of a class. The rows fill these fields by position, so a
// change of order here has to be made in every row as well.
struct GenderRow {
    // When false, the entry has no "sprite_frames_hat" key and get_class_visuals gives empty text
    // for it.
    bool hat_frames;
    // Without a value, no reference is written: get_recolor_reference then gives an empty object
    // and art_region_color the default colours.
    std::optional<Reference> reference;
    // The offsets of the five idle directions follow the south one by the shared steps
    // below; cast and cast2 have one offset for the south side and one for the north side.
    Offset idle_s;
    // Used as it stands for e, se and s; cast_north serves ne and n.
    Offset cast_south;
    Offset cast_north;
    // One offset for all five directions.
    Offset death;
};

// One class as written by hand. The id also yields the folder name, through folder_of, so it takes
// part in every path of the class.
struct ClassRow {
    std::string_view id;
    std::string_view display_name;
    std::array<std::string_view, 5> starting_spells;  // file names in the class's spell folder
    // Whether offsets for the second cast pose are written; they are derived from the first
    // pose's, so the row needs no figures for them.
    bool cast2;
    GenderRow male;
    GenderRow female;
};

// Steps from the idle south offset to each drawn direction (e, se, s, ne, n): the art's
// feet sit a little differently on each facing.
constexpr std::array<Offset, 5> IDLE_STEPS = {{{1.10, 0.35}, {0.55, 0.20}, {0.0, 0.0}, {0.80, -0.45}, {0.25, -0.70}}};
// Walking lifts the body and leans it forward, more on the side views.
constexpr std::array<Offset, 5> WALK_STEPS = {
    {{1.62, -1.05}, {1.01, -1.20}, {0.40, -1.31}, {1.35, -1.72}, {0.57, -1.96}}};
// The second cast pose is drawn higher than the first.
constexpr Offset CAST2_STEP_SOUTH = {-1.6, -2.4};
constexpr Offset CAST2_STEP_NORTH = {-1.2, -2.1};

// Opaque colour: the table holds no alpha of its own.
constexpr Color rgb(double r, double g, double b) { return {r, g, b, 1.0}; }

// The shared references are used for both genders of their class, and each row takes its own copy.
const Reference THORNAK_REFERENCE = {rgb(0.243, 0.235, 0.451), rgb(1.0, 1.0, 1.0), rgb(1.0, 0.851, 0.098),
                                     rgb(0.941, 0.757, 0.514)};
const Reference VELK_REFERENCE = {rgb(0.545, 0.122, 0.165), rgb(0.133, 0.118, 0.114), rgb(0.776, 0.776, 0.8),
                                  rgb(0.89, 0.706, 0.553)};
const Reference HEMKAR_REFERENCE = {rgb(0.392, 0.318, 0.22), rgb(0.812, 0.808, 0.78), rgb(0.235, 0.486, 0.651),
                                    rgb(0.933, 0.769, 0.62)};

// Each gender reads: hat frames, reference, idle south, cast south, cast north, death. The array
// size is fixed, so a new class needs the count raised here and its id added to CLASS_IDS; a count
// larger than the rows written would leave a row with an empty id.
const std::array<ClassRow, 11> ROWS = {{
    // clang-format off
    {"brask", "Brask", {"frappe_du_colosse", "", "", "", "colere_ancestrale"}, true,
     {true, std::nullopt, {-2.33, -27.55}, {3.75, -58.41}, {7.77, -55.9}, {7.31, -44.2}},
     {true, std::nullopt, {-2.05, -26.4}, {3.52, -56.87}, {7.41, -54.62}, {7.02, -42.95}}},
    {"thornak", "Thornak", {"eclat_de_ronce", "appel_du_sanglier", "", "", ""}, false,
     {false, THORNAK_REFERENCE, {-2.04, -20.62}, {8.23, -42.34}, {1.74, -44.73}, {14.15, -5.86}},
     {false, THORNAK_REFERENCE, {-1.86, -19.94}, {7.91, -41.2}, {1.63, -43.51}, {13.7, -5.52}}},
    {"solvane", "Solvane", {"", "", "", "", ""}, false,
     {false, Reference{rgb(0.18, 0.545, 0.341), rgb(0.337, 0.2, 0.094), rgb(0.851, 0.722, 0.255), rgb(0.957, 0.8, 0.627)},
      {-1.72, -22.1}, {5.4, -46.8}, {3.1, -47.9}, {12.2, -6.4}},
     {false, Reference{rgb(0.192, 0.58, 0.365), rgb(0.604, 0.357, 0.165), rgb(0.871, 0.741, 0.275), rgb(0.965, 0.827, 0.671)},
      {-1.58, -21.37}, {5.12, -45.6}, {2.94, -46.72}, {11.84, -6.12}}},
    {"velk", "Velk", {"", "", "", "", ""}, true,
     {true, VELK_REFERENCE, {-2.61, -24.3}, {6.02, -50.66}, {5.27, -51.08}, {10.45, -12.3}},
     {false, VELK_REFERENCE, {-2.4, -23.52}, {5.81, -49.37}, {5.06, -49.9}, {10.1, -11.86}}},
    {"hemkar", "Hemkar", {"", "", "", "", ""}, true,
     {false, HEMKAR_REFERENCE, {-2.18, -23.05}, {4.66, -48.9}, {6.3, -49.42}, {11.72, -9.08}},
     {true, HEMKAR_REFERENCE, {-2.01, -22.4}, {4.45, -47.63}, {6.05, -48.21}, {11.36, -8.74}}},
    {"wardel", "Wardel", {"", "", "", "", ""}, false,
     {false, Reference{rgb(0.946, 0.568, 0.178), rgb(0.621, 0.386, 0.164), rgb(0.249, 0.427, 0.575), rgb(0.997, 0.808, 0.553), true},
      {-2.99, -21.01}, {1.94, -51.54}, {4.86, -52.23}, {13.58, -7.14}},
     {false, Reference{rgb(0.93, 0.54, 0.19), rgb(0.7, 0.42, 0.18), rgb(0.26, 0.44, 0.6), rgb(0.99, 0.82, 0.58), true},
      {-2.76, -20.33}, {1.85, -50.18}, {4.64, -50.95}, {13.17, -6.85}}},
    {"gribbel", "Gribbel", {"morsure_de_spore", "", "", "", "nuee_putride"}, true,
     {false, Reference{rgb(0.404, 0.6, 0.2), rgb(0.2, 0.16, 0.12), rgb(0.78, 0.31, 0.56), rgb(0.62, 0.76, 0.47)},
      {-1.45, -17.8}, {4.1, -38.25}, {2.86, -39.1}, {9.95, -4.7}},
     {false, Reference{rgb(0.42, 0.62, 0.22), rgb(0.52, 0.22, 0.16), rgb(0.8, 0.33, 0.58), rgb(0.64, 0.78, 0.49)},
      {-1.33, -17.26}, {3.94, -37.4}, {2.75, -38.22}, {9.64, -4.52}}},
    {"rootwen", "Rootwen", {"", "", "", "", ""}, true,
     {true, Reference{rgb(0.29, 0.42, 0.18), rgb(0.56, 0.38, 0.2), rgb(0.72, 0.56, 0.3), rgb(0.87, 0.7, 0.54)},
      {-2.47, -25.12}, {6.88, -53.02}, {3.95, -54.3}, {12.6, -10.2}},
     {false, Reference{rgb(0.31, 0.45, 0.2), rgb(0.66, 0.45, 0.24), rgb(0.74, 0.58, 0.32), rgb(0.89, 0.73, 0.57)},
      {-2.29, -24.4}, {6.6, -51.75}, {3.8, -53.01}, {12.19, -9.86}}},
    {"gatimor", "Gatimor", {"lame_fantome", "", "", "", "jugement_du_gardien"}, true,
     {false, Reference{rgb(0.31, 0.33, 0.38), rgb(0.85, 0.85, 0.86), rgb(0.62, 0.16, 0.16), rgb(0.9, 0.74, 0.6)},
      {-2.9, -26.3}, {4.35, -55.12}, {6.9, -53.48}, {8.12, -40.66}},
     {false, Reference{rgb(0.33, 0.35, 0.41), rgb(0.55, 0.35, 0.22), rgb(0.66, 0.18, 0.18), rgb(0.92, 0.77, 0.63)},
      {-2.65, -25.28}, {4.12, -53.6}, {6.62, -52.1}, {7.86, -39.5}}},
    {"kelsh", "Kelsh", {"trait_de_givre", "", "", "", "tempete_boreale"}, true,
     {true, Reference{rgb(0.16, 0.42, 0.56), rgb(0.9, 0.78, 0.4), rgb(0.95, 0.95, 0.95), rgb(0.82, 0.64, 0.5)},
      {-1.98, -23.7}, {5.76, -49.2}, {4.02, -50.35}, {11.05, -8.1}},
     {true, Reference{rgb(0.18, 0.45, 0.6), rgb(0.96, 0.86, 0.52), rgb(0.97, 0.97, 0.97), rgb(0.85, 0.68, 0.55)},
      {-1.81, -22.95}, {5.51, -47.9}, {3.85, -49.02}, {10.7, -7.82}}},
    {"brumbel", "Brumbel", {"coup_de_chope", "", "", "", "tournee_generale"}, true,
     {true, Reference{rgb(0.46, 0.3, 0.56), rgb(0.3, 0.22, 0.38), rgb(0.96, 0.76, 0.24), rgb(0.96, 0.83, 0.7)},
      {-2.2, -19.4}, {6.35, -40.8}, {2.4, -42.15}, {12.9, -5.3}},
     {true, Reference{rgb(0.5, 0.33, 0.6), rgb(0.7, 0.3, 0.26), rgb(0.98, 0.8, 0.3), rgb(0.97, 0.86, 0.74)},
      {-2.02, -18.86}, {6.1, -39.7}, {2.3, -41.0}, {12.48, -5.1}}},
    // clang-format on
}};

Variant pair(double x, double y) { return Variant::array({x, y}); }
Variant pair(Offset o) { return pair(o.x, o.y); }
Offset plus(Offset a, Offset b) { return {a.x + b.x, a.y + b.y}; }

// Three numbers only; alpha is dropped here and color_of puts it back as 1.0.
Variant color_entry(const Color& c) { return Variant::array({c.r, c.g, c.b}); }

Variant offsets_of(const GenderRow& row, bool cast2) {
    Variant out = Variant::object();
    for (size_t d = 0; d < 5; ++d)
        out[std::string("idle_") + std::string(ClassTable::DIRECTIONS[d])] = pair(plus(row.idle_s, IDLE_STEPS[d]));
    for (size_t d = 0; d < 5; ++d)
        out[std::string("walk_") + std::string(ClassTable::DIRECTIONS[d])] = pair(plus(row.idle_s, WALK_STEPS[d]));
    // DIRECTIONS lists e, se, s before ne, n, so the first three indexes take the south offset and
    // the last two the north one.
    auto cast_pair = [&](std::string_view kind, Offset south, Offset north) {
        for (size_t d = 0; d < 5; ++d)
            out[std::string(kind) + "_" + std::string(ClassTable::DIRECTIONS[d])] = pair(d < 3 ? south : north);
    };
    cast_pair("cast", row.cast_south, row.cast_north);
    // For the male brask the south side becomes (3.75 - 1.6, -58.41 - 2.4) = (2.15, -60.81). A
    // class without the pose gets no cast2 keys at all, rather than zero offsets.
    if (cast2) cast_pair("cast2", plus(row.cast_south, CAST2_STEP_SOUTH), plus(row.cast_north, CAST2_STEP_NORTH));
    for (size_t d = 0; d < 5; ++d)
        out[std::string("death_") + std::string(ClassTable::DIRECTIONS[d])] = pair(row.death);
    return out;
}

std::string art_path(std::string_view folder, std::string_view rest) {
    return "data://Art/Player/" + std::string(folder) + "/" + std::string(rest);
}

Variant gender_entry(const ClassRow& row, const GenderRow& g, std::string_view gender) {
    std::string folder = ClassTable::folder_of(row.id);
    std::string letter(ClassTable::gender_letter(gender));
    std::string picture_folder(ClassTable::gender_folder(gender));
    // The female brask still picture was drawn into its own folder and stays there.
    if (row.id == "brask" && gender == "female") picture_folder = "Female_swf";
    Variant e = Variant::object();
    // Only the still picture lies in the gender's folder; frames and anchors lie in the class
    // folder and tell the genders apart by letter.
    e["idle_se_texture"] = art_path(folder, picture_folder + "/idle/se.png");
    e["sprite_frames"] = art_path(folder, folder + "SpriteFrames_" + letter + ".json");
    if (g.hat_frames) e["sprite_frames_hat"] = art_path(folder, folder + "SpriteFrames_" + letter + "_coiffe.json");
    // Scale and position are the same for every class and gender; the differences are carried by
    // the offsets.
    e["body_scale"] = pair(0.302174, 0.299083);
    e["body_position"] = pair(0.0, 22.1);
    e["anim_offsets"] = offsets_of(g, row.cast2);
    e["accessory_anchors"] = art_path(folder, folder + "AccessoryAnchors_" + letter + ".json");
    if (g.reference) {
        Variant ref = Variant::object();
        ref["outfit"] = color_entry(g.reference->outfit);
        ref["hair"] = color_entry(g.reference->hair);
        ref["accent"] = color_entry(g.reference->accent);
        ref["skin"] = color_entry(g.reference->skin);
        // For references without the window both keys are absent, so a reader has to allow for
        // that.
        if (g.reference->value_window) {
            ref["value_center"] = Variant::array({0.86, 0.55, -1.0, -1.0});
            ref["value_tolerance"] = 0.2;
        }
        e["recolor_reference"] = std::move(ref);
    }
    return e;
}

Variant build_classes() {
    Variant table = Variant::object();
    for (const ClassRow& row : ROWS) {
        std::string folder = ClassTable::folder_of(row.id);
        Variant entry = Variant::object();
        entry["display_name"] = std::string(row.display_name);
        entry["spellbook"] = "data://Spells/Class/" + folder + "/" + folder + "Spellbook.json";
        Variant spells = Variant::array();
        // An unnamed spell stays as empty text, so the list keeps five entries and the last spell
        // its place; joining the path anyway would name a file called just ".json".
        for (std::string_view file : row.starting_spells)
            spells.push_back(file.empty() ? std::string()
                                          : "data://Spells/Class/" + folder + "/" + std::string(file) + ".json");
        entry["starting_spells"] = std::move(spells);
        Variant genders = Variant::object();
        genders["male"] = gender_entry(row, row.male, "male");
        genders["female"] = gender_entry(row, row.female, "female");
        entry["genders"] = std::move(genders);
        table[std::string(row.id)] = std::move(entry);
    }
    return table;
}

// Decides the default of a missing visual: empty text for these keys, null for the others. A new
// path key in VISUAL_KEYS has to be added here too.
bool is_path_key(std::string_view key) {
    return key == "idle_se_texture" || key == "sprite_frames" || key == "sprite_frames_hat" ||
           key == "accessory_anchors";
}

// Looks a key up without ever inserting it. The pointer leads into v and is good only while v
// lives unchanged; null means that v is no object or lacks the key.
const Variant* find_key(const Variant& v, std::string_view key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

// All or nothing: one missing or non-numeric component gives the whole fallback, never a mix of
// the two. Entries after the third are ignored.
Color color_of(const Variant& entry, const Color& fallback) {
    if (!entry.is_array() || entry.size() < 3) return fallback;
    for (size_t i = 0; i < 3; ++i)
        if (!entry[i].is_number()) return fallback;
    return {entry[0].get<double>(), entry[1].get<double>(), entry[2].get<double>(), 1.0};
}

}  // namespace

const Variant& ClassTable::classes() {
    // Built on the first call and kept until the program ends, so references to it may be held.
    static const Variant table = build_classes();
    return table;
}

const Variant& ClassTable::gender_display_names() {
    // Each inner pair is a key and its value, which makes this an object keyed by gender id.
    static const Variant names = {{"male", "Homme"}, {"female", "Femme"}};
    return names;
}

const Variant& ClassTable::creation_disabled_classes() {
    // An id listed here is refused by is_class_creatable but remains a valid class id with
    // visuals, so existing characters of that class can still be drawn.
    static const Variant none = Variant::array();
    return none;
}

bool ClassTable::is_class_id(std::string_view class_id) {
    // Exact match, case included: "brask" is an id, "Brask" is not.
    return std::find(CLASS_IDS.begin(), CLASS_IDS.end(), class_id) != CLASS_IDS.end();
}

bool ClassTable::is_gender(std::string_view gender) {
    return std::find(GENDERS.begin(), GENDERS.end(), gender) != GENDERS.end();
}

bool ClassTable::is_class_creatable(std::string_view class_id) {
    // Checked first, because an unknown id is not in the disabled list and would otherwise pass.
    if (!is_class_id(class_id)) return false;
    for (const Variant& disabled : creation_disabled_classes())
        if (disabled.is_string() && disabled.get<std::string>() == class_id) return false;
    return true;
}

// Returns a fresh record that the caller may change without touching the table. Each step down
// yields null when the one before found nothing, so an unknown class or gender runs through the
// same loop. The male brask, for example, gets null for "recolor_reference", and the female velk
// gets empty text for "sprite_frames_hat".
Variant ClassTable::get_class_visuals(std::string_view class_id, std::string_view gender) {
    const Variant* entry = find_key(classes(), class_id);
    const Variant* genders = entry ? find_key(*entry, "genders") : nullptr;
    const Variant* gender_entry = genders ? find_key(*genders, gender) : nullptr;
    Variant out = Variant::object();
    for (std::string_view key : VISUAL_KEYS) {
        const Variant* found = gender_entry ? find_key(*gender_entry, key) : nullptr;
        // The class entry is asked only when the gender entry lacks the key, so a gender's own
        // value wins.
        if (!found && entry) found = find_key(*entry, key);
        std::string k(key);
        if (found)
            out[k] = *found;
        else if (is_path_key(key))
            out[k] = std::string();
        else
            out[k] = nullptr;
    }
    return out;
}

Variant ClassTable::get_recolor_reference(std::string_view class_id, std::string_view gender) {
    Variant visuals = get_class_visuals(class_id, gender);
    // The key is always present, since get_class_visuals writes every one of VISUAL_KEYS; without
    // a reference it holds null, which becomes an empty object below. The result is a copy and
    // outlives the local record.
    const Variant& ref = visuals["recolor_reference"];
    return ref.is_object() ? ref : Variant::object();
}

std::string ClassTable::folder_of(std::string_view class_id) {
    std::string out(class_id);
    // Only a plain a to z letter is changed, whatever the locale; empty text and names already in
    // upper case come back as they are.
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

// Anything other than "male" counts as female, unknown texts included; gender_letter follows the
// same rule, so folder and letter agree.
std::string_view ClassTable::gender_folder(std::string_view gender) { return gender == "male" ? "Male" : "Female"; }

std::string_view ClassTable::gender_letter(std::string_view gender) { return gender == "male" ? "M" : "F"; }

Color ClassTable::default_region_color(std::string_view region) {
    if (region == "outfit") return rgb(0.984, 0.957, 0.808);
    if (region == "hair") return rgb(0.996, 0.494, 0.0);
    if (region == "accent") return rgb(0.961, 0.243, 0.047);
    if (region == "skin") return rgb(1.0, 0.808, 0.549);
    // An unknown region is white.
    return rgb(1.0, 1.0, 1.0);
}

Color ClassTable::art_region_color(std::string_view class_id, std::string_view gender, std::string_view region) {
    // Held in a local because entry points into it. The female wardel's "hair" gives (0.7, 0.42,
    // 0.18) from her reference; a brask has none, so the same region gives the default (0.996,
    // 0.494, 0.0).
    Variant ref = get_recolor_reference(class_id, gender);
    const Variant* entry = find_key(ref, region);
    Color fallback = default_region_color(region);
    return entry ? color_of(*entry, fallback) : fallback;
}

}  // namespace velmora::game

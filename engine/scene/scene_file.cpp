/*
 * Turns scene data into live node trees and live trees back into scene data. from_variant checks
 * the data through EntryReader and keeps it as entries; build_tree then creates the nodes from
 * these entries and connects their signals, as often as it is called. A child scene is held as
 * another SceneFile, obtained through the ChildLoader, which in register_loader goes back to the
 * same cache. In the other direction, capture writes only what differs from a reference node.
 * Errors travel up as text in an error argument, and build_tree logs its own.
 */
#include "engine/scene/scene_file.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/scene/class_registry.hpp"

namespace velmora::engine {

namespace {

// The scenes being loaded on this thread, outermost first: a child scene that is already
// on the way in is a cycle.
thread_local std::vector<std::string> t_loading;

// Keeps a scene on this thread's loading list while it is read.
struct LoadingGuard {
    // Push and pop pair up on every way out of the loader, so t_loading stays a stack of the
    // scenes still open.
    explicit LoadingGuard(std::string path) { t_loading.push_back(std::move(path)); }
    ~LoadingGuard() { t_loading.pop_back(); }
};

// A slash is refused because names are joined with it into node paths: "Arm/Hand" would read as
// two nodes. The length is counted in bytes, not characters.
bool valid_name(const std::string& name) {
    return !name.empty() && name.size() <= SceneFile::MAX_NAME_LENGTH && name.find('/') == std::string::npos &&
           is_valid_utf8(name);
}

// Reads and checks one node of a scene file and its subtree, counting what it expands to.
class EntryReader {
public:
    // Both arguments are kept by reference, so the reader must not outlive them; from_variant uses
    // it within a single call.
    EntryReader(const ClassRegistry& registry, const SceneFile::ChildLoader& children)
        : _registry(registry), _children(children) {}

    // Reads one node; fills `count` and `depth` with what it expands to.
    bool read(const Variant& v, SceneFile::NodeEntry& out, int level, size_t& count, int& depth, std::string& where,
              std::string& error) {
        // Stops the recursion itself, by the position in this file. The check at the end of the
        // method measures the expanded depth, which also includes child scenes.
        if (level > SceneFile::MAX_DEPTH) {
            error = "arbre de nœuds trop profond";
            return false;
        }
        if (!v.is_object()) {
            error = "un nœud doit être un objet";
            return false;
        }
        for (const auto& [key, value] : v.items()) {
            // Unknown keys are an error rather than ignored, so a misspelt "feilds" is reported
            // instead of silently losing its values.
            if (key != "class" && key != "scene" && key != "name" && key != "fields" && key != "groups" &&
                key != "meta" && key != "children") {
                error = format_text("clé inconnue « %s »", key.c_str());
                return false;
            }
        }
        const bool has_class = v.contains("class"), has_scene = v.contains("scene");
        // Equal flags cover both wrong cases at once: neither key present, or both.
        if (has_class == has_scene) {
            error = "un nœud doit avoir soit « class », soit « scene »";
            return false;
        }
        if (v.contains("name")) {
            if (!v["name"].is_string() || !valid_name(v["name"].get<std::string>())) {
                error = "nom de nœud invalide";
                return false;
            }
            out.name = v["name"].get<std::string>();
        }
        where = out.name;
        const NodeClass* info = nullptr;
        // The node counts itself; a child scene replaces these two values with its own totals, and
        // the children are added further down.
        count = 1;
        depth = 1;
        if (has_class) {
            if (!v["class"].is_string()) {
                error = "« class » doit être un texte";
                return false;
            }
            out.class_name = v["class"].get<std::string>();
            if (where.empty()) where = out.class_name;
            info = _registry.find(out.class_name);
            if (!info) {
                error = format_text("classe inconnue « %s »", out.class_name.c_str());
                return false;
            }
            // Known but not creatable on its own: refusing it here reports the problem on reading,
            // before build_node tries to create it.
            if (!info->can_create()) {
                error = format_text("la classe %s ne peut pas être créée seule", out.class_name.c_str());
                return false;
            }
        } else {
            if (!v["scene"].is_string()) {
                error = "« scene » doit être un chemin";
                return false;
            }
            const std::string raw = v["scene"].get<std::string>();
            // From here on the normalised path is used, both for loading and in messages; the raw
            // text only appears when it is refused.
            auto path = normalize_packaged_path(raw);
            if (!path) {
                error = format_text("chemin de scène refusé « %s »", raw.c_str());
                return false;
            }
            if (where.empty()) where = *path;
            if (!_children) {
                error = format_text("scène enfant %s : aucun chargeur", path->c_str());
                return false;
            }
            std::string why;
            // With the loader from register_loader this re-enters the cache and reads the whole
            // child file with a new EntryReader. Cycles are caught there, through t_loading, not
            // in this class.
            out.scene = _children(*path, why);
            if (!out.scene) {
                error = format_text("scène enfant %s : %s", path->c_str(),
                                    why.empty() ? "introuvable ou invalide" : why.c_str());
                return false;
            }
            // The child's root decides which fields this entry may override. If that root is
            // itself a child scene, its class_name was filled the same way, so the real class
            // comes through any number of levels.
            out.class_name = out.scene->root().class_name;
            info = _registry.find(out.class_name);
            // A child scene counts with everything it expands to, so the limits hold for the built
            // tree and not just for the nodes written in this file.
            count = out.scene->node_count();
            depth = out.scene->depth();
            if (!info) {
                error = format_text("classe inconnue « %s »", out.class_name.c_str());
                return false;
            }
        }
        if (v.contains("fields")) {
            const Variant& fields = v["fields"];
            if (!fields.is_object()) {
                error = "« fields » doit être un objet";
                return false;
            }
            for (const auto& [key, value] : fields.items()) {
                // info is set on both branches by now, since a null one has already returned.
                const NodeClass::Field* f = info->find_field(key);
                if (!f) {
                    error = format_text("champ inconnu « %s » pour la classe %s", key.c_str(), info->name().c_str());
                    return false;
                }
                std::string why;
                // Only checks that the value fits the field's type; nothing is applied yet. A
                // setter can still refuse the value later, in build_node.
                if (!FieldCodec::accepts(f->type, f->nullable, value, why)) {
                    error = format_text("champ « %s » de %s : %s", key.c_str(), info->name().c_str(), why.c_str());
                    return false;
                }
            }
            out.fields = fields;
        }
        if (v.contains("groups")) {
            const Variant& groups = v["groups"];
            if (!groups.is_array()) {
                error = "« groups » doit être une liste de textes";
                return false;
            }
            for (const Variant& g : groups) {
                if (!g.is_string() || g.get_ref<const std::string&>().empty()) {
                    error = "« groups » doit être une liste de textes";
                    return false;
                }
                out.groups.push_back(g.get<std::string>());
            }
        }
        if (v.contains("meta")) {
            if (!v["meta"].is_object()) {
                error = "« meta » doit être un objet";
                return false;
            }
            out.meta = v["meta"];
        }
        if (v.contains("children")) {
            const Variant& children = v["children"];
            if (!children.is_array()) {
                error = "« children » doit être une liste";
                return false;
            }
            out.children.reserve(children.size());
            for (size_t i = 0; i < children.size(); ++i) {
                SceneFile::NodeEntry child;
                size_t child_count = 0;
                int child_depth = 0;
                std::string child_where;
                // Example: under Body/Arm, the node Hand fails. Arm turns the error into "Arm/Hand
                // : ..." and clears its own where; Body sees the empty where and only puts "Body/"
                // in front, giving "Body/Arm/Hand : ...". from_variant then finds where empty and
                // adds nothing.
                if (!read(children[i], child, level + 1, child_count, child_depth, child_where, error)) {
                    // The failing node names itself once; its ancestors prefix their names.
                    if (!child_where.empty())
                        error = format_text("%s/%s : %s", where.c_str(), child_where.c_str(), error.c_str());
                    else
                        error = where + "/" + error;
                    where.clear();
                    return false;
                }
                count += child_count;
                // A leaf has depth 1; with children of depth 1 and 3 this node ends at 4.
                depth = std::max(depth, child_depth + 1);
                // Checked after each child, so reading stops as soon as the total passes the
                // limit.
                if (count > SceneFile::MAX_NODES) {
                    error = format_text("plus de %zu nœuds", SceneFile::MAX_NODES);
                    return false;
                }
                out.children.push_back(std::move(child));
            }
        }
        // Catches what the level check cannot see: a child scene that is shallow in this file but
        // deep once expanded.
        if (depth > SceneFile::MAX_DEPTH) {
            error = "arbre de nœuds trop profond";
            return false;
        }
        return true;
    }

private:
    const ClassRegistry& _registry;
    const SceneFile::ChildLoader& _children;
};

// The inverse of EntryReader::read. A child scene is written as its path alone, so it depends on
// the resource_path set by the loader; fields, groups, meta and children next to it are the
// additions made by this file. Empty parts are left out.
Variant entry_to_variant(const SceneFile::NodeEntry& entry) {
    Variant v = Variant::object();
    if (entry.scene)
        v["scene"] = entry.scene->resource_path;
    else
        v["class"] = entry.class_name;
    if (!entry.name.empty()) v["name"] = entry.name;
    if (!entry.fields.empty()) v["fields"] = entry.fields;
    if (!entry.groups.empty()) v["groups"] = entry.groups;
    if (!entry.meta.empty()) v["meta"] = entry.meta;
    if (!entry.children.empty()) {
        Variant list = Variant::array();
        for (const auto& c : entry.children) list.push_back(entry_to_variant(c));
        v["children"] = std::move(list);
    }
    return v;
}

// Only the form is checked: "." and "Arm/Hand" pass, "/Arm" does not. Whether the node exists is
// found out by connect_all, on a built tree.
bool valid_connection_path(const std::string& p) { return !p.empty() && p.front() != '/' && p.size() < 4096; }

}  // namespace

// Fills a new SceneFile step by step and returns it only when everything has passed; on failure
// the caller gets null and a message in error.
std::shared_ptr<SceneFile> SceneFile::from_variant(const Variant& data, const ClassRegistry& registry,
                                                   const ChildLoader& children, std::string& error) {
    if (!data.is_object()) {
        error = "le fichier doit contenir un objet";
        return nullptr;
    }
    for (const auto& [key, value] : data.items())
        if (key != "version" && key != "root" && key != "connections") {
            error = format_text("clé inconnue « %s »", key.c_str());
            return nullptr;
        }
    if (data.contains("version")) {
        const Variant& version = data["version"];
        // The type test comes first, so get is reached only for an integer. A file without a
        // version is accepted.
        if (!version.is_number_integer() || version.get<long long>() < 1 || version.get<long long>() > FORMAT_VERSION) {
            error = "version de format non prise en charge";
            return nullptr;
        }
    }
    if (!data.contains("root")) {
        error = "champ « root » manquant";
        return nullptr;
    }
    auto scene = std::make_shared<SceneFile>();
    // Only the address is kept, and build_node and connect_all use it later: the registry must
    // outlive the scene.
    scene->_registry = &registry;
    EntryReader reader(registry, children);
    std::string where;
    int depth = 0;
    // The root is level 1. On failure where names the root only if the fault lies in the root
    // itself.
    if (!reader.read(data["root"], scene->_root, 1, scene->_node_count, depth, where, error)) {
        if (!where.empty()) error = format_text("%s : %s", where.c_str(), error.c_str());
        return nullptr;
    }
    scene->_depth = depth;
    if (data.contains("connections")) {
        const Variant& list = data["connections"];
        if (!list.is_array()) {
            error = "« connections » doit être une liste";
            return nullptr;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const Variant& c = list[i];
            ConnectionEntry entry;
            // Exactly four entries plus the four required names leaves no room for an unknown key.
            const bool ok = c.is_object() && c.size() == 4 && c.contains("from") && c["from"].is_string() &&
                            c.contains("signal") && c["signal"].is_string() && c.contains("to") &&
                            c["to"].is_string() && c.contains("method") && c["method"].is_string();
            if (ok) {
                entry = {c["from"].get<std::string>(), c["signal"].get<std::string>(), c["to"].get<std::string>(),
                         c["method"].get<std::string>()};
            }
            // ok is tested first because entry stays empty when the shape is wrong. The index in
            // the message counts from 0.
            if (!ok || !valid_connection_path(entry.from) || !valid_connection_path(entry.to) || entry.signal.empty() ||
                entry.method.empty()) {
                error = format_text(
                    "connexion %zu : il faut « from », « signal », « to » et « method » "
                    "(chemins relatifs)",
                    i);
                return nullptr;
            }
            scene->_connections.push_back(std::move(entry));
        }
    }
    return scene;
}

Variant SceneFile::to_variant() const {
    Variant v{{"version", FORMAT_VERSION}, {"root", entry_to_variant(_root)}};
    if (!_connections.empty()) {
        Variant list = Variant::array();
        for (const auto& c : _connections)
            list.push_back({{"from", c.from}, {"signal", c.signal}, {"to", c.to}, {"method", c.method}});
        v["connections"] = std::move(list);
    }
    return v;
}

// Builds an entry and its subtree, depth first. The tree is owned through unique_ptr, so returning
// null at any step frees what was built so far.
std::unique_ptr<Node> SceneFile::build_node(const NodeEntry& entry, std::string& error) const {
    std::unique_ptr<Node> node;
    if (entry.scene) {
        // The child comes back complete: connected, and marked with its scene path if it has one.
        // What follows is applied on top of it, which is how an entry overrides the child's own
        // values. build_tree has already logged the details of a failure, so the message here only
        // names the scene.
        node = entry.scene->build_tree();
        if (!node) {
            error = format_text("scène enfant %s non construite", entry.scene->resource_path.c_str());
            return nullptr;
        }
    } else {
        node = _registry->create(entry.class_name, error);
        if (!node) return nullptr;
    }
    if (!entry.name.empty()) node->set_name(entry.name);
    const NodeClass* info = _registry->class_of(*node);
    for (const auto& [key, value] : entry.fields.items()) {
        std::string why;
        // info is needed only when the entry has fields; a node of no registered class fails at
        // its first one.
        if (!info || !info->set_field(*node, key, value, why)) {
            error = format_text("nœud %s : %s", node->name().c_str(), why.c_str());
            return nullptr;
        }
    }
    for (const auto& g : entry.groups) node->add_to_group(g);
    for (const auto& [key, value] : entry.meta.items()) node->set_meta(key, value);
    for (const auto& child_entry : entry.children) {
        auto child = build_node(child_entry, error);
        if (!child) return nullptr;
        // Children are attached in file order, each with its own subtree already built, and after
        // this node has its fields, groups and metadata.
        node->add_child(std::move(child));
    }
    return node;
}

// Runs once the whole tree exists, since both ends can lie anywhere in it. It stops at the first
// bad connection; those already made go away with the tree, which build_tree then drops.
bool SceneFile::connect_all(Node& root, std::string& error) const {
    for (const auto& c : _connections) {
        // "." stands for the root itself; other paths are searched from it.
        Node* from = c.from == "." ? &root : root.find(c.from);
        Node* to = c.to == "." ? &root : root.find(c.to);
        if (!from || !to) {
            error = format_text("connexion %s.%s : nœud « %s » introuvable", c.from.c_str(), c.signal.c_str(),
                                (!from ? c.from : c.to).c_str());
            return false;
        }
        const NodeClass* from_info = _registry->class_of(*from);
        const NodeClass* to_info = _registry->class_of(*to);
        const NodeClass::SignalEntry* signal = from_info ? from_info->find_signal(c.signal) : nullptr;
        const NodeClass::Method* method = to_info ? to_info->find_method(c.method) : nullptr;
        if (!signal) {
            error = format_text("signal inconnu « %s » sur %s", c.signal.c_str(), c.from.c_str());
            return false;
        }
        if (!method) {
            error = format_text("méthode inconnue « %s » sur %s", c.method.c_str(), c.to.c_str());
            return false;
        }
        // A negative arity takes any count. A signal that emits one argument is refused for
        // "hide", which has arity 0, but accepted for "play", registered with -1.
        if (method->arity >= 0 && method->arity != signal->arity) {
            error = format_text("connexion %s.%s -> %s.%s : %d argument(s) émis, %d attendu(s)", c.from.c_str(),
                                c.signal.c_str(), c.to.c_str(), c.method.c_str(), signal->arity, method->arity);
            return false;
        }
        // Bound to the target: the handler never runs once the target is freed.
        auto call = method->call;
        signal->connect(*from, to, [call, to](const std::vector<Variant>& args) { call(*to, args); });
    }
    return true;
}

// Each call gives a new, independent tree owned by the caller, or null after logging the reason.
std::unique_ptr<Node> SceneFile::build_tree() const {
    std::string error;
    auto root = build_node(_root, error);
    if (root && !connect_all(*root, error)) root.reset();
    if (!root) {
        log_error(format_text("Scène %s : %s", resource_path.empty() ? "(sans chemin)" : resource_path.c_str(),
                              error.c_str()));
        return nullptr;
    }
    // This mark is what scene_path_of reads, and it lets capture write the node as a child scene.
    // A scene without a path leaves no mark of its own.
    if (!resource_path.empty()) root->set_meta(SCENE_PATH_META, resource_path);
    return root;
}

std::unique_ptr<Node> SceneFile::build_path(std::string_view packaged_path, ResourceCache& cache) {
    // A loader already registered in this cache is kept, along with the registry it was given;
    // otherwise the shared registry is used.
    if (!cache.has_loader(typeid(SceneFile))) register_loader(cache, ClassRegistry::shared());
    auto scene = cache.load<SceneFile>(packaged_path);
    return scene ? scene->build_tree() : nullptr;
}

std::optional<std::string> SceneFile::scene_path_of(const Node& node) {
    Variant v = node.get_meta(SCENE_PATH_META);
    // A value that is not text counts as no path.
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

namespace {

// Writes a live tree in the file form, comparing each node with a fresh one of its class
// (or of its child scene) so that only what differs is written.
class Capturer {
public:
    Capturer(const ClassRegistry& registry, ResourceCache& cache) : _registry(registry), _cache(cache) {}

    // Writes n and its subtree, or returns nothing with error set; a failure in any descendant
    // abandons the whole capture.
    std::optional<Variant> node(const Node& n, bool is_root, std::string& error) {
        const NodeClass* info = _registry.class_of(n);
        if (!info) {
            error = format_text("le nœud %s n'est d'aucune classe enregistrée", n.name().c_str());
            return std::nullopt;
        }
        Variant v = Variant::object();
        const Node* reference = nullptr;
        auto scene_path = SceneFile::scene_path_of(n);
        // The root is written out in full even when it carries a scene path, otherwise a captured
        // scene would be just a reference to itself.
        const bool as_child_scene = !is_root && scene_path.has_value();
        if (as_child_scene) {
            reference = scene_reference(*scene_path);
            // The reference is read below through the fields of n's class, so it has to be an
            // instance of that class.
            if (!reference || !info->is_instance(*reference)) {
                error = format_text("scène enfant %s introuvable", scene_path->c_str());
                return std::nullopt;
            }
            v["scene"] = *scene_path;
        } else {
            v["class"] = info->name();
            reference = class_reference(*info);
        }
        v["name"] = n.name();
        Variant fields = Variant::object();
        for (const NodeClass::Field* f : info->fields()) {
            Variant value = f->get(n);
            // For a child scene whose file puts it at x = 5, a node still at 5 writes nothing and
            // one moved to 9 writes its position. Without a reference, every field is written.
            if (reference && f->get(*reference) == value) continue;
            fields[f->name] = std::move(value);
        }
        if (!fields.empty()) v["fields"] = std::move(fields);
        Variant groups = Variant::array();
        for (const auto& g : n.groups())
            if (!g.empty() && g.front() != '_' && !(reference && reference->is_in_group(g))) groups.push_back(g);
        if (!groups.empty()) v["groups"] = std::move(groups);
        Variant meta = Variant::object();
        for (const auto& key : meta_keys(n))
            if (!(reference && reference->has_meta(key) && reference->get_meta(key) == n.get_meta(key)))
                meta[key] = n.get_meta(key);
        if (!meta.empty()) v["meta"] = std::move(meta);
        // A child scene's descendants are not walked: the path already written stands for them.
        if (!as_child_scene && n.child_count() > 0) {
            Variant children = Variant::array();
            for (int i = 0; i < n.child_count(); ++i) {
                auto c = node(*n.child(i), false, error);
                if (!c) return std::nullopt;
                children.push_back(std::move(*c));
            }
            v["children"] = std::move(children);
        }
        return v;
    }

private:
    // Metadata keys of a node, without the engine's own.
    static std::vector<std::string> meta_keys(const Node& n) {
        // A leading underscore marks engine keys, which are skipped here just as groups starting
        // with one are skipped above.
        std::vector<std::string> keys;
        for (auto& key : n.meta_keys())
            if (!key.empty() && key.front() != '_') keys.push_back(std::move(key));
        return keys;
    }

    // One fresh node per class name is created and then reused for the whole capture. The map owns
    // it, so the returned pointer is valid as long as the Capturer.
    const Node* class_reference(const NodeClass& info) {
        auto it = _by_class.find(info.name());
        if (it == _by_class.end()) it = _by_class.emplace(info.name(), info.create()).first;
        return it->second.get();
    }

    const Node* scene_reference(const std::string& path) {
        auto it = _by_scene.find(path);
        if (it == _by_scene.end()) {
            auto scene = _cache.load<SceneFile>(path);
            // A failed load or build is stored as null, so a bad path is tried once per capture
            // however many nodes use it.
            it = _by_scene.emplace(path, scene ? scene->build_tree() : nullptr).first;
        }
        return it->second.get();
    }

    const ClassRegistry& _registry;
    ResourceCache& _cache;
    std::map<std::string, std::unique_ptr<Node>> _by_class;
    std::map<std::string, std::unique_ptr<Node>> _by_scene;
};

}  // namespace

// The result holds the version and the root; signal connections are not part of it. The cache is
// used to load child scenes for comparison and needs a SceneFile loader, which is not registered
// here.
std::optional<Variant> SceneFile::capture(const Node& root, const ClassRegistry& registry, std::string& error,
                                          ResourceCache& cache) {
    Capturer capturer(registry, cache);
    auto v = capturer.node(root, true, error);
    if (!v) return std::nullopt;
    return Variant{{"version", FORMAT_VERSION}, {"root", std::move(*v)}};
}

// The stored loader refers to both arguments, so the cache and the registry must stay alive as
// long as it can be called.
void SceneFile::register_loader(ResourceCache& cache, const ClassRegistry& registry) {
    cache.register_loader<SceneFile>(
        ".json",
        [&cache, &registry](const std::filesystem::path& file, const std::string& path,
                            std::string& error) -> std::shared_ptr<Resource> {
            // Tested before this path joins the list, or every scene would find itself. If a.json
            // includes b.json and b.json includes a.json, the list is a, b when a is asked for
            // again, and the message reads "a.json -> b.json -> a.json".
            if (std::find(t_loading.begin(), t_loading.end(), path) != t_loading.end()) {
                std::string chain;
                for (const auto& p : t_loading) chain += p + " -> ";
                error = format_text("inclusion cyclique de scènes : %s%s", chain.c_str(), path.c_str());
                return nullptr;
            }
            // Bounds the nested loads while they happen; the depth check in EntryReader only comes
            // after a child has been read.
            if (static_cast<int>(t_loading.size()) >= MAX_DEPTH) {
                error = "scènes enfants imbriquées trop profondément";
                return nullptr;
            }
            // Must exist before from_variant runs, because the child loads it triggers look at
            // t_loading.
            LoadingGuard guard(path);
            auto data = ResourceCache::read_json_data(file, error);
            if (!data) return nullptr;
            ChildLoader children = [&cache](const std::string& child,
                                            std::string& why) -> std::shared_ptr<const SceneFile> {
                auto scene = cache.load<SceneFile>(child);
                if (!scene) why = "introuvable ou invalide";
                return scene;
            };
            auto scene = from_variant(*data, registry, children, error);
            // Set only after a successful read; build_tree, to_variant and the error messages rely
            // on it.
            if (scene) scene->resource_path = path;
            return scene;
        });
}

}  // namespace velmora::engine

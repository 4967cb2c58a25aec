/*
 * Keeps one class table per name and finds the table that fits a live node, so that nodes can be
 * made and their fields reached by name. Declaring fills the name map plus one of two indexes by
 * C++ type; class_of reads those indexes first and scans all classes only when they give no
 * answer. Field access goes through class_of, so its choice decides which fields a node has.
 */
#include "engine/scene/class_registry.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/scene/scene_classes.hpp"

namespace velmora::engine {

ClassRegistry& ClassRegistry::shared() {
    // Built once on first use and never deleted, so references stay valid until the process ends.
    // The registration gets the new object directly: calling shared() from inside this initialiser
    // would re-enter it.
    static ClassRegistry* registry = [] {
        auto* r = new ClassRegistry();
        SceneClasses::register_into(*r);
        return r;
    }();
    return *registry;
}

NodeClass& ClassRegistry::declare(const std::string& name, std::string_view base_name, std::type_index type,
                                  bool configuration) {
    const NodeClass* base = nullptr;
    if (!base_name.empty()) {
        base = find(base_name);
        if (!base)
            log_error(format_text("Classe %s : classe de base inconnue « %.*s »", name.c_str(),
                                  static_cast<int>(base_name.size()), base_name.data()));
    }
    auto it = _classes.find(name);
    // A repeated name keeps its NodeClass object, because the type indexes and derived classes
    // hold raw pointers to it. The base changes only when a known one other than itself is given.
    if (it == _classes.end())
        it = _classes.emplace(name, std::make_unique<NodeClass>(name, base)).first;
    else if (base && base != it->second.get())
        it->second->_base = base;
    if (!configuration) {
        _by_type[type] = it->second.get();
        return *it->second;
    }
    std::vector<NodeClass*>& names = _configurations[type];
    // Declaring a configuration again must not list it twice.
    if (std::find(names.begin(), names.end(), it->second.get()) == names.end()) names.push_back(it->second.get());
    return *it->second;
}

const NodeClass* ClassRegistry::find(std::string_view name) const {
    auto it = _classes.find(name);
    return it == _classes.end() ? nullptr : it->second.get();
}

const NodeClass* ClassRegistry::class_of(const Node& node) const {
    // Configurations share one C++ type, so the first one declared whose test accepts the node
    // wins, ahead of the plain class of that type.
    if (auto it = _configurations.find(typeid(node)); it != _configurations.end())
        for (const NodeClass* info : it->second)
            if (info->is_instance(node)) return info;
    if (auto it = _by_type.find(typeid(node)); it != _by_type.end()) return it->second;
    // An unregistered subclass: its nearest registered ancestor class.
    const NodeClass* best = nullptr;
    // On equal depth the first name in map order stays, as only a strictly deeper class replaces
    // it.
    for (const auto& [name, info] : _classes)
        if (info->is_instance(node) && (!best || info->depth() > best->depth())) best = info.get();
    return best;
}

std::vector<std::string> ClassRegistry::class_names() const {
    std::vector<std::string> out;
    for (const auto& [name, info] : _classes) out.push_back(name);
    return out;
}

std::unique_ptr<Node> ClassRegistry::create(std::string_view name, std::string& error) const {
    const NodeClass* info = find(name);
    if (!info) {
        error = format_text("classe inconnue « %.*s »", static_cast<int>(name.size()), name.data());
        return nullptr;
    }
    auto node = info->create();
    if (!node) error = format_text("la classe %s ne peut pas être créée seule", info->name().c_str());
    return node;
}

bool ClassRegistry::set_field(Node& node, std::string_view field, const Variant& value, std::string& error) const {
    const NodeClass* info = class_of(node);
    if (!info) {
        error = format_text("le nœud %s n'est d'aucune classe enregistrée", node.name().c_str());
        return false;
    }
    return info->set_field(node, field, value, error);
}

bool ClassRegistry::set_field(Node& node, std::string_view field, const Variant& value) const {
    std::string error;
    if (set_field(node, field, value, error)) return true;
    log_error(format_text("Nœud %s : %s", node.name().c_str(), error.c_str()));
    return false;
}

Variant ClassRegistry::get_field(const Node& node, std::string_view field) const {
    const NodeClass* info = class_of(node);
    return info ? info->get_field(node, field) : Variant(nullptr);
}

}  // namespace velmora::engine

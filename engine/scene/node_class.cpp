/*
 * Answers questions about a node class by walking from it up the chain of base pointers, and sets
 * or gets a node's fields by name on top of those lookups. The walk starts at the class itself, so
 * an entry it declares hides one of the same name in a base. Field access first confirms that the
 * node is of this class, then finds the field, and only then calls the field's own functions.
 */
#include "engine/scene/node_class.hpp"

#include "engine/core/log.hpp"

namespace velmora::engine {

bool NodeClass::is_a(const NodeClass* other) const {
    for (const NodeClass* c = this; c; c = c->_base)
        if (c == other) return true;
    return false;
}

bool NodeClass::is_a(std::string_view class_name) const {
    for (const NodeClass* c = this; c; c = c->_base)
        if (c->_name == class_name) return true;
    return false;
}

int NodeClass::depth() const {
    int d = 0;
    for (const NodeClass* c = _base; c; c = c->_base) ++d;
    return d;
}

const NodeClass::Field* NodeClass::find_field(std::string_view name) const {
    for (const NodeClass* c = this; c; c = c->_base)
        for (const Field& f : c->_fields)
            if (f.name == name) return &f;
    return nullptr;
}

const NodeClass::SignalEntry* NodeClass::find_signal(std::string_view name) const {
    for (const NodeClass* c = this; c; c = c->_base)
        for (const SignalEntry& s : c->_signals)
            if (s.name == name) return &s;
    return nullptr;
}

const NodeClass::Method* NodeClass::find_method(std::string_view name) const {
    for (const NodeClass* c = this; c; c = c->_base)
        for (const Method& m : c->_methods)
            if (m.name == name) return &m;
    return nullptr;
}

std::vector<const NodeClass::Field*> NodeClass::fields() const {
    std::vector<const NodeClass*> chain;
    for (const NodeClass* c = this; c; c = c->_base) chain.push_back(c);
    std::vector<const Field*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const Field& f : (*it)->_fields) {
            // A derived class may redeclare a field: keep only the most derived one.
            if (find_field(f.name) == &f) out.push_back(&f);
        }
    return out;
}

bool NodeClass::set_field(Node& node, std::string_view name, const Variant& value, std::string& error) const {
    if (!is_instance(node)) {
        error = format_text("le nœud %s n'est pas un %s", node.name().c_str(), _name.c_str());
        return false;
    }
    const Field* f = find_field(name);
    if (!f) {
        // The name is a view that need not end with a zero, so its length is passed along.
        error = format_text("champ inconnu « %.*s » pour la classe %s", static_cast<int>(name.size()), name.data(),
                            _name.c_str());
        return false;
    }
    std::string why;
    // The setter counts on a value already checked against the type, so this has to come first.
    if (!FieldCodec::accepts(f->type, f->nullable, value, why)) {
        error = format_text("champ « %s » de %s : %s", f->name.c_str(), _name.c_str(), why.c_str());
        return false;
    }
    why.clear();
    if (!f->set(node, value, why)) {
        error = format_text("champ « %s » de %s : valeur refusée%s%s", f->name.c_str(), _name.c_str(),
                            why.empty() ? "" : " : ", why.c_str());
        return false;
    }
    return true;
}

Variant NodeClass::get_field(const Node& node, std::string_view name) const {
    // Null can also be the value of a nullable field, so it does not prove that the field is
    // unknown.
    if (!is_instance(node)) return nullptr;
    const Field* f = find_field(name);
    return f ? f->get(node) : Variant(nullptr);
}

}  // namespace velmora::engine

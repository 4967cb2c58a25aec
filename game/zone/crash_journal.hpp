#pragma once
// CrashJournal: what zone code asks of the client's crash reporter (the node
// "CrashReporter" under the NetworkManager) when something goes wrong with a zone: the
// memory figures as a short text, a journal line, and an incident sent to the server at
// once. The crash reporter implements it; until it does, `of` finds nothing and callers
// only log. Client only, main thread.
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"

namespace velmora::game {

class CrashJournal {
public:
    static constexpr const char* NODE_PATH = "NetworkManager/CrashReporter";

    virtual ~CrashJournal() = default;

    // The memory figures in one short line ("mém. statique 812 Mo", ...).
    virtual std::string memory_text() const = 0;
    // Logs the text and copies it into the running journal (rewritten at once).
    virtual void mark(std::string_view text) = 0;
    // Sends the running journal to the server now, with `reason` as its incident.
    virtual void report_now(std::string_view reason) = 0;

    // The crash reporter of a tree, when it is one; nullptr otherwise.
    static CrashJournal* of(const engine::NodeTree* tree) {
        if (!tree || !tree->root()) return nullptr;
        return dynamic_cast<CrashJournal*>(tree->root()->find(NODE_PATH));
    }
};

}  // namespace velmora::game

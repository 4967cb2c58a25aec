#pragma once
// How the client words and pictures a bonus stat: the label of one stat line and its icon.
// The stat icons of the client shell implement it; the rule classes that build display
// lines (passive effect lines, gem bonus texts) take it from the window that asks, so they
// never reach into the shell themselves. Client only, main thread.
#include <string>
#include <string_view>

namespace velmora::game {

class StatVocabulary {
public:
    virtual ~StatVocabulary() = default;
    // The translated one-line label of a stat and its value ("Vitalité: +40").
    virtual std::string stat_label(std::string_view stat, double value) const = 0;
    // Packaged image path of the stat's icon, empty for none.
    virtual std::string stat_icon(std::string_view stat) const = 0;
    // Packaged image path of the mana icon.
    virtual std::string mana_icon() const = 0;
};

}  // namespace velmora::game

#pragma once
// What an interface control offers the translation: the texts it shows that are French
// sources (its text, placeholder and tooltip), and its own switch for automatic translation.
// Interface controls implement it; the game's translation singleton walks a node tree and
// puts source texts back on them before a language switch. Main thread only.
#include <optional>
#include <string>

namespace velmora::engine {

class TranslatableControl {
public:
    enum class TextRole { Text, Placeholder, Tooltip };

    virtual ~TranslatableControl() = default;

    // True only when this control itself turns automatic translation off; a control that
    // merely inherits the setting from a parent answers false.
    virtual bool auto_translate_switched_off() const = 0;
    // Text entry fields: their own text is what the user typed and is never translated.
    virtual bool is_text_entry() const = 0;
    // Nothing when the control has no such text.
    virtual std::optional<std::string> control_text(TextRole role) const = 0;
    virtual void set_control_text(TextRole role, std::string text) = 0;
};

}  // namespace velmora::engine

#pragma once
// A field for a number: a one-line text field showing the value (with an optional prefix
// and suffix) over a range. What the player types is taken when they press Enter or leave
// the field; the arrow keys, and the wheel while it has the focus, move it by the step
// (1 without a step). Text that reads as no number puts the value back. Windows read what
// was typed but not yet taken through the field's text part (`line_edit`). Amounts of the
// bank, auction and trade windows. Main thread, clients.
#include <string>

#include "engine/ui/ui_value_range.hpp"

namespace velmora::engine {

class UiTextField;

class UiNumberField : public UiValueRange {
public:
    explicit UiNumberField(std::string name = "UiNumberField");
    std::string_view theme_type() const override { return "UiNumberField"; }

    void set_prefix(std::string prefix);
    void set_suffix(std::string suffix);
    UiTextField* line_edit() const { return _edit; }
    // Reads the typed text now (as Enter does); false when it reads as no number.
    bool apply_text();

protected:
    Vec2 content_minimum_size() const override;
    bool handle_input(const PlayerInput& event) override;

private:
    void show_value();
    double step_or_one() const { return step() > 0 ? step() : 1; }

    UiTextField* _edit;
    std::string _prefix;
    std::string _suffix;
};

}  // namespace velmora::engine

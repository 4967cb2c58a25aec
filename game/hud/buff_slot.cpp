/*
 * Shows one buff as an icon with a countdown over its lower edge. The constructor builds both
 * children, setup then fixes the picture and the malus colours, and after that only the time and
 * the tooltip change. Setup and the tooltip share one malus test, so colours and wording follow
 * the same rule.
 */
#include "game/hud/buff_slot.hpp"

#include <cmath>

#include "engine/render/texture.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/hud/hud_style.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

BuffSlot::BuffSlot() : engine::UiControl("BuffSlot") {
    set_requested_minimum({DEFAULT_SIZE, DEFAULT_SIZE});
    set_pointer_mode(PointerMode::Consume);
    _icon = add_child(HudStyle::slot_icon(0));
    auto timer = std::make_unique<engine::UiLabel>("", "TimerLabel");
    timer->set_anchors(0, 0, 1, 1);
    timer->set_h_align(engine::UiLabel::HAlign::Center);
    timer->set_v_align(engine::UiLabel::VAlign::Bottom);
    timer->set_outline(3, engine::Color(0, 0, 0, 1));
    timer->override_text_size("text_size", 13);
    timer->set_auto_translate(AutoTranslate::Off);
    timer->set_pointer_mode(PointerMode::Ignore);
    _timer = add_child(std::move(timer));
}

bool BuffSlot::is_malus(const SpellData* spell, bool flagged) {
    // Either sign is enough; with a null spell only the flag decides.
    return flagged || (spell && spell->spell_type == SpellType::DEBUFF);
}

void BuffSlot::setup(const SpellRef& spell, bool malus) {
    _malus = is_malus(spell.get(), malus);
    std::shared_ptr<const engine::Texture> picture;
    if (spell && !spell->icon.empty()) picture = engine::Texture::try_load(spell->icon);
    _icon->set_texture(picture);
    _icon->set_visible(picture != nullptr);
    // The colours are put on here and not reset for a plain buff, so setup belongs to a fresh
    // slot.
    if (_malus) {
        _icon->set_modulate(MALUS_TINT);
        _timer->override_color("text_color", MALUS_TEXT);
    }
}

std::string BuffSlot::timer_text(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) return "0";
    // The cap comes before the cast because converting a double too large for the integer type is
    // undefined. Rounding up turns 4.2 into 5 and 0.1 into 1, so a buff with finite time left does
    // not read 0.
    return std::to_string(static_cast<long long>(std::ceil(std::min(seconds, 1e12))));
}

void BuffSlot::update_remaining(double seconds) { _timer->set_text(timer_text(seconds)); }

std::string BuffSlot::tooltip_text(const ActiveBuff& entry) {
    const SpellData* spell = entry.spell.get();
    std::string text = spell ? Loc::t(spell->spell_name) : std::string();
    if (is_malus(spell, entry.malus)) text += Loc::t(" (malus)");
    // The two lists are not mixed: the display amounts are used only when the entry has no amounts
    // of its own.
    const StatAmounts& lines = entry.amounts.empty() ? entry.display_amounts : entry.amounts;
    for (const auto& [stat, amount] : lines) text += "\n" + StatIcons::stat_label(stat, amount);
    return text;
}

void BuffSlot::refresh_tooltip(const ActiveBuff& entry) { set_tooltip(tooltip_text(entry)); }

}  // namespace velmora::game

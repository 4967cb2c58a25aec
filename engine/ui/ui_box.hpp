#pragma once
// A row or column: children one after the other at their minimum size along the main
// axis, `spacing` pixels apart, expanding children sharing the free room by their stretch
// ratios (never below their minimum); across the axis each child fills or aligns by its
// size flags. With no expanding child the group aligns to the start, centre or end.
// The window toolkit's rows, columns and lists. Main thread, clients.
#include "engine/ui/ui_container.hpp"

namespace velmora::engine {

class UiBox : public UiContainer {
public:
    enum class Orientation { Horizontal, Vertical };
    enum class Alignment { Begin, Center, End };

    explicit UiBox(Orientation orientation = Orientation::Vertical, std::string name = "UiBox");
    std::string_view theme_type() const override { return "UiBox"; }

    Orientation orientation() const { return _orientation; }
    bool is_vertical() const { return _orientation == Orientation::Vertical; }
    // Pixels between children; negative reads the theme's "gap".
    void set_spacing(int spacing);
    int spacing() const;
    void set_alignment(Alignment a);
    Alignment alignment() const { return _alignment; }

protected:
    Vec2 content_minimum_size() const override;
    void arrange_children() override;

private:
    Orientation _orientation;
    Alignment _alignment = Alignment::Begin;
    int _spacing = -1;
};

}  // namespace velmora::engine

#pragma once
// Children in rows of `columns` cells, left to right then top to bottom. A column is as
// wide as its widest child's minimum, a row as tall as its tallest; columns holding a
// horizontally expanding child share the free width equally, rows with a vertically
// expanding child the free height. Item grids of the trading and service windows.
// Main thread, clients.
#include "engine/ui/ui_container.hpp"

namespace velmora::engine {

class UiGrid : public UiContainer {
public:
    explicit UiGrid(int columns = 1, std::string name = "UiGrid");
    std::string_view theme_type() const override { return "UiGrid"; }

    // At least 1.
    void set_columns(int columns);
    int columns() const { return _columns; }
    // Negative reads the theme's "column_gap" / "row_gap".
    void set_gaps(int horizontal, int vertical);
    int column_gap() const;
    int row_gap() const;

protected:
    Vec2 content_minimum_size() const override;
    void arrange_children() override;

private:
    struct Tracks {
        std::vector<double> widths, heights;
        std::vector<bool> wide, tall;
    };
    Tracks measure(const std::vector<UiControl*>& children) const;

    int _columns;
    int _h_sep = -1;
    int _v_sep = -1;
};

}  // namespace velmora::engine

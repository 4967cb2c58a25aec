/*
 * Lays out children in a grid whose track sizes come from the children's minimum sizes. measure
 * does the shared work: content_minimum_size adds up its tracks, while arrange_children first
 * hands spare room to the expanding ones and then places each child. Both use the same gaps, so
 * the reported minimum matches the space the layout takes.
 */
#include "engine/ui/ui_grid.hpp"

#include <algorithm>

namespace velmora::engine {

// At least one column, here and in set_columns, as measure divides by the column count.
UiGrid::UiGrid(int columns, std::string name) : UiContainer(std::move(name)), _columns(std::max(1, columns)) {}

void UiGrid::set_columns(int columns) {
    _columns = std::max(1, columns);
    queue_layout();
}

void UiGrid::set_gaps(int horizontal, int vertical) {
    _h_sep = horizontal;
    _v_sep = vertical;
    queue_layout();
}

int UiGrid::column_gap() const { return _h_sep >= 0 ? _h_sep : std::max(0, theme_constant("column_gap")); }
int UiGrid::row_gap() const { return _v_sep >= 0 ? _v_sep : std::max(0, theme_constant("row_gap")); }

UiGrid::Tracks UiGrid::measure(const std::vector<UiControl*>& children) const {
    Tracks t;
    // Columns beyond the number of children are dropped, so they add no gaps: 3 children in 5
    // columns make 3 tracks. No children give no columns and no rows.
    size_t cols = std::min<size_t>(static_cast<size_t>(_columns), children.size());
    // Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
    size_t rows = cols ? (children.size() + cols - 1) / cols : 0;
    t.widths.assign(cols, 0);
    t.wide.assign(cols, false);
    t.heights.assign(rows, 0);
    t.tall.assign(rows, false);
    for (size_t i = 0; i < children.size(); ++i) {
        size_t c = i % cols, r = i / cols;
        Vec2 m = children[i]->minimum_size();
        t.widths[c] = std::max(t.widths[c], m.x);
        t.heights[r] = std::max(t.heights[r], m.y);
        if (children[i]->h_flags() & CELL_EXPAND) t.wide[c] = true;
        if (children[i]->v_flags() & CELL_EXPAND) t.tall[r] = true;
    }
    return t;
}

namespace {
double span(const std::vector<double>& sizes, double gap) {
    double s = 0;
    for (double v : sizes) s += v;
    // Gaps lie only between tracks: widths 40 and 60 with gap 4 span 104.
    if (sizes.size() > 1) s += gap * static_cast<double>(sizes.size() - 1);
    return s;
}

void share(std::vector<double>& sizes, const std::vector<bool>& takes, double free_room) {
    // When room is short, tracks keep their minimum and are not shrunk.
    if (free_room <= 0) return;
    size_t n = static_cast<size_t>(std::count(takes.begin(), takes.end(), true));
    if (!n) return;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (takes[i]) sizes[i] += free_room / static_cast<double>(n);
}
}  // namespace

Vec2 UiGrid::content_minimum_size() const {
    Tracks t = measure(child_controls());
    return {span(t.widths, column_gap()), span(t.heights, row_gap())};
}

void UiGrid::arrange_children() {
    auto children = child_controls();
    if (children.empty()) return;
    Tracks t = measure(children);
    Vec2 own = rect().size;
    const double hs = column_gap(), vs = row_gap();
    // Must come before the positions are summed, since each offset depends on the final sizes
    // before it.
    share(t.widths, t.wide, own.x - span(t.widths, hs));
    share(t.heights, t.tall, own.y - span(t.heights, vs));
    size_t cols = t.widths.size();
    std::vector<double> xs(cols), ys(t.heights.size());
    // Widths 40 and 60 with gap 4 start at 0 and 44.
    for (size_t c = 1; c < cols; ++c) xs[c] = xs[c - 1] + t.widths[c - 1] + hs;
    for (size_t r = 1; r < ys.size(); ++r) ys[r] = ys[r - 1] + t.heights[r - 1] + vs;
    for (size_t i = 0; i < children.size(); ++i) {
        size_t c = i % cols, r = i / cols;
        fit_child(children[i], Rect(xs[c], ys[r], t.widths[c], t.heights[r]));
    }
}

}  // namespace velmora::engine

/*
 * Lays children out in a row or column by working on a main and a cross axis, and turning the
 * results back into x and y at the end. The minimum size is the sum of the children's minimums
 * plus gaps along the main axis, and the largest minimum across it. Arranging starts from those
 * same minimums, gives spare room to expanding children, then hands each child a cell through
 * fit_child.
 */
#include "engine/ui/ui_box.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora::engine {

UiBox::UiBox(Orientation orientation, std::string name) : UiContainer(std::move(name)), _orientation(orientation) {}

void UiBox::set_spacing(int spacing) {
    _spacing = spacing;
    queue_layout();
}

int UiBox::spacing() const { return _spacing >= 0 ? _spacing : std::max(0, theme_constant("gap")); }

void UiBox::set_alignment(Alignment a) {
    _alignment = a;
    queue_layout();
}

Vec2 UiBox::content_minimum_size() const {
    auto children = child_controls();
    double main = 0, cross = 0;
    for (UiControl* c : children) {
        Vec2 m = c->minimum_size();
        main += is_vertical() ? m.y : m.x;
        cross = std::max(cross, is_vertical() ? m.x : m.y);
    }
    // Gaps lie only between children: three children with a spacing of 4 add 8. The check also
    // keeps the unsigned size() - 1 from wrapping round when there are none.
    if (children.size() > 1) main += spacing() * static_cast<double>(children.size() - 1);
    return is_vertical() ? Vec2(cross, main) : Vec2(main, cross);
}

void UiBox::arrange_children() {
    auto children = child_controls();
    if (children.empty()) return;
    const bool v = is_vertical();
    const Vec2 own = rect().size;
    const double main_extent = v ? own.y : own.x;
    const double cross_extent = v ? own.x : own.y;
    const double gap = spacing();
    const size_t n = children.size();

    std::vector<double> mins(n), sizes(n);
    std::vector<bool> expanding(n);
    for (size_t i = 0; i < n; ++i) {
        Vec2 m = children[i]->minimum_size();
        mins[i] = v ? m.y : m.x;
        int flags = v ? children[i]->v_flags() : children[i]->h_flags();
        expanding[i] = (flags & CELL_EXPAND) != 0;
        sizes[i] = mins[i];
    }

    // Share the room left to expanding children by ratio; one whose share would fall under
    // its minimum keeps its minimum and the others share again without it.
    double available = main_extent - gap * static_cast<double>(n - 1);
    for (size_t i = 0; i < n; ++i)
        if (!expanding[i]) available -= mins[i];
    // Expanding children leave this set as they fall back to their minimum, while `expanding`
    // stays as it was.
    std::vector<bool> sharing = expanding;
    bool any_expanding = std::any_of(expanding.begin(), expanding.end(), [](bool b) { return b; });
    for (bool refit = true; refit && any_expanding;) {
        refit = false;
        double ratio_sum = 0;
        for (size_t i = 0; i < n; ++i)
            if (sharing[i]) ratio_sum += children[i]->expand_weight();
        // Reached when the children still sharing have no weight or none are left; they keep their
        // minimums and the division below is avoided.
        if (ratio_sum <= 0) break;
        for (size_t i = 0; i < n; ++i) {
            if (!sharing[i]) continue;
            double share = available * children[i]->expand_weight() / ratio_sum;
            if (share < mins[i]) {
                sharing[i] = false;
                available -= mins[i];
                refit = true;
                // Both the room and the ratio sum have changed, so the shares must be worked out
                // afresh. With 100 pixels, equal weights and minimums of 70 and 10, the first
                // share of 50 is too small; that child keeps 70 and the other gets 30. Each refit
                // removes one child, so the loop ends.
                break;
            }
        }
        if (!refit)
            for (size_t i = 0; i < n; ++i)
                if (sharing[i]) sizes[i] = available * children[i]->expand_weight() / ratio_sum;
    }

    double used = gap * static_cast<double>(n - 1);
    for (double s : sizes) used += s;
    double cursor = 0;
    double free_room = main_extent - used;
    // Children that overflow start at 0 whatever the alignment, and run past the far end.
    if (free_room > 0 && !any_expanding) {
        if (_alignment == Alignment::Center)
            cursor = std::floor(free_room / 2);
        else if (_alignment == Alignment::End)
            cursor = free_room;
    }
    for (size_t i = 0; i < n; ++i) {
        // Whole pixels keep borders crisp; the rounding error goes to the next child.
        double start = std::round(cursor), end = std::round(cursor + sizes[i]);
        Rect cell = v ? Rect(0, start, cross_extent, end - start) : Rect(start, 0, end - start, cross_extent);
        fit_child(children[i], cell);
        cursor += sizes[i] + gap;
    }
}

}  // namespace velmora::engine

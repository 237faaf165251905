/*
 * Turns a tree of dialog widgets, or a prompt's text, into pixel rectangles without drawing
 * anything. Text is decoded from UTF-8 and measured in monospace columns, and the theme sizes in
 * Metrics come from one display scale. For a dialog, a Layouter first lists the tree in pre-order,
 * then measures from the leaves up, then hands rectangles from the top down, writing them into the
 * caller's widget list. Listing has to come before placing, because placing looks up the box that
 * listing created. Prompts take a shorter path: the markup is split into lines of pieces, and
 * those lines are then measured and stacked beside an icon.
 */
#include "widget_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace zdh {

// ---- text -------------------------------------------------------------------

char32_t next_char(std::string_view s, size_t& i)
{
    // Plain char may be signed, in which case a byte such as 0xC3 would compare as negative and
    // miss the range tests below.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    // The caller must pass i below s.size(); this first read is not checked.
    unsigned char b = byte(i);
    int more = 0;
    char32_t c = 0;
    // The smallest code point that needs a sequence of this length; anything below it was written
    // in too many bytes.
    char32_t least = 0;
    if (b < 0x80) {
        i++;
        return b;
    } else if (b >= 0xC2 && b <= 0xDF) {
        // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms. For
        // C3 A9, c starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
        more = 1, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        // Leads stop at 0xF4, since 0xF5 and up would exceed U+10FFFF; 0xF4 itself can still do so
        // and is checked after decoding.
        more = 3, c = b & 0x07, least = 0x10000;
    } else {
        i++;
        return 0xFFFD;
    }
    // i + more is the index of the last byte needed. A text ending in E2 82 lacks its third byte,
    // so it gives U+FFFD here and another one for the stray 82.
    if (i + static_cast<size_t>(more) >= s.size()) {
        i++;
        return 0xFFFD;
    }
    for (int k = 1; k <= more; k++) {
        unsigned char t = byte(i + static_cast<size_t>(k));
        if ((t & 0xC0) != 0x80) {
            // Skipping one byte, not the whole attempt, lets the byte that broke the sequence be
            // read afresh: C3 41 gives U+FFFD and then the letter A.
            i++;
            return 0xFFFD;
        }
        c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are no
    // characters.
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        i++;
        return 0xFFFD;
    }
    // The index moves past the lead and its continuation bytes only once the whole sequence has
    // proved valid.
    i += static_cast<size_t>(more) + 1;
    return c;
}

// Gives a character's width in monospace cells by fixed code point ranges: 0, 1 or 2. Whatever the
// ranges miss counts as 1, including U+FFFD, so an invalid byte still takes up one cell.
static int columns(char32_t c)
{
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F))
        return 0;  // combining marks and zero-width characters
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
        (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
        (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
        (c >= 0x20000 && c <= 0x3FFFD))
        return 2;
    return 1;
}

// The advance of the monospace fonts a picture names is 0.6 of the font
// size (DejaVu Sans Mono: 1233/2048); a little more keeps any of them
// inside the measured width.
static constexpr double advance = 0.61;

// Rounds to the nearest pixel but keeps at least one, so that no padding or box vanishes at small
// scales: 2 pixels at scale 0.25 are 0.5 and round to 1.
static int px(double scale, int pixels)
{
    return std::max(1, static_cast<int>(std::lround(pixels * scale)));
}

Metrics::Metrics(double s)
{
    // A scale that is no number or out of all reason is drawn at the
    // nearest sane one rather than as negative or empty boxes.
    if (!std::isfinite(s))
        s = 1.0;
    // A NaN would pass through clamp unchanged, since its comparisons are false, so it has to be
    // replaced before this. The member keeps the clamped value, which the prompt layout later uses
    // for its icon.
    scale = std::clamp(s, 0.25, 8.0);
    // Each size is rounded by itself, so a sum of scaled sizes can differ by a pixel or so from
    // the scaled sum. Layout code therefore adds up these whole numbers and does not scale again.
    font = px(scale, 12);
    line = px(scale, 16);
    gap = px(scale, 6);
    spacing = px(scale, 4);
    button_h = px(scale, 26);
    button_pad = px(scale, 10);
    button_icon = px(scale, 16);
    entry_h = px(scale, 24);
    entry_pad = px(scale, 6);
    entry_min_w = px(scale, 160);
    radio_h = px(scale, 20);
    radio_d = px(scale, 12);
    row_pad = px(scale, 6);
    row_vpad = px(scale, 2);
    header_h = px(scale, 20);
    frame_title = px(scale, 22);
    frame_pad = px(scale, 6);
    titlebar = px(scale, 26);
    window_pad = px(scale, 8);
    margin = px(scale, 16);
}

// Sums the columns first and rounds up once at the end, so the error does not grow with the
// length. Two characters at font 12 take 2 * 0.61 * 12 = 14.64, hence 15 pixels; an empty text
// takes 0.
int text_width_at(std::string_view s, int font)
{
    int cols = 0;
    for (size_t i = 0; i < s.size();)
        cols += columns(next_char(s, i));
    return static_cast<int>(std::ceil(cols * advance * font));
}

// ---- cells ------------------------------------------------------------------

Cell parse_cell(const std::string& recorded)
{
    // Starts from the defaults of Cell, which are what a string matching neither format returns.
    Cell c;
    // Left uninitialised on purpose of use: the values are read only when all eight conversions
    // succeeded.
    int v[8];
    if (std::sscanf(recorded.c_str(), "cell %d,%d span %dx%d fill %d,%d expand %d,%d", &v[0], &v[1],
                    &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) == 8) {
        c.table = true;
        // The grid uses these numbers as vector indexes and takes count - 1 gaps for a span, so
        // positions are held at 0 or more and spans at 1 or more.
        c.col = std::max(0, v[0]);
        c.row = std::max(0, v[1]);
        c.colspan = std::max(1, v[2]);
        c.rowspan = std::max(1, v[3]);
        // The integers turn into bools here, so any value other than zero means yes.
        c.fill_w = v[4], c.fill_h = v[5], c.expand_w = v[6], c.expand_h = v[7];
        return c;
    }
    int fill = 1, expand = 1;
    if (std::sscanf(recorded.c_str(), "fill %d expand %d", &fill, &expand) == 2) {
        // A box records one fill and one expand flag; both axes get the same value, and the box
        // later consults the axis that matters to it.
        c.fill_w = c.fill_h = fill;
        c.expand_w = c.expand_h = expand;
        // The alignment was written with the decimal point of the locale
        // of the moment: read its digits either way.
        size_t at = recorded.find("align ");
        // Without an alignment in the string, the default of 0.5 stays and the child is centred.
        if (at != std::string::npos) {
            double whole = 0, part = 0, unit = 1;
            bool fraction = false;
            for (size_t i = at + 6; i < recorded.size(); i++) {
                char ch = recorded[i];
                if (ch == '.' || ch == ',')
                    fraction = true;
                else if (ch >= '0' && ch <= '9' && !fraction)
                    whole = whole * 10 + (ch - '0');
                else if (ch >= '0' && ch <= '9')
                    part += (ch - '0') * (unit /= 10);
                else
                    break;
            }
            // For "0,25" the unit shrinks to 0.1 and then 0.01, giving 0.2 + 0.05 = 0.25. Reading
            // stops at the first other character, so a leading minus sign yields 0.
            c.align = std::clamp(whole + part, 0.0, 1.0);
        }
    }
    return c;
}

// ---- measuring and placing --------------------------------------------------

namespace {

struct Size {
    int w = 0, h = 0;
};

// Hands `extra` pixels out over `targets`, one more to the first ones when
// it does not divide evenly.
void share(std::vector<int>& sizes, const std::vector<int>& targets, int extra)
{
    // Sizes are never reduced here: when room is short, extra is negative and the children keep
    // what they measured.
    if (targets.empty() || extra <= 0)
        return;
    // With 7 extra pixels for 3 targets, the quotient is 2 and the remainder 1, so they get 3, 2
    // and 2 and no pixel is lost.
    int n = static_cast<int>(targets.size());
    for (int k = 0; k < n; k++)
        sizes[static_cast<size_t>(targets[static_cast<size_t>(k)])] += extra / n + (k < extra % n ? 1 : 0);
}

// One axis of a table: the sizes of its columns (or rows).
struct Track {
    std::vector<int> size;
    // Runs parallel to size and must have the same length, since both are indexed by the same
    // track number.
    std::vector<bool> expands;

    int total(int spacing) const
    {
        int t = 0;
        for (int s : size)
            t += s;
        // Gaps lie between tracks only. The max keeps a table without tracks at 0 instead of minus
        // one gap.
        return t + spacing * std::max(0, static_cast<int>(size.size()) - 1);
    }
    // Finds where a track begins by adding the tracks and gaps before it; for widths 20 and 30
    // with spacing 4, track 2 starts at origin + 58.
    int start(int first, int origin, int spacing) const
    {
        int at = origin;
        for (int k = 0; k < first; k++)
            at += size[static_cast<size_t>(k)] + spacing;
        return at;
    }
    // Includes the gaps inside the span, because a spanning child covers them too. The count must
    // be at least 1 and the range must lie inside size, which grid() ensures by sizing the tracks
    // from the same cells.
    int span(int first, int count, int spacing) const
    {
        int t = spacing * (count - 1);
        for (int k = first; k < first + count; k++)
            t += size[static_cast<size_t>(k)];
        return t;
    }
    // Widens the tracks under a spanning child that needs more than they
    // give: the expanding ones among them, else all of them.
    void cover(int first, int count, int need, int spacing)
    {
        // Columns of 20 and 30 with spacing 4 give 54; a child needing 60 lacks 6. If neither
        // expands they become 23 and 33; if one does, it takes all 6. With a count of 1 this
        // simply raises the track to the child's size.
        int extra = need - span(first, count, spacing);
        if (extra <= 0)
            return;
        std::vector<int> targets;
        for (int k = first; k < first + count; k++)
            if (expands[static_cast<size_t>(k)])
                targets.push_back(k);
        if (targets.empty())
            for (int k = first; k < first + count; k++)
                targets.push_back(k);
        share(size, targets, extra);
    }
    void even_out()
    {
        int most = 0;
        for (int s : size)
            most = std::max(most, s);
        std::fill(size.begin(), size.end(), most);
    }
    // Gives the tracks the room they are placed in beyond their own size.
    void stretch(int room, int spacing, bool homogeneous)
    {
        // Only surplus room is handed out. If no track expands and the table is not homogeneous,
        // the target list is empty and the tracks keep their size, leaving the surplus after the
        // last one.
        int extra = room - total(spacing);
        if (extra <= 0 || size.empty())
            return;
        std::vector<int> targets;
        for (size_t k = 0; k < size.size(); k++)
            if (homogeneous || expands[k])
                targets.push_back(static_cast<int>(k));
        share(size, targets, extra);
    }
};

// Pairs a child with its parsed cell so that the grid can sort children without losing their
// placement.
struct Child {
    const zd_widget* widget;
    Cell cell;
};

// Holds the state shared by the three passes over one tree: collect() fills the output list,
// measure() fills the size cache, and place() uses both. Measured sizes are kept for the object's
// lifetime, so the widgets and metrics must not change between the passes.
class Layouter {
public:
    Layouter(const Metrics& m, std::vector<WidgetBox>& out) : m_(m), out_(out) {}

    void collect(const zd_widget* w, int depth)
    {
        // An index is stored and not a pointer, because out_ may reallocate as the recursion
        // appends more boxes. Taking the size before the push makes it the index of this box.
        slot_[w] = out_.size();
        WidgetBox box;
        box.widget = w;
        box.index = static_cast<int>(out_.size());
        box.depth = depth;
        out_.push_back(box);
        for (const Placement& p : w->children)
            collect(p.child, depth + 1);
    }

    Size measure(const zd_widget* w)
    {
        // Placing asks for the sizes of children again at each level; without the cache, every
        // such question would measure the whole subtree anew.
        auto known = sizes_.find(w);
        if (known != sizes_.end())
            return known->second;
        Size s = measure_new(w);
        sizes_[w] = s;
        return s;
    }

    void place(const zd_widget* w, Rect r)
    {
        // at() throws for a widget that was not collected. The reference stays valid through the
        // recursion below because placing adds no boxes to out_.
        WidgetBox& box = out_[slot_.at(w)];
        box.rect = r;
        switch (w->kind) {
        case WidgetKind::list:
            place_box(w, r);
            break;
        case WidgetKind::table:
            place_grid(w, r, box);
            break;
        case WidgetKind::frametable:
        case WidgetKind::framelist:
            // Takes off exactly what measuring added around the content. At scale 1, a 100 by 80
            // frame has its inner area 6 right and 22 down, sized 88 by 52.
            box.inner = Rect{r.x + m_.frame_pad, r.y + m_.frame_title, r.w - 2 * m_.frame_pad,
                             r.h - m_.frame_title - m_.frame_pad};
            if (w->kind == WidgetKind::frametable)
                place_grid(w, box.inner, box);
            else
                place_box(w, box.inner);
            break;
        case WidgetKind::button: {
            // Icon and label side by side, the pair centred in the button.
            int icon = w->icon.empty() ? 0 : m_.button_icon + m_.gap;
            int label = m_.text_width(w->label);
            // In a button 100 wide at scale 1, an icon takes 16 + 6 and a label of 37 leaves 41,
            // so the pair starts 20 in. A pair wider than the button starts at its left edge
            // instead of before it.
            int x = r.x + std::max(0, (r.w - icon - label) / 2);
            if (icon)
                box.icon = Rect{x, r.y + (r.h - m_.button_icon) / 2, m_.button_icon, m_.button_icon};
            box.text = Rect{x + icon, r.y, label, r.h};
            break;
        }
        case WidgetKind::ilist:
            place_rows(w, r, box);
            break;
        case WidgetKind::entry:
        case WidgetKind::radio:
        case WidgetKind::icon:
            // These kinds have no parts or children to place; their outer rectangle, set above, is
            // all they get.
            break;
        }
    }

private:
    // Parses the recorded cells afresh at each call and keeps the order in which the children are
    // stored.
    std::vector<Child> children(const zd_widget* w) const
    {
        std::vector<Child> out;
        for (const Placement& p : w->children)
            out.push_back(Child{p.child, parse_cell(p.cell)});
        return out;
    }

    // Computes the natural size for measure(), which should be called instead so that the result
    // is cached. Containers call measure() on their children, so the recursion runs down to the
    // leaves and sizes come back up.
    Size measure_new(const zd_widget* w)
    {
        switch (w->kind) {
        case WidgetKind::list:
            return measure_box(w);
        case WidgetKind::table: {
            Track cols, rows;
            grid(w, cols, rows);
            return Size{cols.total(m_.spacing), rows.total(m_.spacing)};
        }
        case WidgetKind::frametable:
        case WidgetKind::framelist: {
            Size inner;
            if (w->kind == WidgetKind::frametable) {
                Track cols, rows;
                grid(w, cols, rows);
                inner = Size{cols.total(m_.spacing), rows.total(m_.spacing)};
            } else {
                inner = measure_box(w);
            }
            // The title has padding of its own inside the frame's padding, so a long title can
            // widen the frame beyond its content.
            int title = m_.text_width(w->label) + 2 * m_.frame_pad;
            return Size{std::max(inner.w, title) + 2 * m_.frame_pad,
                        inner.h + m_.frame_title + m_.frame_pad};
        }
        case WidgetKind::button: {
            int icon = w->icon.empty() ? 0 : m_.button_icon + m_.gap;
            return Size{2 * m_.button_pad + icon + m_.text_width(w->label), m_.button_h};
        }
        case WidgetKind::entry:
            // The current text can widen an entry beyond its minimum, so its natural size depends
            // on its content.
            return Size{std::max(m_.entry_min_w, m_.text_width(w->text) + 2 * m_.entry_pad), m_.entry_h};
        case WidgetKind::radio:
            return Size{m_.radio_d + m_.gap + m_.text_width(w->label), m_.radio_h};
        case WidgetKind::icon:
            return Size{m_.button_icon, m_.button_icon};
        case WidgetKind::ilist:
            return measure_rows(w);
        }
        return Size{};
    }

    // ---- boxes: children one after another ----

    bool horizontal(const zd_widget* w) const
    {
        return (w->kind == WidgetKind::list || w->kind == WidgetKind::framelist) && w->horizontal;
    }

    // Adds the children up along the box and takes the largest across it. Children of 20, 30 and
    // 40 with spacing 4 need 98; a homogeneous box gives all three 40 and needs 128.
    Size measure_box(const zd_widget* w)
    {
        bool across = horizontal(w);
        int along = 0, most_along = 0, thick = 0, n = 0;
        for (const Placement& p : w->children) {
            Size s = measure(p.child);
            along += across ? s.w : s.h;
            most_along = std::max(most_along, across ? s.w : s.h);
            thick = std::max(thick, across ? s.h : s.w);
            n++;
        }
        if (w->homogeneous)
            along = most_along * n;
        along += m_.spacing * std::max(0, n - 1);
        return across ? Size{along, thick} : Size{thick, along};
    }

    void place_box(const zd_widget* w, Rect r)
    {
        bool across = horizontal(w);
        std::vector<Child> kids = children(w);
        if (kids.empty())
            return;
        std::vector<int> sizes;
        std::vector<int> expanding;
        for (size_t k = 0; k < kids.size(); k++) {
            Size s = measure(kids[k].widget);
            sizes.push_back(across ? s.w : s.h);
            // In a homogeneous box every child shares the surplus, whatever its expand flag, so
            // the slots stay equal to within one pixel.
            if (w->homogeneous || (across ? kids[k].cell.expand_w : kids[k].cell.expand_h))
                expanding.push_back(static_cast<int>(k));
        }
        // Has to repeat the rule used in measuring, and to run before the surplus is computed, or
        // the slots would not add up to the measured length.
        if (w->homogeneous) {
            int most = *std::max_element(sizes.begin(), sizes.end());
            std::fill(sizes.begin(), sizes.end(), most);
        }
        int used = m_.spacing * (static_cast<int>(kids.size()) - 1);
        for (int s : sizes)
            used += s;
        // In a box 200 wide, children of 50 and 70 with spacing 4 use 124; if only the second
        // expands, it takes the other 76 and becomes 146.
        share(sizes, expanding, (across ? r.w : r.h) - used);
        int at = across ? r.x : r.y;
        for (size_t k = 0; k < kids.size(); k++) {
            Size own = measure(kids[k].widget);
            const Cell& c = kids[k].cell;
            Rect slot;
            if (across) {
                // Along the box a child gets its whole slot even when it does not fill; the fill
                // flag is consulted only across the box, where the alignment then applies.
                slot = Rect{at, r.y, sizes[k], r.h};
                if (!c.fill_h) {
                    slot.h = std::min(own.h, r.h);
                    // Alignment 0 puts the child at the start and 1 at the end: 20 in a box 40
                    // high at 0.5 moves down by 10. The min above keeps the free space from going
                    // negative when the child is larger than the box.
                    slot.y = r.y + static_cast<int>(std::lround((r.h - slot.h) * c.align));
                }
            } else {
                slot = Rect{r.x, at, r.w, sizes[k]};
                if (!c.fill_w) {
                    slot.w = std::min(own.w, r.w);
                    slot.x = r.x + static_cast<int>(std::lround((r.w - slot.w) * c.align));
                }
            }
            place(kids[k].widget, slot);
            // Moves on by the slot, not by the child's own size, so expanded room is kept clear of
            // the next child.
            at += sizes[k] + m_.spacing;
        }
    }

    // ---- tables: a grid of columns and rows ----

    void grid(const zd_widget* w, Track& cols, Track& rows)
    {
        std::vector<Child> kids = children(w);
        int ncols = 0, nrows = 0;
        for (const Child& k : kids) {
            // The track count is the furthest end of any child: column 1 with a span of 2 makes
            // three columns. Columns no child uses still exist, with size 0, and no children means
            // no tracks.
            ncols = std::max(ncols, k.cell.col + k.cell.colspan);
            nrows = std::max(nrows, k.cell.row + k.cell.rowspan);
        }
        cols.size.assign(static_cast<size_t>(ncols), 0);
        rows.size.assign(static_cast<size_t>(nrows), 0);
        cols.expands.assign(static_cast<size_t>(ncols), false);
        rows.expands.assign(static_cast<size_t>(nrows), false);
        for (const Child& k : kids) {
            // One expanding child is enough to make all the tracks it covers expand, also for the
            // other children in them.
            for (int c = k.cell.col; c < k.cell.col + k.cell.colspan; c++)
                if (k.cell.expand_w)
                    cols.expands[static_cast<size_t>(c)] = true;
            for (int r = k.cell.row; r < k.cell.row + k.cell.rowspan; r++)
                if (k.cell.expand_h)
                    rows.expands[static_cast<size_t>(r)] = true;
        }
        // Children of one cell first, then the spanning ones, narrowest
        // spans first, so that a span widens only what its cells lack.
        std::stable_sort(kids.begin(), kids.end(), [](const Child& a, const Child& b) {
            // The order is by number of cells covered, so 1 by 1 comes first. The stable sort
            // keeps equal ones in stored order, which makes the handing out of odd pixels
            // repeatable.
            return a.cell.colspan * a.cell.rowspan < b.cell.colspan * b.cell.rowspan;
        });
        for (const Child& k : kids) {
            Size s = measure(k.widget);
            cols.cover(k.cell.col, k.cell.colspan, s.w, m_.spacing);
            rows.cover(k.cell.row, k.cell.rowspan, s.h, m_.spacing);
        }
        if (w->homogeneous) {
            cols.even_out();
            rows.even_out();
            // Evening out can leave a span short only when it was the
            // widest; once more over the spans, then evenly again.
            for (const Child& k : kids) {
                Size s = measure(k.widget);
                cols.cover(k.cell.col, k.cell.colspan, s.w, m_.spacing);
                rows.cover(k.cell.row, k.cell.rowspan, s.h, m_.spacing);
            }
            cols.even_out();
            rows.even_out();
        }
    }

    void place_grid(const zd_widget* w, Rect r, WidgetBox& box)
    {
        Track cols, rows;
        grid(w, cols, rows);
        // Works on local tracks, so the room added here does not alter the cached natural size.
        cols.stretch(r.w, m_.spacing, w->homogeneous);
        rows.stretch(r.h, m_.spacing, w->homogeneous);
        // The cells are stored row by row, empty ones included: column x of row y is at index y *
        // columns + x.
        box.cells.clear();
        for (size_t y = 0; y < rows.size.size(); y++)
            for (size_t x = 0; x < cols.size.size(); x++)
                box.cells.push_back(Rect{cols.start(static_cast<int>(x), r.x, m_.spacing),
                                         rows.start(static_cast<int>(y), r.y, m_.spacing),
                                         cols.size[x], rows.size[y]});
        for (const Child& k : children(w)) {
            const Cell& c = k.cell;
            Rect cell{cols.start(c.col, r.x, m_.spacing), rows.start(c.row, r.y, m_.spacing),
                      cols.span(c.col, c.colspan, m_.spacing), rows.span(c.row, c.rowspan, m_.spacing)};
            Size own = measure(k.widget);
            if (!c.fill_w) {
                int wdt = std::min(own.w, cell.w);
                // Tables centre a child that does not fill and do not use its alignment. With an
                // odd remainder the spare pixel ends up on the far side.
                cell.x += (cell.w - wdt) / 2;
                cell.w = wdt;
            }
            if (!c.fill_h) {
                int hgt = std::min(own.h, cell.h);
                cell.y += (cell.h - hgt) / 2;
                cell.h = hgt;
            }
            place(k.widget, cell);
        }
    }

    // ---- icon lists: one row under the other ----

    static bool has_icons(const zd_widget* w)
    {
        // One row with an icon is enough to reserve the icon column for the whole list, which
        // keeps the labels lined up.
        return std::any_of(w->rows.begin(), w->rows.end(), [](const IlistRow& r) { return r.icon != nullptr; });
    }

    int row_height(const zd_widget* w, const IlistRow& r) const
    {
        if (r.header)
            return m_.header_h;
        // Rows other than headers share one height, whether or not they have an icon themselves,
        // as the icon height counts as soon as any row has one.
        return std::max(m_.line, has_icons(w) ? w->icon_h : 0) + 2 * m_.row_vpad;
    }

    Size measure_rows(const zd_widget* w)
    {
        // The icon size is the list's own and is not scaled, while the gap beside it follows the
        // scale.
        int icon_column = has_icons(w) ? w->icon_w + m_.gap : 0;
        int wide = 0, tall = 0;
        for (const IlistRow& r : w->rows) {
            wide = std::max(wide, 2 * m_.row_pad + (r.header ? 0 : icon_column) + m_.text_width(r.label));
            tall += row_height(w, r);
        }
        // The list's frame is one pixel; an empty list without a minimum
        // size still shows as a box.
        return Size{std::max({w->min_w, wide + 2, 2 * m_.line}), std::max({w->min_h, tall + 2, 2 * m_.line})};
    }

    void place_rows(const zd_widget* w, Rect r, WidgetBox& box)
    {
        bool icons = has_icons(w);
        // Starts inside the one pixel frame that measuring allowed for. Rows are stacked at their
        // natural height and are not cut off or stretched to the height of r.
        int y = r.y + 1;
        for (const IlistRow& row : w->rows) {
            RowBox rb;
            rb.rect = Rect{r.x + 1, y, r.w - 2, row_height(w, row)};
            int tx = rb.rect.x + m_.row_pad;
            if (icons && !row.header) {
                // Rows without an icon get this rectangle too, as long as some row has one;
                // headers do not, and their text starts at the left padding.
                rb.icon = Rect{tx, y + (rb.rect.h - w->icon_h) / 2, w->icon_w, w->icon_h};
                tx += w->icon_w + m_.gap;
            }
            // The text takes what is left up to the right padding. In a list 100 wide at scale 1
            // without icons, it starts 7 in and is 86 wide.
            rb.text = Rect{tx, y, rb.rect.right() - m_.row_pad - tx, rb.rect.h};
            box.rows.push_back(rb);
            y += rb.rect.h;
        }
    }

    // Both references are borrowed, so the metrics and the output list must outlive this object.
    const Metrics& m_;
    std::vector<WidgetBox>& out_;
    std::map<const zd_widget*, size_t> slot_;
    std::map<const zd_widget*, Size> sizes_;
};

}  // namespace

// The order here is the order from left to right, and the labels are returned along with their
// rectangles.
static const char* const host_buttons[] = {"OK", "Apply", "Close"};

DialogLayout lay_out_dialog(const zd_config_dialog* cfd, const Metrics& m, int x, int y)
{
    DialogLayout out;
    Layouter lay(m, out.widgets);
    // Stays at zero when the dialog has no top widget; the window then holds just its title bar,
    // an empty body and the buttons.
    Size top;
    if (cfd->top) {
        lay.collect(cfd->top, 0);
        top = lay.measure(cfd->top);
    }
    int buttons_w = 0;
    std::vector<int> widths;
    for (const char* label : host_buttons) {
        // The minimum width is four button heights: at scale 1 that is 104, more than any of the
        // three labels needs, so the row takes 3 * 104 + 2 * 4 = 320.
        widths.push_back(std::max(m.text_width(label) + 2 * m.button_pad, 4 * m.button_h));
        buttons_w += widths.back();
    }
    buttons_w += m.spacing * (static_cast<int>(widths.size()) - 1);
    int title_w = m.line + m.gap + m.text_width(cfd->title);
    // The widest of content, button row and title decides, so nothing in the window has to be
    // narrower than it measured.
    int inner_w = std::max({top.w, buttons_w, title_w});
    // At scale 1 the height is 26 + 8 + content + 8 + 26 + 8, or the content plus 76.
    out.window = Rect{x, y, inner_w + 2 * m.window_pad,
                      m.titlebar + m.window_pad + top.h + m.window_pad + m.button_h + m.window_pad};
    out.titlebar = Rect{x, y, out.window.w, m.titlebar};
    out.title_icon = Rect{x + m.window_pad, y + (m.titlebar - m.line) / 2, m.line, m.line};
    out.body = Rect{x + m.window_pad, y + m.titlebar + m.window_pad, inner_w, top.h};
    // The body may be wider than the top widget measured, and the surplus then goes to whatever
    // expands in it; the height is exactly the natural one.
    if (cfd->top)
        lay.place(cfd->top, out.body);
    // The button row is aligned to the right, starting where its total width still leaves the
    // window padding free.
    int bx = out.window.right() - m.window_pad - buttons_w;
    int by = out.body.bottom() + m.window_pad;
    for (size_t k = 0; k < widths.size(); k++) {
        out.host_buttons.emplace_back(host_buttons[k], Rect{bx, by, widths[k], m.button_h});
        bx += widths[k] + m.spacing;
    }
    return out;
}

// ---- prompts ------------------------------------------------------------------

std::vector<TextLine> prompt_lines(const std::string& markup)
{
    static const std::pair<const char*, char> entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    // Begins with one empty line, so lines.back() is valid from the start and empty markup gives
    // one line without pieces.
    std::vector<TextLine> lines(1);
    bool emphasis = false;
    // Appends to the last piece while the emphasis is unchanged and opens a new one otherwise, so
    // "a<hilight>b</hilight>c" gives three pieces. Emphasis carries over line breaks until its
    // closing tag.
    auto add = [&](const std::string& s) {
        TextLine& l = lines.back();
        if (l.empty() || l.back().emphasis != emphasis)
            l.push_back(TextPiece{"", emphasis});
        l.back().text += s;
    };
    for (size_t i = 0; i < markup.size();) {
        char c = markup[i];
        if (c == '<') {
            size_t end = markup.find('>', i);
            if (end == std::string::npos) {
                // A "<" that is not closed is no tag; it and the rest of the text are shown as
                // they stand.
                add(markup.substr(i));
                break;
            }
            std::string tag = markup.substr(i + 1, end - i - 1);
            if (tag == "br" || tag == "br/" || tag == "br /")
                lines.emplace_back();
            else if (tag == "hilight")
                emphasis = true;
            else if (tag == "/hilight")
                emphasis = false;
            // Any other tag is markup the text block does not know: it
            // shows nothing and changes nothing.
            i = end + 1;
            continue;
        }
        if (c == '&') {
            bool known = false;
            for (auto [name, ch] : entities)
                if (markup.compare(i, std::char_traits<char>::length(name), name) == 0) {
                    // The decoded character is not scanned again: "&amp;lt;" becomes "&lt;" on the
                    // screen, not "<". An "&" that starts no known entity falls through and is
                    // shown as itself.
                    add(std::string(1, ch));
                    i += std::char_traits<char>::length(name);
                    known = true;
                    break;
                }
            if (known)
                continue;
        }
        // Copies single bytes. A multibyte UTF-8 character still ends up whole, because the piece
        // can only change at a "<", which does not occur inside one.
        add(std::string(1, c));
        i++;
    }
    return lines;
}

PromptLayout lay_out_prompt(const PromptInfo& p, const std::vector<TextLine>& lines, const Metrics& m,
                            int x, int y)
{
    PromptLayout out;
    // A size of zero or less means 48. Unlike the icons of lists, this one is multiplied by the
    // display scale.
    int icon = static_cast<int>(std::lround((p.icon_size > 0 ? p.icon_size : 48) * m.scale));
    int text_w = 0;
    for (const TextLine& l : lines) {
        int w = 0;
        for (const TextPiece& piece : l)
            w += m.text_width(piece.text);
        // Pieces are measured and rounded up separately, so a line with several of them can come
        // out slightly wider than the same text in one piece.
        text_w = std::max(text_w, w);
    }
    int text_h = static_cast<int>(lines.size()) * m.line;
    int pad = 2 * m.window_pad;
    out.caption = Rect{x, y, m.text_width(p.title), m.line};
    // The caption stands above the window, outside it, so y is the top of the caption and the
    // window starts one line and a gap lower.
    int wy = y + m.line + m.gap;
    out.window = Rect{x, wy, pad + icon + m.gap + text_w + pad, pad + std::max(icon, text_h) + pad};
    // A long caption widens the window to the right; the icon and the text keep their places.
    out.window.w = std::max(out.window.w, out.caption.w);
    out.icon = Rect{x + pad, wy + pad, icon, icon};
    // Text lower than the icon is centred against it: one line of 16 beside an icon of 48 starts
    // 16 down. Taller text starts level with the icon's top, and the icon is not moved.
    int ty = wy + pad + std::max(0, (icon - text_h) / 2);
    for (size_t k = 0; k < lines.size(); k++)
        out.lines.push_back(Rect{x + pad + icon + m.gap, ty + static_cast<int>(k) * m.line, text_w, m.line});
    return out;
}

}  // namespace zdh

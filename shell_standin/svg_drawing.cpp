/*
 * Turns an open configuration dialog, and the prompts on the screen that belong to it or to no
 * window, into one SVG document. The layout functions fix every rectangle first; the drawing then
 * walks those results and appends elements to a single string, so the order of the calls is both
 * the nesting and the painting order, later shapes covering earlier ones. Beside the visible
 * shapes, groups carry data- attributes with kinds, labels and states, so that a test can read the
 * picture as well as a person. A script step writes the result to a file or to the script's
 * output.
 */
#include "svg_drawing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <ostream>

#include "state.h"
#include "widget_layout.h"

namespace zdh {

// Appends one code point as one to four bytes, the lead byte giving the count and each later byte
// six bits. U+00E9 becomes C3 A9, and U+2400 becomes E2 90 80.
static void put_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Serves attribute values and element text alike, so quotes are escaped too. Tab, newline and
// carriage return become references because an XML parser would turn them into other white space
// when it reads an attribute.
std::string xml_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // The loop has no step of its own: next_char moves i past the character it returns.
    for (size_t i = 0; i < text.size();) {
        char32_t c = next_char(text, i);
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        case '\'': out += "&apos;"; continue;
        case '\t': out += "&#9;"; continue;
        case '\n': out += "&#10;"; continue;
        case '\r': out += "&#13;"; continue;
        default: break;
        }
        // XML 1.0 does not allow most control characters, even as references, and one would make
        // the whole document unreadable. They become visible signs instead: 0x1B turns into
        // U+241B, while 0x80 to 0x9F and the two noncharacters become the replacement character.
        if (c < 0x20)
            c = 0x2400 + c;  // SYMBOL FOR NULL ... SYMBOL FOR UNIT SEPARATOR
        else if (c == 0x7F)
            c = 0x2421;  // SYMBOL FOR DELETE
        else if ((c >= 0x80 && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF)
            c = 0xFFFD;
        put_utf8(out, c);
    }
    return out;
}

namespace {

std::string num(int v)
{
    return std::to_string(v);
}

// "w3", "prompt1": a prefix and a number, appended (a literal joined to a
// temporary with operator+ makes GCC 12 at -O3 report a false -Wrestrict).
std::string numbered(const char* prefix, int v)
{
    std::string s = prefix;
    s += num(v);
    return s;
}

// One SVG document built as text, elements opened and closed in order.
class Svg {
public:
    std::string out;

    // Leaves the start tag unfinished, so that attr calls can follow. One of end_open or end_empty
    // must come before any content, and after end_open a matching close.
    Svg& open(const std::string& tag)
    {
        out += "<" + tag;
        return *this;
    }
    // Only the value is escaped; the name goes out as it is and must be a valid XML name.
    Svg& attr(const char* name, const std::string& value)
    {
        out += std::string(" ") + name + "=\"" + xml_escape(value) + "\"";
        return *this;
    }
    Svg& attr(const char* name, int value)
    {
        out += std::string(" ") + name + "=\"" + num(value) + "\"";
        return *this;
    }
    void end_open() { out += ">"; }
    void end_empty() { out += "/>\n"; }
    void close(const std::string& tag) { out += "</" + tag + ">\n"; }

    void rect(const Rect& r, const std::string& cls, int radius = 0)
    {
        // SVG does not allow a negative width or height, which a cramped layout might give, so
        // both stop at 0.
        open("rect").attr("class", cls).attr("x", r.x).attr("y", r.y).attr("width", std::max(0, r.w))
            .attr("height", std::max(0, r.h));
        if (radius)
            attr("rx", radius);
        end_empty();
    }
    void text(int x, int baseline, const std::string& s, const std::string& cls, int size = 0)
    {
        // y is the baseline, not the top of the text. Size 0 leaves the attribute out, and the
        // text inherits the font size set on the root element.
        open("text").attr("class", cls).attr("x", x).attr("y", baseline);
        if (size)
            attr("font-size", size);
        end_open();
        out += xml_escape(s);
        close("text");
    }
    void title(const std::string& s)
    {
        // Viewers show a title as the tooltip of the element around it. Callers write it straight
        // after end_open, as the first child.
        out += "<title>" + xml_escape(s) + "</title>\n";
    }
};

// These are the kinds whose drawing changes when disabled; for the others no data-state is
// written.
bool has_state(WidgetKind k)
{
    return k == WidgetKind::button || k == WidgetKind::entry || k == WidgetKind::radio ||
           k == WidgetKind::ilist;
}

// The style classes; a disabled widget's parts take the "-off" form.
const char* const style =
    ".backdrop{fill:#ffffff}"
    ".window{fill:#f2f2f0;stroke:#505050;stroke-width:1}"
    ".titlebar{fill:#34507a}"
    ".titletext{fill:#ffffff;font-weight:bold}"
    ".layout{fill:none;stroke:none}"
    ".cell{fill:none;stroke:#b8c8e0;stroke-width:1;stroke-dasharray:3,3}"
    ".frame{fill:none;stroke:#9a9a9a;stroke-width:1}"
    ".frametitle{fill:#303030;font-weight:bold}"
    ".button{fill:#e4e4e4;stroke:#707070;stroke-width:1}"
    ".button-off{fill:#efefef;stroke:#c0c0c0;stroke-width:1}"
    ".label{fill:#202020}"
    ".label-off{fill:#a0a0a0}"
    ".entry{fill:#ffffff;stroke:#707070;stroke-width:1}"
    ".entry-off{fill:#f0f0f0;stroke:#c0c0c0;stroke-width:1}"
    ".radio{fill:#ffffff;stroke:#505050;stroke-width:1}"
    ".radio-off{fill:#f0f0f0;stroke:#c0c0c0;stroke-width:1}"
    ".dot{fill:#303030}"
    ".dot-off{fill:#a0a0a0}"
    ".list{fill:#ffffff;stroke:#707070;stroke-width:1}"
    ".list-off{fill:#f0f0f0;stroke:#c0c0c0;stroke-width:1}"
    ".row,.row-off{fill:none;stroke:none}"
    ".header{fill:#d8dfe8}"
    ".header-off{fill:#e8e8e8}"
    ".headertext{fill:#303030;font-weight:bold}"
    ".headertext-off{fill:#a0a0a0;font-weight:bold}"
    ".chosen{fill:#3a6cc0}"
    ".chosen-off{fill:#a8b8d4}"
    ".chosentext,.chosentext-off{fill:#ffffff}"
    ".icon{fill:#eef0dc;stroke:#8c9a48;stroke-width:1;stroke-dasharray:2,2}"
    ".icontext{fill:#5c6a18}"
    ".prompt{fill:#fffbe8;stroke:#505050;stroke-width:1}"
    ".caption{fill:#606060;font-style:italic}"
    ".em{font-weight:bold}";

class Drawing {
public:
    explicit Drawing(const Metrics& m) : m_(m) {}

    Svg svg;

    // A text centred vertically in `r`, starting at its left edge.
    void text_in(const Rect& r, const std::string& s, const std::string& cls)
    {
        // Only the left edge, top and height of the rectangle count. Text longer than its width is
        // neither cut nor wrapped, so a caller may pass a width of 0.
        svg.text(r.x, baseline(r), s, cls);
    }

    // For a top of 10, a height of 20 and a font of 10 the band is 7, and the baseline falls at 10
    // + 27 / 2 = 23.
    int baseline(const Rect& r) const
    {
        // Centres the font's x-height band in the rectangle.
        return r.y + (r.h + m_.font * 7 / 10) / 2;
    }

    // An icon as a placeholder that names it: a dashed square holding the
    // icon name's last part, as large as fits, the whole name as its tooltip.
    void icon(const Rect& r, const std::string& name)
    {
        svg.open("g").attr("class", "iconplace").attr("data-kind", "icon").attr("data-icon", name);
        svg.end_open();
        svg.title(name);
        svg.rect(r, "icon");
        size_t dash = name.rfind('-');
        // "window-close" shows as "close". A name ending in a dash leaves nothing to show, and the
        // square stays empty.
        std::string shown = dash == std::string::npos ? name : name.substr(dash + 1);
        const int smallest = 5;
        int size = std::min(m_.font * 3 / 4, r.h - 2);
        auto fits = [&](const std::string& s, int sz) { return text_width_at(s, sz) <= r.w - 2; };
        // The text first shrinks, one size at a time down to 5, and only then loses characters
        // from its end.
        while (size > smallest && !fits(shown, size))
            size--;
        while (!shown.empty() && !fits(shown, size))
            shown.pop_back();
        // In a square under 7 high, or with a font under 7, the size starts below 5 and no text is
        // drawn; the tooltip still has the full name.
        if (size >= smallest && !shown.empty()) {
            int w = text_width_at(shown, size);
            svg.text(r.x + (r.w - w) / 2, r.y + (r.h + size * 7 / 10) / 2, shown, "icontext", size);
        }
        svg.close("g");
    }

    // Draws the widget at `k` with everything under it; returns the index
    // after its subtree.
    size_t widget(const DialogLayout& lay, size_t k)
    {
        // The layout lists the widgets parent first, each with its depth, and this index is the
        // only position kept. The group opened here stays open until the whole subtree is drawn,
        // so the SVG nests as the widgets do.
        const WidgetBox& box = lay.widgets[k];
        const zd_widget* w = box.widget;
        bool off = w->disabled;
        std::string sfx = off ? "-off" : "";
        svg.open("g").attr("id", numbered("w", box.index)).attr("data-widget", box.index)
            .attr("data-kind", kind_name(w->kind));
        switch (w->kind) {
        case WidgetKind::frametable:
        case WidgetKind::framelist:
        case WidgetKind::button:
        case WidgetKind::radio:
            svg.attr("data-label", w->label);
            break;
        case WidgetKind::entry:
            svg.attr("data-label", w->text);
            break;
        default:
            break;
        }
        if (has_state(w->kind))
            svg.attr("data-state", off ? "disabled" : "enabled");
        if (w->kind == WidgetKind::radio)
            svg.attr("data-chosen", w->chosen ? "yes" : "no").attr("data-value", w->value);
        // For an ilist data-chosen is a row number, -1 when no row is selected, and not the yes or
        // no of a radio.
        if (w->kind == WidgetKind::ilist)
            svg.attr("data-chosen", w->selected).attr("data-rows", static_cast<int>(w->rows.size()));
        // An icon widget is left out here because icon() writes the same attribute on its own
        // group.
        if (!w->icon.empty() && w->kind == WidgetKind::button)
            svg.attr("data-icon", w->icon);
        // A top widget has no parent, and placement_of reads the parent without a check.
        std::string cell = w->parent ? placement_of(w) : "";
        if (!cell.empty())
            svg.attr("data-cell", cell);
        svg.end_open();
        if (!cell.empty())
            svg.title(cell);

        const Rect& r = box.rect;
        switch (w->kind) {
        case WidgetKind::list:
            svg.rect(r, "layout");
            break;
        case WidgetKind::table:
        case WidgetKind::frametable:
            if (w->kind == WidgetKind::table)
                svg.rect(r, "layout");
            else
                frame(box);
            // Cells come before the child widgets, which therefore paint over the dashed outlines.
            for (const Rect& c : box.cells)
                svg.rect(c, "cell");
            break;
        case WidgetKind::framelist:
            frame(box);
            break;
        case WidgetKind::button:
            svg.rect(r, "button" + sfx, std::max(1, m_.spacing / 2 + 1));
            if (!w->icon.empty())
                icon(box.icon, w->icon);
            text_in(box.text, w->label, "label" + sfx);
            break;
        case WidgetKind::entry:
            svg.rect(r, "entry" + sfx);
            text_in(Rect{r.x + m_.entry_pad, r.y, r.w - 2 * m_.entry_pad, r.h}, w->text, "label" + sfx);
            break;
        case WidgetKind::radio: {
            svg.rect(r, "layout");
            // With a diameter of 14 the circle has radius 7 and the dot 3. The dot is at least 1,
            // so a chosen radio still shows at a small scale.
            int rad = m_.radio_d / 2;
            int cx = r.x + rad, cy = r.y + r.h / 2;
            svg.open("circle").attr("class", "radio" + sfx).attr("cx", cx).attr("cy", cy).attr("r", rad);
            svg.end_empty();
            if (w->chosen) {
                svg.open("circle").attr("class", "dot" + sfx).attr("cx", cx).attr("cy", cy)
                    .attr("r", std::max(1, rad / 2));
                svg.end_empty();
            }
            text_in(Rect{r.x + m_.radio_d + m_.gap, r.y, r.w - m_.radio_d - m_.gap, r.h}, w->label,
                    "label" + sfx);
            break;
        }
        case WidgetKind::icon:
            icon(r, w->icon);
            break;
        case WidgetKind::ilist:
            svg.rect(r, "list" + sfx);
            rows(box, sfx);
            break;
        }
        // Deeper entries that follow belong to this widget, and each call skips what it drew. With
        // depths 0, 1, 2, 1 the first widget draws entry 1, which draws entry 2 and returns 3;
        // entry 3 is then drawn here and 4 returned.
        size_t next = k + 1;
        while (next < lay.widgets.size() && lay.widgets[next].depth > box.depth)
            next = widget(lay, next);
        svg.close("g");
        return next;
    }

    void frame(const WidgetBox& box)
    {
        svg.rect(box.rect, "frame", std::max(1, m_.spacing / 2 + 1));
        // The title is centred in the strip of height frame_title at the top of the frame.
        svg.text(box.rect.x + m_.frame_pad, box.rect.y + (m_.frame_title + m_.font * 7 / 10) / 2,
                 box.widget->label, "frametitle");
    }

    void rows(const WidgetBox& box, const std::string& sfx)
    {
        const zd_widget* w = box.widget;
        // Boxes and rows match by position, so the layout must come from the list as it is now: a
        // list that has since lost rows would be read past its end.
        for (size_t n = 0; n < box.rows.size(); n++) {
            const IlistRow& row = w->rows[n];
            const RowBox& rb = box.rows[n];
            bool chosen = static_cast<int>(n) == w->selected;
            // A header stays a header even when it is the selected row. The state is written
            // without "-off"; the list's own data-state tells whether it is disabled.
            const char* state = row.header ? "header" : chosen ? "chosen" : "row";
            svg.open("g").attr("id", numbered("w", box.index).append(numbered("-r", static_cast<int>(n))))
                .attr("data-kind", "row").attr("data-row", static_cast<int>(n)).attr("data-state", state)
                .attr("data-label", row.label);
            if (!row.header)
                svg.attr("data-value", row.value);
            svg.end_open();
            std::string band = row.header ? "header" : chosen ? "chosen" : "row";
            svg.rect(rb.rect, band + sfx);
            if (row.icon && rb.icon.w > 0)
                icon(rb.icon, row.icon->icon);
            std::string cls = row.header ? "headertext" : chosen ? "chosentext" : "label";
            text_in(rb.text, row.label, cls + sfx);
            svg.close("g");
        }
    }

    static std::string placement_of(const zd_widget* w)
    {
        // Finds the child by address among its parent's placements. An empty result, for an empty
        // cell or no match, makes the caller leave out both attribute and tooltip.
        for (const Placement& p : w->parent->children)
            if (p.child == w)
                return p.cell;
        return "";
    }

    void dialog(const zd_config_dialog* cfd, const DialogLayout& lay)
    {
        svg.open("g").attr("id", "dialog").attr("data-kind", "dialog").attr("data-class", cfd->class_name)
            .attr("data-title", cfd->title).attr("data-icon", cfd->icon);
        svg.end_open();
        svg.rect(lay.window, "window");
        svg.rect(lay.titlebar, "titlebar");
        icon(lay.title_icon, cfd->icon);
        text_in(Rect{lay.title_icon.right() + m_.gap, lay.titlebar.y, 0, lay.titlebar.h}, cfd->title,
                "titletext");
        // Each call returns the index after its subtree, so k steps from one top widget to the
        // next and nothing is drawn twice.
        for (size_t k = 0; k < lay.widgets.size();)
            k = widget(lay, k);
        for (const auto& [label, r] : lay.host_buttons) {
            svg.open("g").attr("data-kind", "host-button").attr("data-label", label);
            svg.end_open();
            svg.rect(r, "button", std::max(1, m_.spacing / 2 + 1));
            int w = m_.text_width(label);
            // Centres the label by moving its left edge: a button 80 wide with a label of 50
            // starts the text 15 in.
            text_in(Rect{r.x + (r.w - w) / 2, r.y, w, r.h}, label, "label");
            svg.close("g");
        }
        svg.close("g");
    }

    void prompt(const PromptInfo& p, const std::vector<TextLine>& lines, const PromptLayout& lay,
                int number, bool transient)
    {
        svg.open("g").attr("id", numbered("prompt", number)).attr("data-kind", "prompt")
            .attr("data-class", p.class_name).attr("data-title", p.title).attr("data-icon", p.icon)
            .attr("data-transient-for", transient ? "dialog" : "none");
        svg.end_open();
        // A borderless window shows no title bar: its title goes above it.
        text_in(lay.caption, p.title, "caption");
        svg.rect(lay.window, "prompt");
        icon(lay.icon, p.icon);
        for (size_t k = 0; k < lines.size(); k++) {
            // Written out here because Svg::text escapes its whole string and could not hold the
            // tspan elements. Each line has its own place in lay.lines, at the same index as its
            // text.
            svg.open("text").attr("class", "label").attr("x", lay.lines[k].x).attr("y", baseline(lay.lines[k]));
            svg.end_open();
            // The pieces carry no x, so each starts where the one before ends. Nothing is written
            // between them, as white space would show in the line.
            for (const TextPiece& piece : lines[k]) {
                if (piece.emphasis)
                    svg.out += "<tspan class=\"em\">" + xml_escape(piece.text) + "</tspan>";
                else
                    svg.out += xml_escape(piece.text);
            }
            svg.close("text");
        }
        svg.close("g");
    }

private:
    // Held by reference: the metrics must outlive the drawing.
    const Metrics& m_;
};

}  // namespace

std::string draw_dialog(zd_config_dialog* cfd)
{
    State& st = state();
    // The table is asked about the address before anything behind it is read, so a pointer to a
    // closed dialog gives an empty string, as null does.
    if (!cfd || !st.config_dialogs.count(cfd))
        return "";
    Metrics m(zd_scale);
    DialogLayout lay = lay_out_dialog(cfd, m, m.margin, m.margin);

    // The prompts of this dialog (or of none) that are on the screen, in
    // the order they were made.
    std::vector<PromptInfo> shown;
    zd_xwin own = cfd->dialog->win.xwin;
    for (const PromptInfo& p : prompts()) {
        // Zero means the prompt is tied to no window. Prompts tied to another dialog are left out.
        zd_xwin parent = window_info(p.xwin).transient_for;
        if (p.shown && (parent == own || parent == 0))
            shown.push_back(p);
    }
    std::sort(shown.begin(), shown.end(), [](const PromptInfo& a, const PromptInfo& b) { return a.xwin < b.xwin; });

    int width = lay.window.right() + m.margin;
    int height = lay.window.bottom() + m.margin;
    std::vector<std::vector<TextLine>> texts;
    std::vector<PromptLayout> places;
    // Prompts stack downwards in a column to the right of the dialog. With a margin of 10 and a
    // window ending at 210, they start at x 230, and each begins 10 below the one before. The
    // picture widens and lengthens to take them in.
    int py = m.margin;
    for (const PromptInfo& p : shown) {
        texts.push_back(prompt_lines(p.text));
        places.push_back(lay_out_prompt(p, texts.back(), m, lay.window.right() + 2 * m.margin, py));
        py = places.back().window.bottom() + m.margin;
        width = std::max(width, places.back().window.right() + m.margin);
        height = std::max(height, places.back().window.bottom() + m.margin);
    }

    Drawing d(m);
    Svg& svg = d.svg;
    svg.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The viewBox equals the size, so one unit is one pixel. The scale is rounded, not cut, to a
    // whole percentage: 1.5 gives "150%", and a product just under a whole number does not lose
    // one.
    svg.open("svg").attr("xmlns", "http://www.w3.org/2000/svg").attr("width", width).attr("height", height)
        .attr("viewBox", "0 0 " + num(width) + " " + num(height))
        .attr("font-family", "DejaVu Sans Mono, Liberation Mono, monospace").attr("font-size", m.font)
        .attr("data-scale", num(static_cast<int>(std::lround(m.scale * 100))) + "%");
    svg.end_open();
    svg.out += "\n";
    svg.title(cfd->title);
    // The style text goes in unescaped, which works because it holds no < or &.
    svg.out += "<style>" + std::string(style) + "</style>\n";
    // The backdrop covers the whole picture, so it has to be painted before everything else.
    svg.rect(Rect{0, 0, width, height}, "backdrop");
    d.dialog(cfd, lay);
    // The three lists were filled in step, so one index fits all of them and also numbers the
    // group, from prompt0.
    for (size_t k = 0; k < shown.size(); k++)
        d.prompt(shown[k], texts[k], places[k], static_cast<int>(k),
                 window_info(shown[k].xwin).transient_for == own);
    svg.close("svg");
    return svg.out;
}

Script::StepInfo draw_step()
{
    return {"draw FILE.svg|-", 1, 1, [](Script& s, const std::vector<std::string>& a) {
                zd_config_dialog* cfd = s.current();
                if (!cfd) {
                    s.failure = "no dialog is open";
                    return false;
                }
                // The picture is made before the file is opened, and with no dialog open the step
                // has already failed, so an existing file is not emptied for nothing.
                std::string picture = draw_dialog(cfd);
                if (a[0] == "-") {
                    s.out << picture;
                    return true;
                }
                std::ofstream file(a[0], std::ios::binary | std::ios::trunc);
                if (file)
                    file << picture;
                // Closing flushes what is still buffered, and a full disk may show only then. Left
                // to the destructor, that failure would go unseen and the step would pass.
                if (file)
                    file.close();
                if (!file) {
                    s.failure = "cannot write " + a[0] + ": " + std::strerror(errno);
                    return false;
                }
                return true;
            }};
}

}  // namespace zdh

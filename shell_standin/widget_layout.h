// Where the widgets of a configuration dialog and an open prompt would
// sit on the screen: every widget measured from its label, text, rows and
// the minimum size the module gave it, then placed in its box, table or
// frame by the cell, fill and expand values the host recorded when the
// module appended it. The theme's sizes (text, paddings, button heights)
// follow the display scale; sizes the module gives in pixels (icon sizes
// of lists, minimum sizes) are taken as given, since the module scales
// those itself where it wants them scaled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state.h"

namespace zdh {

// Decodes the UTF-8 character at s[i] and moves i past it; a byte that
// starts no valid character gives U+FFFD and moves i by one.
char32_t next_char(std::string_view s, size_t& i);

// Width of a text at a font size in the picture's monospace font: one
// advance a character, two for a wide (East Asian) one, none for a
// combining mark.
int text_width_at(std::string_view utf8, int font);

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

// The theme's sizes at one display scale, in whole pixels.
struct Metrics {
    explicit Metrics(double scale);
    double scale;
    int font, line, gap, spacing;
    int button_h, button_pad, button_icon;
    int entry_h, entry_pad, entry_min_w;
    int radio_h, radio_d;
    int row_pad, row_vpad, header_h;
    int frame_title, frame_pad;
    int titlebar, window_pad, margin;
    int text_width(std::string_view utf8) const { return text_width_at(utf8, font); }
};

// Where a child sits in its parent, read back from what the host recorded
// of the append call.
struct Cell {
    bool table = false;  // a table cell (else a box or frame list slot)
    int col = 0, row = 0, colspan = 1, rowspan = 1;
    bool fill_w = true, fill_h = true, expand_w = true, expand_h = true;
    double align = 0.5;  // across the box, for a child that does not fill
};
Cell parse_cell(const std::string& recorded);

struct RowBox {
    Rect rect, icon, text;
};

struct WidgetBox {
    const zd_widget* widget = nullptr;
    int index = 0;   // in tree order, as `print dialog` lists the widgets
    int depth = 0;
    Rect rect;
    Rect inner;               // frames: where their content goes
    Rect icon;                // buttons with an icon
    Rect text;                // buttons: the label beside the icon
    std::vector<Rect> cells;  // tables: the grid's cells, row by row
    std::vector<RowBox> rows; // icon lists: one per row, headers included
};

struct DialogLayout {
    Rect window, titlebar, title_icon, body;
    std::vector<WidgetBox> widgets;  // tree order
    std::vector<std::pair<std::string, Rect>> host_buttons;  // the dialog's OK, Apply, Close
};

// Lays out the dialog with its top widget at its natural size, the window
// at (x, y).
DialogLayout lay_out_dialog(const zd_config_dialog* cfd, const Metrics& m, int x, int y);

// A prompt's text split at its line breaks, each line a run of pieces
// with or without emphasis; other markup is dropped.
struct TextPiece {
    std::string text;
    bool emphasis = false;
};
using TextLine = std::vector<TextPiece>;
std::vector<TextLine> prompt_lines(const std::string& markup);

struct PromptLayout {
    Rect caption, window, icon;
    std::vector<Rect> lines;
};
PromptLayout lay_out_prompt(const PromptInfo& p, const std::vector<TextLine>& lines,
                            const Metrics& m, int x, int y);

}  // namespace zdh

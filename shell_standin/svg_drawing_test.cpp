// The pictures of the dialogs: read back with a real XML parser (libxml2)
// and rendered with a real SVG renderer (rsvg-convert), checked against
// what `print dialog` lists and against the cells the module asked for.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host.h"
#include "module_test_support.h"
#include "svg_drawing.h"
#include "testkit.h"

namespace {

// ---- reading the pictures back --------------------------------------------------

struct Element {
    std::string name;
    std::map<std::string, std::string> attrs;
    std::string text;  // all text inside, tspans included
    std::vector<Element> kids;

    // A missing attribute and an empty one both read as "" here. Where the difference matters, as
    // in find(), ask has() first.
    std::string attr(const std::string& n) const
    {
        auto it = attrs.find(n);
        return it == attrs.end() ? std::string() : it->second;
    }
    bool has(const std::string& n) const { return attrs.count(n) != 0; }
};

// libxml2 documents are released with xmlFreeDoc, not delete, so the unique_ptr in parse_xml needs
// its own deleter.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// Copies a node and everything below it into plain values. Nothing in the result points into the
// libxml2 tree, so it stays usable after parse_xml has freed the document.
Element convert(xmlNode* node)
{
    Element e;
    e.name = reinterpret_cast<const char*>(node->name);
    for (xmlAttr* a = node->properties; a; a = a->next) {
        // The last argument 1 makes libxml2 resolve entities, so &amp;amp; in the file reads back
        // as &amp;. The string is a fresh allocation that must go back through xmlFree, and it is
        // null for an attribute with no content.
        xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
        e.attrs[reinterpret_cast<const char*>(a->name)] = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
    }
    // The content is gathered from all descendants, so a label split over several tspans still
    // compares as one string. This too is an allocation to free.
    xmlChar* content = xmlNodeGetContent(node);
    e.text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    // Text and comment nodes are left out. Kids keep document order, which bounds() and the row
    // comparison in check_widgets depend on.
    for (xmlNode* c = node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            e.kids.push_back(convert(c));
    return e;
}

// Swallows libxml2's own printing to standard error. The message is still recorded and is fetched
// with xmlGetLastError in parse_xml.
void silent(void*, const char*, ...) {}

// Parses an XML document strictly (no network, no entities from outside);
// false with the parser's message when it is not well-formed.
bool parse_xml(const std::string& text, Element& root, std::string& why)
{
    xmlSetGenericErrorFunc(nullptr, silent);
    // Recovery mode is not asked for, so a malformed document gives null and not a half-built
    // tree. The encoding given here takes precedence over the one the document declares.
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "picture.svg", "UTF-8", XML_PARSE_NONET));
    if (!doc) {
        const xmlError* e = xmlGetLastError();
        why = e && e->message ? e->message : "not well-formed";
        return false;
    }
    // This is the one place root is written. After a failure it is as the caller passed it in, and
    // check_picture takes an empty name as the sign that parsing failed.
    root = convert(xmlDocGetRootElement(doc.get()));
    return true;
}

// Lists the element first and then its descendants in document order. The pointers refer into e,
// so they hold only while that tree lives and its kids are not changed.
void all_of(const Element& e, std::vector<const Element*>& out)
{
    out.push_back(&e);
    for (const Element& k : e.kids)
        all_of(k, out);
}

// Searches the whole tree, the root included, and returns matches in document order. They point
// into root, so root must outlive them. The has() check keeps a search for "" from matching
// elements that lack the attribute.
std::vector<const Element*> find(const Element& root, const std::string& attr, const std::string& value)
{
    std::vector<const Element*> all, out;
    all_of(root, all);
    for (const Element* e : all)
        if (e->has(attr) && e->attr(attr) == value)
            out.push_back(e);
    return out;
}

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    // The edge is exclusive: a box at x 10 with width 5 has right() 15, and a neighbour starting
    // at 15 touches it without overlapping.
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

Box box_of(const Element& rect)
{
    // atoi turns a missing attribute into 0 and drops a fraction, so comparisons are made in whole
    // units.
    return Box{std::atoi(rect.attr("x").c_str()), std::atoi(rect.attr("y").c_str()),
               std::atoi(rect.attr("width").c_str()), std::atoi(rect.attr("height").c_str())};
}

// A widget's or row's bounds: the first rectangle it draws.
Box bounds(const Element& g)
{
    for (const Element& k : g.kids)
        if (k.name == "rect")
            return box_of(k);
    // ADD_FAILURE marks the test as failed but does not stop it; the caller goes on with an empty
    // box at 0,0.
    ADD_FAILURE() << "no rectangle in " << g.attr("id");
    return Box{};
}

// ---- what `print dialog` lists -------------------------------------------------

struct Listed {
    int depth = 0;
    std::string kind, label, state, cell;
    bool quoted = false;
    bool chosen = false;  // radios
    std::vector<std::string> rows;  // ilists: "== header ==", "> chosen", "label"
};

// Gives the text after the first open character up to the next close character, or "" when either
// is absent. Searching for close from a + 1 lets both be the same character, as with quotes.
std::string between(const std::string& s, char open, char close, size_t from = 0)
{
    size_t a = s.find(open, from);
    if (a == std::string::npos)
        return "";
    size_t b = s.find(close, a + 1);
    return b == std::string::npos ? "" : s.substr(a + 1, b - a - 1);
}

// Turns the text listing back into records. A widget's position in the result is the number the
// picture carries in data-widget, so the order must not be changed; list rows are attached to
// their widget and take no number.
std::vector<Listed> listed_widgets(zd_config_dialog* cfd)
{
    std::vector<Listed> out;
    std::istringstream in(zdh::print_dialog(cfd));
    std::string line;
    std::getline(in, line);  // the dialog itself
    while (std::getline(in, line)) {
        size_t lead = line.find_first_not_of(' ');
        std::string rest = line.substr(lead);
        if (rest[0] == '>' || std::isdigit(static_cast<unsigned char>(rest[0]))) {
            // A row of the last list: "> 3 "label" value=..." or "  4 == header ==".
            bool chosen = rest[0] == '>';
            // Skips the row number. In "> 3 "label"" the search starts at the digit, finds the
            // blank at index 3 and leaves the text from the quote on; in "4 == header ==" it
            // starts at 0 and leaves "== header ==".
            std::string body = rest.substr(rest.find(' ', chosen ? 2 : 0) + 1);
            // A header is kept with its marks up to the last " ==", and whatever follows is
            // dropped. Other rows are reduced to their quoted label.
            std::string row = body.rfind("== ", 0) == 0 ? body.substr(0, body.rfind(" ==") + 3)
                                                        : between(body, '"', '"');
            // Rows belong to the widget line read last, so a row can only come after some widget
            // line.
            out.back().rows.push_back((chosen ? "> " : "") + row);
            continue;
        }
        Listed w;
        // Each level is indented by two blanks: four leading blanks give depth 2.
        w.depth = static_cast<int>(lead) / 2;
        w.kind = rest.substr(0, rest.find(' '));
        // Tells an empty label, printed as "", from no label at all. The quote has to come before
        // the bracketed cell; with no bracket, find gives npos, which is larger than any position.
        w.quoted = rest.find('"') != std::string::npos && rest.find('"') < rest.find('[');
        if (w.quoted)
            w.label = between(rest, '"', '"');
        // s + 1 drops the blank that is part of the search text. A widget with neither word keeps
        // an empty state, which matches a picture element without data-state.
        for (const char* s : {" enabled", " disabled"})
            if (rest.find(s) != std::string::npos)
                w.state = s + 1;
        w.chosen = w.kind == "radio" && rest.find(" chosen") != std::string::npos;
        w.cell = between(rest, '[', ']');
        out.push_back(w);
    }
    return out;
}

// The cell values of a table child: col, row, colspan, rowspan, fill across.
struct CellOf {
    // Positions count from zero, and a span of 1 means the child's own cell only.
    int col = 0, row = 0, cols = 1, rows = 1, fill_w = 1;
};
// Reads for example "cell 0,1 span 2x1 fill 1,0 expand 1,1" as column 0, row 1, two columns, one
// row, filling across. It is true only when all eight numbers were read; on failure c may be
// partly filled.
bool cell_of(const std::string& cell, CellOf& c)
{
    // These three are read only so that the count proves the text has its full form.
    int fh, ew, eh;
    return std::sscanf(cell.c_str(), "cell %d,%d span %dx%d fill %d,%d expand %d,%d", &c.col, &c.row, &c.cols,
                       &c.rows, &c.fill_w, &fh, &ew, &eh) == 8;
}

// ---- running programs ------------------------------------------------------------

std::string on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return dir + "/" + name;
    return "";
}

tk::RunResult run_program(std::vector<std::string> argv, const std::string& input = "")
{
    tk::SpawnOptions o;
    o.argv = std::move(argv);
    return tk::run(o, input, 30000);
}

// A directory that lives as long as the object. Use it as a plain local and do not copy it, since
// each copy would remove the same directory when it goes. An empty path means that creation
// failed.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/svg-drawing-XXXXXX";
        if (mkdtemp(tmpl))
            path = tmpl;
    }
    ~TempDir()
    {
        // The overload with an error code reports failures there instead of throwing, which a
        // destructor must not do.
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// Renders an SVG file with rsvg-convert; the PNG's width and height, or
// -1, -1 with the renderer's complaint.
std::pair<int, int> render(const std::string& svg_text, std::string& why)
{
    std::string rsvg = on_path("rsvg-convert");
    // A missing renderer gives -1, -1 like any other failure, so check_rendering fails with this
    // reason and the test is not silently skipped.
    if (rsvg.empty()) {
        why = "rsvg-convert is not installed (tools/deps installs librsvg2-bin)";
        return {-1, -1};
    }
    TempDir dir;
    std::string svg = dir.path + "/picture.svg", png = dir.path + "/picture.png";
    if (!tk::write_file(svg, svg_text)) {
        why = "cannot write " + svg;
        return {-1, -1};
    }
    auto r = run_program({rsvg, "-o", png, svg});
    if (!r.status.exited || r.status.code != 0) {
        why = "rsvg-convert: " + tk::describe(r.status) + " " + r.err;
        return {-1, -1};
    }
    auto data = tk::read_file(png);
    // A PNG starts with an 8-byte signature, then the length and type of its header chunk, then
    // width at offset 16 and height at 20, so 24 bytes are the least that can be read. The
    // comparison starts at 1 because the first signature byte is not ASCII.
    if (!data || data->size() < 24 || data->compare(1, 3, "PNG") != 0) {
        why = "rsvg-convert wrote no PNG";
        return {-1, -1};
    }
    // PNG numbers are big-endian: the bytes 00 00 01 40 give 320. They are read as unsigned char,
    // since a signed byte from 0x80 up would spread its sign over the higher bits.
    auto be32 = [&](size_t at) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data->data()) + at;
        return static_cast<int>((p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
    };
    return {be32(16), be32(20)};
}

// ---- escaping --------------------------------------------------------------------

TEST(XmlEscape, EveryTextSurvivesTheParserAsItsVisibleForm)
{
    // escaped is the exact output and read_back is what a parser makes of it. Broken UTF-8 costs
    // one U+FFFD per byte, so the cut two-byte piece gives two, while U+FFFE is well-formed as
    // three bytes and gives just one.
    struct Case {
        std::string raw, escaped, read_back;
    } cases[] = {
        {"Add Binding", "Add Binding", "Add Binding"},
        {"<None>", "&lt;None&gt;", "<None>"},
        {"Tom & \"Jerry\" 'n'", "Tom &amp; &quot;Jerry&quot; &apos;n&apos;", "Tom & \"Jerry\" 'n'"},
        {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d", "a\tb\nc\rd"},
        // Control characters XML cannot carry become their pictures.
        {std::string("nul\0", 4) + "\x01\x1b\x7f", "nul\u2400\u2401\u241b\u2421", "nul\u2400\u2401\u241b\u2421"},
        {"\xc2\x85", "\ufffd", "\ufffd"},  // NEXT LINE, a C1 control
        // Translations in UTF-8 pass unchanged; broken UTF-8 does not break the file.
        {"Tastenk\xc3\xbcrzel \xe6\x8c\x89\xe9\x94\xae", "Tastenk\xc3\xbcrzel \xe6\x8c\x89\xe9\x94\xae",
         "Tastenk\xc3\xbcrzel \xe6\x8c\x89\xe9\x94\xae"},
        {"Latin-1 \xe4!", "Latin-1 \ufffd!", "Latin-1 \ufffd!"},
        {"cut \xe6\x8c", "cut \ufffd\ufffd", "cut \ufffd\ufffd"},
        {"\xc0\xaf overlong", "\ufffd\ufffd overlong", "\ufffd\ufffd overlong"},
        {"\xed\xa0\x80 surrogate", "\ufffd\ufffd\ufffd surrogate", "\ufffd\ufffd\ufffd surrogate"},
        {"\xef\xbf\xbe", "\ufffd", "\ufffd"},  // U+FFFE, no XML character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        std::string e = zdh::xml_escape(c.raw);
        EXPECT_EQ(e, c.escaped);
        Element root;
        std::string why;
        // The text is tried in both places because the parser treats them differently: a literal
        // tab or line feed in an attribute would become a blank, and a literal carriage return in
        // text would become a line feed. Character references survive both.
        ASSERT_TRUE(parse_xml("<t a=\"" + e + "\">" + e + "</t>", root, why)) << why;
        EXPECT_EQ(root.attr("a"), c.read_back);
        EXPECT_EQ(root.text, c.read_back);
    }
}

// ---- the three dialogs -----------------------------------------------------------

class DialogPictures : public zdt::ModuleTest {
protected:
    // Draws the dialog, parses the picture and checks it against what
    // `print dialog` lists; returns the parsed picture.
    Element check_picture(zd_config_dialog* cfd)
    {
        std::string svg = zdh::draw_dialog(cfd);
        Element root;
        std::string why;
        EXPECT_TRUE(parse_xml(svg, root, why)) << why;
        // The parse failure is already recorded, and further checks on an empty tree would only
        // add noise. ASSERT_TRUE cannot be used above, because it returns without a value.
        if (root.name.empty())
            return root;
        EXPECT_EQ(root.name, "svg");
        check_widgets(root, cfd);
        check_layout(root, cfd);
        check_rendering(root, svg);
        return root;
    }

    void check_widgets(const Element& root, zd_config_dialog* cfd)
    {
        std::vector<Listed> listed = listed_widgets(cfd);
        ASSERT_FALSE(listed.empty());
        for (size_t i = 0; i < listed.size(); i++) {
            const Listed& w = listed[i];
            SCOPED_TRACE(w.kind + " \"" + w.label + "\" #" + std::to_string(i));
            auto found = find(root, "data-widget", std::to_string(i));
            ASSERT_EQ(found.size(), 1u);
            const Element& g = *found[0];
            EXPECT_EQ(g.attr("data-kind"), w.kind);
            if (w.quoted) {
                EXPECT_EQ(g.attr("data-label"), w.label);
                // Once in the whole picture among widgets of its kind.
                size_t same = 0, drawn = 0;
                // Several widgets of one kind may share a label, so the expected count comes from
                // the listing: two equal buttons must be drawn exactly twice.
                for (const Listed& o : listed)
                    same += o.kind == w.kind && o.quoted && o.label == w.label;
                for (const Element* e : find(root, "data-label", w.label))
                    drawn += e->attr("data-kind") == w.kind;
                EXPECT_EQ(drawn, same);
                // And written out in the widget's own text.
                bool written = w.label.empty();
                // The whole text is compared, so a shortened label does not count. An empty label
                // has nothing to draw and passes from the start.
                for (const Element& k : g.kids)
                    written |= k.name == "text" && k.text == w.label;
                EXPECT_TRUE(written) << "the label is not drawn";
            }
            EXPECT_EQ(g.attr("data-state"), w.state);
            bool greyed = false;
            // Looks for a class with the ending "-off" after at least one other character, on
            // direct kids only. The comparison below works both ways: a disabled widget needs such
            // a kid, and any other widget must have none.
            for (const Element& k : g.kids) {
                std::string cls = k.attr("class");
                greyed |= cls.size() > 4 && cls.compare(cls.size() - 4, 4, "-off") == 0;
            }
            EXPECT_EQ(greyed, w.state == "disabled");
            if (w.kind == "radio") {
                EXPECT_EQ(g.attr("data-chosen"), w.chosen ? "yes" : "no");
            }
            if (w.kind == "ilist") {
                std::vector<std::string> rows;
                for (const Element& k : g.kids) {
                    if (k.attr("data-kind") != "row")
                        continue;
                    // Rows are rebuilt in the form listed_widgets stores, so one comparison of the
                    // two lists checks their number, order, headers and the chosen row together.
                    std::string label = k.attr("data-label"), state = k.attr("data-state");
                    rows.push_back(state == "header"   ? "== " + label + " =="
                                   : state == "chosen" ? "> " + label
                                                       : label);
                    bool written = false;
                    for (const Element& t : k.kids)
                        written |= t.name == "text" && t.text == label;
                    EXPECT_TRUE(written) << "row " << label << " is not drawn";
                }
                EXPECT_EQ(rows, w.rows);
            }
        }
    }

    // Children of a table keep their cells' order across and down, a span
    // covers the cells it spans, and every widget lies inside its parent.
    void check_layout(const Element& root, zd_config_dialog* cfd)
    {
        std::vector<Listed> listed = listed_widgets(cfd);
        // at(0) throws for a widget that is not drawn, where [0] would read past the end of an
        // empty vector.
        auto rect_of = [&](size_t i) { return bounds(*find(root, "data-widget", std::to_string(i)).at(0)); };
        for (size_t p = 0; p < listed.size(); p++) {
            std::vector<size_t> kids;
            // The listing puts each parent before its descendants, so the scan stops at the first
            // line no deeper than the parent. With depths 0, 1, 2, 1 the kids of the first entry
            // are the second and the fourth.
            for (size_t k = p + 1; k < listed.size() && listed[k].depth > listed[p].depth; k++)
                if (listed[k].depth == listed[p].depth + 1)
                    kids.push_back(k);
            Box outer = rect_of(p);
            for (size_t k : kids) {
                Box in = rect_of(k);
                EXPECT_TRUE(in.x >= outer.x && in.y >= outer.y && in.right() <= outer.right() &&
                            in.bottom() <= outer.bottom())
                    << listed[k].kind << " " << listed[k].label << " outside its " << listed[p].kind;
            }
            if (listed[p].kind != "table" && listed[p].kind != "frametable")
                continue;
            // The drawn grid: one rectangle a cell, row by row.
            const Element& table = *find(root, "data-widget", std::to_string(p)).at(0);
            std::vector<Box> grid;
            for (const Element& k : table.kids)
                if (k.attr("class") == "cell")
                    grid.push_back(box_of(k));
            // The grid reaches as far as the furthest span: a child in column 1 spanning 2 makes
            // three columns. A table without children must have no cells drawn.
            int ncols = 0, nrows = 0;
            for (size_t k : kids) {
                CellOf c;
                ASSERT_TRUE(cell_of(listed[k].cell, c)) << listed[k].cell;
                ncols = std::max(ncols, c.col + c.cols);
                nrows = std::max(nrows, c.row + c.rows);
            }
            ASSERT_EQ(grid.size(), static_cast<size_t>(ncols * nrows));
            // Cells are stored row after row, so column 1 of row 2 in a three-column table is
            // index 7. The size assertion above keeps the index in range.
            auto at = [&](int col, int row) { return grid[static_cast<size_t>(row * ncols + col)]; };
            // Both orders of each pair come up, so testing one direction is enough. Pairs that
            // share a column are not compared across: a child in column 0 spanning 2 is held
            // against column 2, not column 1.
            for (size_t a : kids)
                for (size_t b : kids) {
                    CellOf ca, cb;
                    // The results need no check, as the loop above has asserted that each of these
                    // cells parses.
                    cell_of(listed[a].cell, ca);
                    cell_of(listed[b].cell, cb);
                    SCOPED_TRACE(listed[a].cell + " / " + listed[b].cell);
                    if (ca.col + ca.cols <= cb.col) {
                        EXPECT_LE(rect_of(a).right(), rect_of(b).x)
                            << listed[a].label << " not left of " << listed[b].label;
                    }
                    if (ca.row + ca.rows <= cb.row) {
                        EXPECT_LE(rect_of(a).bottom(), rect_of(b).y)
                            << listed[a].label << " not above " << listed[b].label;
                    }
                }
            for (size_t k : kids) {
                CellOf c;
                cell_of(listed[k].cell, c);
                // A child that does not fill may be narrower than its cell, so its edges are not
                // tied to the grid.
                if (!c.fill_w)
                    continue;
                Box r = rect_of(k);
                EXPECT_EQ(r.x, at(c.col, c.row).x) << listed[k].cell;
                // The right edge belongs to the last column covered: column 1 with span 2 must end
                // where column 2 ends.
                EXPECT_EQ(r.right(), at(c.col + c.cols - 1, c.row).right()) << listed[k].cell;
            }
        }
    }

    void check_rendering(const Element& root, const std::string& svg)
    {
        int w = std::atoi(root.attr("width").c_str()), h = std::atoi(root.attr("height").c_str());
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        // With the viewBox equal to the size, one drawing unit is one pixel. That is why the
        // rectangles can be held against w and h, and why the PNG must have exactly these
        // dimensions.
        EXPECT_EQ(root.attr("viewBox"), "0 0 " + std::to_string(w) + " " + std::to_string(h));
        std::vector<const Element*> all;
        all_of(root, all);
        for (const Element* e : all)
            if (e->name == "rect") {
                Box b = box_of(*e);
                EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.right() <= w && b.bottom() <= h) << "a rectangle off the picture";
            }
        std::string why;
        auto [pw, ph] = render(svg, why);
        EXPECT_EQ(pw, w) << why;
        EXPECT_EQ(ph, h) << why;
    }

    static Element parse_only(zd_config_dialog* cfd)
    {
        Element root;
        std::string why;
        EXPECT_TRUE(parse_xml(zdh::draw_dialog(cfd), root, why)) << why;
        return root;
    }

    // A failure here does not stop the test, so callers assert the result again before they use
    // it.
    zd_config_dialog* open(const std::string& path)
    {
        zd_config_dialog* cfd = zdh::open_item(path);
        EXPECT_NE(cfd, nullptr) << path;
        return cfd;
    }
};

TEST_F(DialogPictures, KeyBindingsEmptyWithDefaultsAndChosen)
{
    zd_config_dialog* cfd = open("keyboard_and_mouse/key_bindings");
    ASSERT_TRUE(cfd);
    Element empty = check_picture(cfd);
    ASSERT_TRUE(zdh::press(zdh::button(cfd, "Restore Default Bindings")));
    Element full = check_picture(cfd);
    // The bindings make the left frame taller than the right column: the
    // room goes to the row that expands (the action list's frame), not to
    // the one that does not (the parameters' frame).
    auto frame = [](const Element& root, const std::string& title) {
        // The kind is checked as well, because other widgets may carry the same label as the
        // frame.
        for (const Element* e : find(root, "data-label", title))
            if (e->attr("data-kind") == "framelist")
                return bounds(*e);
        return Box{};
    };
    EXPECT_GT(frame(full, "Action").h, frame(empty, "Action").h);
    EXPECT_EQ(frame(full, "Action Params").h, frame(empty, "Action Params").h);
    ASSERT_TRUE(zdh::choose(zdh::ilists(cfd)[0], 3));
    Element root = check_picture(cfd);
    // The chosen row is the one drawn highlighted.
    auto chosen = find(root, "data-state", "chosen");
    ASSERT_EQ(chosen.size(), 2u);  // the binding and its action
    // Matches come in document order, so the first one is the row in the binding list.
    EXPECT_EQ(chosen[0]->attr("data-label"), zdh::rows(zdh::ilists(cfd)[0])[3].label);
    EXPECT_EQ(chosen[0]->kids.at(0).attr("class"), "chosen");
}

TEST_F(DialogPictures, MouseBindingsWithRadiosAndRowIcons)
{
    zd_config_dialog* cfd = open("keyboard_and_mouse/mouse_bindings");
    ASSERT_TRUE(cfd);
    check_picture(cfd);
    ASSERT_TRUE(zdh::press(zdh::button(cfd, "Restore Default Bindings")));
    ASSERT_TRUE(zdh::choose(zdh::ilists(cfd)[0], 2));
    ASSERT_TRUE(zdh::pick(zdh::radio(cfd, "Zone")));
    Element root = check_picture(cfd);
    // Row icons are placeholders that name the icon the module chose.
    auto rows = zdh::rows(zdh::ilists(cfd)[0]);
    auto icons = find(root, "data-kind", "icon");
    std::vector<std::string> drawn, wanted;
    // The prefix leaves out icons that do not belong to the rows. Rows without an icon add nothing
    // to wanted, so both lists hold the same icons in row order.
    for (const Element* e : icons)
        if (e->attr("data-icon").rfind("preferences-desktop-mouse-", 0) == 0)
            drawn.push_back(e->attr("data-icon"));
    for (const zdh::Row& r : rows)
        if (!r.icon.empty())
            wanted.push_back(r.icon);
    EXPECT_EQ(drawn, wanted);
}

TEST_F(DialogPictures, HardwareEventsWithACapturePromptBeside)
{
    zdh::config_add_acpi(0, 5, 1, "suspend", nullptr);
    // This text contains markup characters, so a picture that shows it parses only if they were
    // escaped.
    zdh::config_add_acpi(0, 16, 0, "backlight", "+10 <&>");
    zd_config_dialog* cfd = open("keyboard_and_mouse/acpi_bindings");
    ASSERT_TRUE(cfd);
    ASSERT_TRUE(zdh::choose(zdh::ilists(cfd)[0], 1));
    ASSERT_TRUE(zdh::press(zdh::button(cfd, "Add Binding")));
    Element root = check_picture(cfd);
    auto prompts = find(root, "data-kind", "prompt");
    ASSERT_EQ(prompts.size(), 1u);
    const Element& p = *prompts[0];
    EXPECT_EQ(p.attr("data-title"), zdh::prompts().at(0).title);
    EXPECT_EQ(p.attr("data-transient-for"), "dialog");
    // Its own window, beside the dialog's.
    Box dialog = bounds(*find(root, "data-kind", "dialog").at(0));
    Box window;
    // The prompt's window is picked by its class instead of by being the first rectangle, as
    // bounds() would do.
    for (const Element& k : p.kids)
        if (k.attr("class") == "prompt")
            window = box_of(k);
    // Strictly greater, so the two windows may not even touch.
    EXPECT_GT(window.x, dialog.right());
    EXPECT_LT(window.w, dialog.w);
    // Its text with line breaks and emphasis, no markup left.
    std::vector<std::string> lines;
    bool emphasised = false;
    for (const Element& k : p.kids)
        if (k.name == "text" && k.attr("class") == "label") {
            lines.push_back(k.text);
            for (const Element& t : k.kids)
                emphasised |= t.attr("class") == "em" && t.text == "Escape";
        }
    // The empty middle entry matters: a blank line must be drawn as a text element of its own, or
    // the list would have two entries.
    EXPECT_EQ(lines, (std::vector<std::string>{"Please trigger the ACPI event you wish to bind to, ", "",
                                                "or Escape to abort."}));
    EXPECT_TRUE(emphasised);
    zdh::key("Escape");
    // The parsed picture is a temporary and the pointers found die with it, so only empty() may be
    // asked here.
    EXPECT_TRUE(find(parse_only(cfd), "data-kind", "prompt").empty());
}

TEST_F(DialogPictures, TheDisplayScaleScalesTheTheme)
{
    zd_config_dialog* cfd = open("keyboard_and_mouse/acpi_bindings");
    ASSERT_TRUE(cfd);
    ASSERT_TRUE(zdh::press(zdh::button(cfd, "Add Binding")));
    Element small = check_picture(cfd);
    // The prompt and the dialog are closed before the scale changes, so the second picture comes
    // from a dialog built anew.
    zdh::key("Escape");
    zdh::close(cfd);
    // The dialog measures its lists by the scale when it builds them.
    zdh::set_scale(2.0);
    cfd = open("keyboard_and_mouse/acpi_bindings");
    ASSERT_TRUE(cfd);
    ASSERT_TRUE(zdh::press(zdh::button(cfd, "Add Binding")));
    Element large = check_picture(cfd);
    EXPECT_EQ(small.attr("font-size"), "12");
    EXPECT_EQ(large.attr("font-size"), "24");
    auto prompt_window = [](const Element& root) {
        for (const Element& k : find(root, "data-kind", "prompt").at(0)->kids)
            if (k.attr("class") == "prompt")
                return box_of(k);
        return Box{};
    };
    Box a = prompt_window(small), b = prompt_window(large);
    // Two units are allowed for rounding to whole numbers: a window 151 wide may become 300 to 304
    // wide.
    EXPECT_NEAR(b.w, 2 * a.w, 2);
    EXPECT_NEAR(b.h, 2 * a.h, 2);
    // The binding list is as wide as the module asks at this scale.
    Box list = bounds(*find(large, "data-widget", "2").at(0));
    EXPECT_GE(list.w, 320);
    zdh::key("Escape");
}

// ---- the script step ---------------------------------------------------------------

TEST(DrawStep, WritesThePictureOrSaysWhyNot)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    auto zdhost = [](const std::string& script) {
        return run_program({tk::built_program("zdhost")}, script);
    };
    std::string file = dir.path + "/acpi.svg";
    // The same dialog is drawn twice, once to a file and once to standard output, so the two
    // pictures can be compared byte for byte.
    auto r = zdhost("open keyboard_and_mouse/acpi_bindings\ndraw " + file + "\ndraw -\n");
    ASSERT_EQ(r.status.code, 0) << r.err;
    // The step reports a different path from the one the script gave. This exact line has to be
    // cut off before the rest of the output is a picture.
    const std::string opened = "open: advanced/acpi_bindings\n";
    ASSERT_EQ(r.out.rfind(opened, 0), 0u);
    std::string picture = r.out.substr(opened.size());
    // An unreadable file becomes "", which does not match the picture and fails the check.
    EXPECT_EQ(tk::read_file(file).value_or(""), picture);
    Element root;
    std::string why;
    EXPECT_TRUE(parse_xml(picture, root, why)) << why;

    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"draw x.svg\n", "zdhost: line 1: no dialog is open\n"},
        {"open keyboard_and_mouse/acpi_bindings\ndraw /nonexistent/dir/a.svg\n",
         "zdhost: line 2: cannot write /nonexistent/dir/a.svg: No such file or directory\n"},
        {"open keyboard_and_mouse/acpi_bindings\ndraw\n", "zdhost: line 2: usage: draw FILE.svg|-\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        r = zdhost(c.script);
        EXPECT_EQ(r.status.code, 1);
        EXPECT_EQ(r.err, c.message);
    }
}

}  // namespace

// The shell's live bindings of one kind, as text lines, each with how many
// times it is bound. A dialog that applies deletes every binding and binds
// them again, mostly the same lines in the same order, by the thousand. So
// every line ever bound keeps its entry (with a count of zero once deleted
// to nothing) and binding it again allocates nothing; and a line bound
// again moves to the end of the text buffer, so the lines lie in the order
// they were last bound and the next round reads the buffer in order. The
// line asked for is first looked for just after the last one found, where a
// round in that order finds it without hashing it; otherwise lines are
// found through a flat table of their hashes and numbers, without making a
// string of them. The places moved lines leave are squeezed out once they
// outgrow the text in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zdh {

class LiveSet {
public:
    void add(std::string_view line);
    // False, and nothing changed, when the line is not bound.
    bool del(std::string_view line);
    size_t size() const { return bound_; }  // bindings, a line bound twice counted twice
    // Every binding, in order; a line bound twice appears twice.
    std::vector<std::string> sorted() const;
    void clear();

private:
    struct Line {
        size_t begin = 0;  // in text_
        uint32_t size = 0;
        uint32_t placed_at = 0;  // in placed_
        long count = 0;
    };
    // A table slot: the line's hash in the high half, its number plus one
    // in the low half; zero when empty.
    using Slot = uint64_t;

    Line* lookup(std::string_view line);  // at the cursor, else through the table
    Line* find(std::string_view line, uint32_t hash);
    void index(uint32_t hash, uint32_t number);
    void place(uint32_t number, std::string_view line);  // at the end of text_
    void squeeze();

    std::string text_, spare_text_;
    std::vector<Line> lines_;
    std::vector<Slot> table_;
    std::vector<uint32_t> placed_;  // the numbers of the lines put in text_, in order
    std::vector<uint32_t> spare_placed_;
    size_t cursor_ = 0;             // in placed_: just after the line last found
    size_t gaps_ = 0;               // bytes of text_ no line uses any more
    size_t bound_ = 0;
};

}  // namespace zdh

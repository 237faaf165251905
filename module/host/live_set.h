// The shell's live bindings of one kind, as text lines, each with how many
// times it is bound. A dialog that applies deletes and adds them by the
// thousand, mostly the same lines again and in the same order, so every
// line ever bound is kept, end to end in one buffer in the order first
// bound, with its count (zero once deleted to nothing): binding it again
// allocates nothing, and going through the bindings in their order reads
// the buffer in order. Lines are found through a flat table of their
// hashes and numbers, without making a string of them.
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
        size_t size = 0;
        long count = 0;
    };
    // A table slot: the line's hash in the high half, its number plus one
    // in the low half; zero when empty.
    using Slot = uint64_t;

    Line* find(std::string_view line, uint32_t hash);
    void index(uint32_t hash, uint32_t number);

    std::string text_;
    std::vector<Line> lines_;
    std::vector<Slot> table_;
    size_t bound_ = 0;
};

}  // namespace zdh

/*
 * Keeps counted text lines in one buffer with a hash table over them. add() and del() look a line
 * up through find(); a new line gets the next number, which names it in lines_, table_ and placed_
 * until clear(). Deleting only lowers a count, so table slots are not emptied. A line bound again
 * from zero moves to the buffer's end unless it already lies there, and squeeze() drops the bytes
 * such moves leave behind.
 */
#include "live_set.h"

#include <algorithm>
#include <functional>

namespace zdh {

namespace {

uint32_t hash_of(std::string_view line)
{
    return static_cast<uint32_t>(std::hash<std::string_view>{}(line));
}

}  // namespace

LiveSet::Line* LiveSet::find(std::string_view line, uint32_t hash)
{
    if (table_.empty())
        return nullptr;
    const size_t mask = table_.size() - 1;
    // At most half the slots are filled, so an empty one ends the probe. The mask needs a
    // power-of-two table size.
    for (size_t i = hash & mask; table_[i]; i = (i + 1) & mask) {
        if (table_[i] >> 32 != hash)
            continue;
        Line& l = lines_[(table_[i] & 0xffffffffu) - 1];
        if (std::string_view(text_).substr(l.begin, l.size) == line)
            return &l;
    }
    return nullptr;
}

void LiveSet::index(uint32_t hash, uint32_t number)
{
    const size_t mask = table_.size() - 1;
    size_t i = hash & mask;
    while (table_[i])
        i = (i + 1) & mask;
    // Adding one keeps the slot nonzero even for hash 0 and number 0.
    table_[i] = Slot{hash} << 32 | (Slot{number} + 1);
}

void LiveSet::place(uint32_t number, std::string_view line)
{
    lines_[number].begin = text_.size();
    text_.append(line);
    placed_.push_back(number);
}

// Copies the lines in use to a new buffer in the order they lie. A line
// lies where placed_ last put it: walking placed_ and adding up the sizes
// finds each placement's offset, and only the one a line still points at
// is kept.
void LiveSet::squeeze()
{
    std::string text;
    text.reserve(text_.size() - gaps_);
    std::vector<uint32_t> placed;
    placed.reserve(lines_.size());
    size_t offset = 0;
    for (uint32_t number : placed_) {
        Line& l = lines_[number];
        // After placing "ab", "cd" and "ab" again, the text is "abcdab" and "ab" begins at 4:
        // offset 0 is skipped, "cd" moves to 0 and "ab" to 2.
        if (l.begin == offset) {
            l.begin = text.size();
            text.append(text_, offset, l.size);
            placed.push_back(number);
        }
        offset += l.size;
    }
    text_.swap(text);
    placed_.swap(placed);
    gaps_ = 0;
}

void LiveSet::add(std::string_view line)
{
    const uint32_t hash = hash_of(line);
    Line* l = find(line, hash);
    if (!l) {
        // Grows before passing half full: the first line makes 64 slots, the 33rd makes 128. The
        // stored hashes refill it without reading the text.
        if ((lines_.size() + 1) * 2 > table_.size()) {
            std::vector<Slot> old(std::max<size_t>(64, table_.size() * 2));
            old.swap(table_);
            for (Slot s : old)
                if (s)
                    index(static_cast<uint32_t>(s >> 32), static_cast<uint32_t>((s & 0xffffffffu) - 1));
        }
        const auto number = static_cast<uint32_t>(lines_.size());
        index(hash, number);
        lines_.push_back(Line{0, line.size(), 0});
        place(number, line);
        // Taken after push_back, which may move the lines.
        l = &lines_.back();
    } else if (l->count == 0 && l->begin + l->size != text_.size()) {
        // Bound again: moves after the lines bound before it.
        gaps_ += l->size;
        place(static_cast<uint32_t>(l - lines_.data()), line);
        // Past half, a squeeze copies fewer bytes than it drops.
        if (gaps_ > 4096 && gaps_ * 2 > text_.size())
            squeeze();
    }
    l->count++;
    bound_++;
}

bool LiveSet::del(std::string_view line)
{
    Line* l = find(line, hash_of(line));
    // A line deleted to zero is still found, so its count decides.
    if (!l || l->count == 0)
        return false;
    l->count--;
    bound_--;
    return true;
}

std::vector<std::string> LiveSet::sorted() const
{
    std::vector<std::string> v;
    v.reserve(bound_);
    for (const Line& l : lines_)
        v.insert(v.end(), static_cast<size_t>(l.count), text_.substr(l.begin, l.size));
    std::sort(v.begin(), v.end());
    return v;
}

void LiveSet::clear()
{
    text_.clear();
    lines_.clear();
    table_.clear();
    placed_.clear();
    gaps_ = 0;
    bound_ = 0;
}

}  // namespace zdh

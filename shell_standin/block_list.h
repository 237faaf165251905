// A list that grows at its end in blocks of a fixed number of elements.
// Appending never moves what the list holds, so a list of thousands grows
// without copying its elements and without asking for ever larger runs of
// memory (which a growing array gives back and takes again, page by page,
// each time such a list is made); an empty list holds no memory.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace zdh {

template <typename T, size_t BlockSize = 256>
class BlockList {
    template <typename List, typename Value>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        Iterator(List* list, size_t n) : list_(list), n_(n) {}
        Value& operator*() const { return (*list_)[n_]; }
        Value* operator->() const { return &(*list_)[n_]; }
        Iterator& operator++()
        {
            ++n_;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++n_;
            return before;
        }
        bool operator==(const Iterator& o) const { return n_ == o.n_; }

    private:
        List* list_ = nullptr;
        size_t n_ = 0;
    };

public:
    using iterator = Iterator<BlockList, T>;
    using const_iterator = Iterator<const BlockList, const T>;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t n) { return blocks_[n / BlockSize][n % BlockSize]; }
    const T& operator[](size_t n) const { return blocks_[n / BlockSize][n % BlockSize]; }
    T& back() { return (*this)[size_ - 1]; }

    void push_back(T&& value)
    {
        if (size_ == blocks_.size() * BlockSize)
            blocks_.push_back(std::make_unique<T[]>(BlockSize));
        (*this)[size_++] = std::move(value);
    }
    void clear()
    {
        blocks_.clear();
        size_ = 0;
    }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
};

}  // namespace zdh

#pragma once
// A growable run of bytes: the packed values of a table's records. A
// std::string would do, but every append goes to the C library's memcpy,
// whose dispatch on the length costs more than the copy itself for the short
// values a table holds (a five-byte time, a line of text): here they are
// copied inline, in words.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

class ByteStore {
public:
    size_t size() const { return size_; }
    const char* data() const { return bytes_.get(); }

    void clear() { size_ = 0; }
    // Hands the memory back.
    void release()
    {
        bytes_.reset();
        size_ = capacity_ = 0;
    }
    // Drops the bytes from `size` on.
    void truncate(size_t size)
    {
        if (size < size_)
            size_ = size;
    }
    void push_back(char c)
    {
        makeRoom(1);
        bytes_[size_++] = c;
    }
    void append(std::string_view bytes)
    {
        makeRoom(bytes.size());
        copy(bytes_.get() + size_, bytes.data(), bytes.size());
        size_ += bytes.size();
    }

private:
    // Room for `more` bytes, growing by doubling; the bytes kept are moved,
    // the new room is left as it is.
    void makeRoom(size_t more)
    {
        if (capacity_ - size_ >= more)
            return;
        const size_t capacity = std::max(capacity_ * 2, size_ + more);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0)
            std::memcpy(grown.get(), bytes_.get(), size_);
        bytes_ = std::move(grown);
        capacity_ = capacity;
    }

    static void copy(char* to, const char* from, size_t n)
    {
        if (n > 64) {
            std::memcpy(to, from, n);
        } else if (n >= 8) {
            // Whole words, the last one overlapping the one before it.
            for (size_t i = 0; i + 8 < n; i += 8)
                copyWord<uint64_t>(to + i, from + i);
            copyWord<uint64_t>(to + n - 8, from + n - 8);
        } else if (n >= 4) {
            copyWord<uint32_t>(to, from);
            copyWord<uint32_t>(to + n - 4, from + n - 4);
        } else if (n > 0) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }
    template <class Word>
    static void copyWord(char* to, const char* from)
    {
        Word word;
        std::memcpy(&word, from, sizeof word);   // compiled to one load and one store
        std::memcpy(to, &word, sizeof word);
    }

    std::unique_ptr<char[]> bytes_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

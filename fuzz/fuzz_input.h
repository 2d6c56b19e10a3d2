#pragma once
// A fuzz input read front to back as little-endian fields. Past its end every field reads 0,
// so every input is a valid one; the seed generator writes the same layout.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <type_traits>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <class T>
    T take()
    {
        static_assert(std::is_integral_v<T>);
        std::make_unsigned_t<T> value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value |= std::make_unsigned_t<T>(next()) << (8 * i);
        return T(value);
    }

    bool takeBool() { return (next() & 1) != 0; }

    // A value in lo..hi (hi - lo below 2^32) from the next four bytes.
    int64_t takeInRange(int64_t lo, int64_t hi) { return lo + int64_t(take<uint32_t>() % uint64_t(hi - lo + 1)); }

    // Whatever is left, as raw bytes.
    QByteArray rest()
    {
        const QByteArray bytes(reinterpret_cast<const char*>(data_ + at_), qsizetype(size_ - at_));
        at_ = size_;
        return bytes;
    }

private:
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

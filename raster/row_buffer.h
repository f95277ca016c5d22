// A growable byte buffer whose added bytes are left unset: a decoded row is
// written in full before it is read, so clearing it first would only cost a
// pass over memory that is about to be overwritten.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
struct UnsetAllocator : std::allocator<T> {
    static_assert(std::is_trivially_default_constructible_v<T>, "only for plain bytes");
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    // Value construction without arguments leaves the byte as it is.
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        std::allocator<U> plain;
        std::allocator_traits<std::allocator<U>>::construct(plain, p, std::forward<Args>(args)...);
    }
};

using RowBuffer = std::vector<unsigned char, UnsetAllocator<unsigned char>>;

// Makes buffer hold at least size bytes; false when the memory is not there.
inline bool EnsureRowSize(RowBuffer& buffer, size_t size) {
    if (buffer.size() >= size) return true;
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

#pragma once
// Passing a failure on: the one-line forms of "if it failed, return its error".
//
//     auto file = open_file(path);
//     if (!file) return failure_of(file);
//     NORVIK_TRY(flush(*file));   // a call whose value is not needed

#include <expected>
#include <utility>

namespace norvik {

// The failure held by `result`, to return from a function of another
// std::expected type with the same error type.
template <class T, class E>
[[nodiscard]] std::unexpected<E> failure_of(const std::expected<T, E>& result) {
    return std::unexpected(result.error());
}

}  // namespace norvik

// Runs `call`, an expression of a std::expected type, and returns its failure
// from the calling function when it failed.
#define NORVIK_TRY(call)                                                   \
    do {                                                                   \
        if (auto norvik_try_result = (call); !norvik_try_result) {         \
            return std::unexpected(std::move(norvik_try_result).error());  \
        }                                                                  \
    } while (false)

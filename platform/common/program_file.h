#pragma once
// Bytes built into the program, read through its file instead of its mapping.
// A look at a few bytes of a large embedded asset (the tables that name a
// font) faults in the pages of the mapping around them, up to 64 KB each,
// and they stay resident for the program's life; a read copies only what is
// asked and leaves the mapping untouched.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "common/unique_fd.h"

namespace common {

class ProgramFile {
public:
    // The program's file opened at `bytes`, when they lie whole in one of the
    // segments loaded from it; nullopt for bytes anywhere else (the heap, a
    // library) or when the file cannot be opened.
    static std::optional<ProgramFile> containing(std::span<const std::byte> bytes);

    // Fills `out` with the bytes `offset` bytes into the span given to
    // containing(); false when that runs past the span's end or the read fails.
    bool read(std::size_t offset, std::span<std::byte> out) const;

    std::size_t size() const { return size_; }

private:
    ProgramFile(UniqueFd fd, std::uint64_t start, std::size_t size) : fd_(std::move(fd)), start_(start), size_(size) {}
    UniqueFd fd_;
    std::uint64_t start_ = 0;  // the span's offset in the file
    std::size_t size_ = 0;
};

}  // namespace common

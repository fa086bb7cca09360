#include "common/program_file.h"

#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>

namespace common {

namespace {

struct Lookup {
    std::uintptr_t begin;
    std::uintptr_t end;
    std::optional<std::uint64_t> offset;  // where `begin` lies in the file
};

// The program itself is the first object listed, the one with no name.
int find_in_program(dl_phdr_info* info, std::size_t, void* data) {
    auto* want = static_cast<Lookup*>(data);
    if (info->dlpi_name && info->dlpi_name[0]) return 1;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        // Only bytes that come from the file: past p_filesz lies zeroed memory.
        const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        const std::uintptr_t end = begin + ph.p_filesz;
        // A writable segment's pages may have changed since they were loaded.
        if ((ph.p_flags & PF_W) || want->begin < begin || want->end > end) continue;
        want->offset = ph.p_offset + (want->begin - begin);
        break;
    }
    return 1;
}

}  // namespace

std::optional<ProgramFile> ProgramFile::containing(std::span<const std::byte> bytes) {
    if (bytes.empty()) return std::nullopt;
    Lookup want{reinterpret_cast<std::uintptr_t>(bytes.data()),
                reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size(), std::nullopt};
    dl_iterate_phdr(find_in_program, &want);
    if (!want.offset) return std::nullopt;
    // The file the program was started from, even when its path now names another.
    UniqueFd fd(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    return ProgramFile(std::move(fd), *want.offset, bytes.size());
}

bool ProgramFile::read(std::size_t offset, std::span<std::byte> out) const {
    if (offset > size_ || out.size() > size_ - offset) return false;
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_.get(), out.data() + done, out.size() - done, off_t(start_ + offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace common

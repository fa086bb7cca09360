#pragma once
// Libraries opened on first use instead of linked, and their functions found
// by name. What is opened stays open for the life of the process: the
// libraries keep caches and state that live as long as it does.

#include <initializer_list>
#include <string>
#include <vector>

namespace ui {

class SharedLibraries {
public:
    // Opens each library named, in order (every symbol bound now, none made
    // global); stops at the first that cannot be opened, and then finds
    // nothing in any of them.
    explicit SharedLibraries(std::initializer_list<const char*> names);

    // Why a library could not be opened; empty once all were.
    const std::string& open_error() const { return open_error_; }

    // Points `slot` at the function `name` from the first library that has
    // it; a name none has leaves it null and is noted in missing().
    template <class F>
    void find(F& slot, const char* name) {
        slot = reinterpret_cast<F>(lookup(name));
    }
    // The functions none of the libraries had, comma-separated.
    const std::string& missing() const { return missing_; }

private:
    void* lookup(const char* name);

    std::vector<void*> handles_;
    std::string open_error_;
    std::string missing_;
};

}  // namespace ui

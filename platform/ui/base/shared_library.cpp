#include "ui/base/shared_library.h"

#include <dlfcn.h>

namespace ui {

SharedLibraries::SharedLibraries(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            open_error_ = why ? why : std::string(name) + " cannot be opened";
            handles_.clear();  // all or none: nothing is found in a part of the set
            return;
        }
        handles_.push_back(handle);
    }
}

void* SharedLibraries::lookup(const char* name) {
    for (void* handle : handles_)
        if (void* p = dlsym(handle, name)) return p;
    if (!missing_.empty()) missing_ += ", ";
    missing_ += name;
    return nullptr;
}

}  // namespace ui

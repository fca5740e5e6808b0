#include "dynamic_library.hpp"

#include "pal.hpp"
#include "trace.hpp"

#include <stdexcept>

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : can_free_(other.can_free_), handle_(other.handle_), first_load_(other.first_load_) {
    other.handle_ = nullptr;
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        free();
        handle_ = other.handle_;
        first_load_ = other.first_load_;
        other.handle_ = nullptr;
    }
    return *this;
}

DynamicLibrary DynamicLibrary::load(const std::string& path, const std::string& name) {
    DynamicLibrary library;
    if (!try_load(path, name, library)) throw std::runtime_error("DynamicLibrary::load");
    return library;
}

bool DynamicLibrary::try_load(const std::string& path, const std::string& /*name*/, DynamicLibrary& target) {
    target.free();
    trace::info("Try get module...");
    void* handle = nullptr;
    if (pal::get_module(path, handle)) {
        trace::info("Using existed module...");
        target.handle_ = handle;
        return true;
    }
    trace::info("No existed module...");
    handle = pal::load_library(path);
    if (handle) {
        target.handle_ = handle;
        target.first_load_ = true;
        return true;
    }
    trace::info("No module...");
    trace::verbose("No: '%s'", path.c_str());
    return false;
}

bool DynamicLibrary::free() {
    if (!handle_) return false;
    if (can_free_) {
        pal::free_library(handle_);
        handle_ = nullptr;
    }
    return true;
}

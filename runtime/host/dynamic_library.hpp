// A dynamic library held by the host. The wrapper library is never closed:
// the host clears can-free once it holds it.
#pragma once

#include <string>

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { free(); }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    // Takes over the other's handle and first-load flag; keeps its own
    // can-free flag.
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

    // Throws std::runtime_error("DynamicLibrary::load") when try_load fails.
    static DynamicLibrary load(const std::string& path, const std::string& name);
    static bool try_load(const std::string& path, const std::string& name, DynamicLibrary& target);

    bool free();
    void set_can_free(bool flag) { can_free_ = flag; }
    bool is_first_load() const { return first_load_; }
    void* handle() const { return handle_; }

private:
    DynamicLibrary(DynamicLibrary&& other) noexcept;

    bool can_free_ = true;
    void* handle_ = nullptr;
    bool first_load_ = false;
};

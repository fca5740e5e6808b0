// Test-only stand-in for the wrapper library libvemora.clrbridge.so, small
// enough to show what the sibling modules ask of it: it binds the release
// member of the exchange service and the text member of the object
// service, and counts the releases. Python symbols come from the process
// that loads it.
#include <cstdint>
#include <cstdio>
#include <cstring>

struct _object;
extern "C" _object* PyUnicode_FromFormat(const char* format, ...);

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char kAssembly[] = "Pontexa.Vemora.PSD";
constexpr int32_t kMemberNotFound = 0x1A;

int64_t released_count = 0;
void* last_released = nullptr;
char refused_member[64] = "";
bool gives_text = true;

void free_instance(void* handle) {
    ++released_count;
    last_released = handle;
}

int32_t to_string_of_obj(void* handle, _object** text) {
    if (!gives_text) {
        return 0;
    }
    *text = PyUnicode_FromFormat("fake object %p", handle);
    return *text ? 1 : 0;
}

bool is(const char* key, const char* expected) { return std::strcmp(key, expected) == 0; }

}  // namespace

FAKE_EXPORT int32_t coreclr_wrap_create_delegate(const char* assembly, const char* type_key, const char* member_key,
                                                 void** delegate) {
    *delegate = nullptr;
    if (!is(assembly, kAssembly) || is(member_key, refused_member)) {
        return kMemberNotFound;
    }
    if (is(type_key, "Vemora.Drelon.Interop.ExchangeHost") && is(member_key, "FreeInstance")) {
        *delegate = reinterpret_cast<void*>(&free_instance);
    } else if (is(type_key, "Vemora.Drelon.Interop.ObjectHost") && is(member_key, "ToStringOfObj")) {
        *delegate = reinterpret_cast<void*>(&to_string_of_obj);
    } else {
        return kMemberNotFound;
    }
    return 0;
}

// Test controls.
FAKE_EXPORT int64_t fake_clrbridge_released_count() { return released_count; }
FAKE_EXPORT void* fake_clrbridge_last_released() { return last_released; }
FAKE_EXPORT void fake_clrbridge_gives_text(int on) { gives_text = on != 0; }

// Answers "not found" for the member key from now on; an empty key refuses none.
FAKE_EXPORT void fake_clrbridge_refuse(const char* member_key) {
    std::snprintf(refused_member, sizeof refused_member, "%s", member_key);
}

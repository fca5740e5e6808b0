#include "identifiers.hpp"

#define VEMORA_DEFINE_IDENTIFIER(global, text) PyObject* global = nullptr;
VEMORA_IDENTIFIERS(VEMORA_DEFINE_IDENTIFIER)
#undef VEMORA_DEFINE_IDENTIFIER

int fn_intern_identifiers() {
#define VEMORA_INTERN_IDENTIFIER(global, text) \
    if (!global && !(global = PyUnicode_InternFromString(text))) return -1;
    VEMORA_IDENTIFIERS(VEMORA_INTERN_IDENTIFIER)
#undef VEMORA_INTERN_IDENTIFIER
    return 0;
}

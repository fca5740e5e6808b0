// The version objects of the vemora family: every module states its own
// VERSION and the oldest version of itself it still serves
// (_BACKWARD_COMPATIBILITY_THRESHOLD) as small immutable objects of its own
// _ModuleVersionType. All modules of the family share the instance layout,
// so that an importer can read the version of any of them.
#pragma once

#include "common/python_support.h"

#include <cstdint>

namespace vemora::siblings {

struct VersionSpec {
    int32_t major;
    int32_t minor;
    int32_t patch;
    int32_t sub;
    const char* text;  // the text form, given separately: never made from the numbers
};

// The sibling modules are released together and share one version.
inline constexpr VersionSpec kSiblingVersion{24, 5, 3, 0, "24.5.3.0"};
inline constexpr VersionSpec kSiblingThreshold{22, 6, 0, 0, "22.6.0.0"};

struct VersionObject {
    PyObject_HEAD
    int32_t major;
    int32_t minor;
    int32_t patch;
    int32_t sub;
    PyObject* view;  // owned str
};

// The type for one module; name is "<module>._ModuleVersionType".
PyTypeObject version_type(const char* name);

// Readies the type, adds it to the module as _ModuleVersionType and sets
// VERSION and _BACKWARD_COMPATIBILITY_THRESHOLD. 0, or -1 with an error set.
int add_version_attributes(PyObject* module, PyTypeObject* type);

// A new module from the definition, carrying the version attributes of
// the family; null with an error set.
PyObject* create_module(PyModuleDef* definition, PyTypeObject* version_type);

// A new version object of the type, or null with an error set.
PyObject* version_new(PyTypeObject* type, const VersionSpec& spec);

}  // namespace vemora::siblings

// vemora.sketra: the drawing types of the vemora family, in the module and
// its two submodules drawing2d and imaging. Capsule import walks attributes
// and never imports a submodule, so both are attached to the module here.
#include "sketra/sketra.h"

#include "common/version.h"

#include <iterator>

namespace vemora::sketra {
namespace {

using siblings::PyRef;

PyTypeObject version = siblings::version_type("vemora.sketra._ModuleVersionType");

PyModuleDef sketra_module = siblings::module_definition(kModuleName, "Drawing types of the vemora family.");

PyModuleDef drawing2d_module =
    siblings::module_definition("vemora.sketra.drawing2d", "Two-dimensional drawing types.");

PyModuleDef imaging_module = siblings::module_definition("vemora.sketra.imaging", "Imaging types.");

struct Child {
    PyModuleDef* definition;
    const char* attribute;
};

constexpr Child kChildren[] = {{&drawing2d_module, "drawing2d"}, {&imaging_module, "imaging"}};
static_assert(std::size(kChildren) + 1 == kSubmoduleCount);

}  // namespace
}  // namespace vemora::sketra

VEMORA_SIBLING_INIT(sketra) {
    using namespace vemora::sketra;
    using namespace vemora::siblings;
    PyRef tree[kSubmoduleCount];
    tree[kRoot].reset(create_module(&sketra_module, &version));
    for (size_t i = 0; i < std::size(kChildren); ++i) {
        tree[i + 1].reset(PyModule_Create(kChildren[i].definition));
    }
    PyObject* modules[kSubmoduleCount];
    for (int i = 0; i < kSubmoduleCount; ++i) {
        if (!tree[i]) {
            return nullptr;
        }
        modules[i] = tree[i].get();
    }
    if (add_value_types(modules) < 0 || add_enumerations(modules) < 0 || add_handle_types(modules) < 0) {
        return nullptr;
    }
    PyObject* sys_modules = PyImport_GetModuleDict();
    for (size_t i = 0; i < std::size(kChildren); ++i) {
        PyObject* child = modules[i + 1];
        Py_INCREF(child);
        // Entered in sys.modules too, so that import statements and pickle
        // find the submodules by their dotted names.
        if (add_object(modules[kRoot], kChildren[i].attribute, child) < 0 ||
            PyDict_SetItemString(sys_modules, kChildren[i].definition->m_name, child) < 0) {
            return nullptr;
        }
    }
    return tree[kRoot].release();
}

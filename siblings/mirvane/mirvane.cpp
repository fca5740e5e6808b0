// vemora.mirvane: the .NET reflection types Object, Type and Enum, thin
// holders of .NET handles. Type and Enum derive from Object, as they do in
// .NET, so the transferring Object converter takes any of the three.
#include "common/foreign_handle.h"
#include "common/python_support.h"
#include "common/version.h"

namespace vemora::siblings {
namespace {

PyTypeObject object_type = handle_type("vemora.mirvane.Object", "A .NET object held by its handle.");
PyTypeObject type_type = handle_type("vemora.mirvane.Type", "A .NET type held by its handle.", &object_type);
PyTypeObject enum_type = handle_type("vemora.mirvane.Enum", "A boxed .NET enumeration value held by its handle.",
                                     &object_type);

const VemoraCapsuleSlot kTypeApi[] = {nullptr, capsule_slot<VemoraClrToPy>(handle_to_python<type_type>),
                                      capsule_slot<VemoraPyToClrTransfer>(python_to_handle_transfer<type_type>)};
const VemoraCapsuleSlot kObjectApi[] = {
    nullptr, capsule_slot<VemoraClrToPy>(handle_to_python<object_type>),
    capsule_slot<VemoraPyToClrTransfer>(python_to_handle_transfer<object_type>)};
const VemoraCapsuleSlot kEnumApi[] = {nullptr, capsule_slot<VemoraClrToPy>(handle_to_python<enum_type>), nullptr};

PyTypeObject version = version_type("vemora.mirvane._ModuleVersionType");

PyModuleDef mirvane_module = module_definition("vemora.mirvane", ".NET reflection types of the vemora family.");

}  // namespace
}  // namespace vemora::siblings

VEMORA_SIBLING_INIT(mirvane) {
    using namespace vemora::siblings;
    PyRef module{create_module(&mirvane_module, &version)};
    if (!module) {
        return nullptr;
    }
    PyObject* modules[] = {module.get()};
    const TypeExport exports[] = {
        {0, &object_type, "vemora.mirvane._C_APIT_Object", kObjectApi},
        {0, &type_type, "vemora.mirvane._C_APIT_Type", kTypeApi},
        {0, &enum_type, "vemora.mirvane._C_APIT_Enum", kEnumApi},
    };
    if (add_exports(modules, exports) < 0) {
        return nullptr;
    }
    return module.release();
}

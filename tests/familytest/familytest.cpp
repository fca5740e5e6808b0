// A tiny module of the vemora family, used only by the tests: it starts or
// joins the same host as vemora.psd, so that first loader and joiner can be
// seen in one process, and it makes version objects of its own type.
#include "errors.hpp"
#include "host/host_environment.hpp"
#include "identifiers.hpp"
#include "version.hpp"

#include <exception>

namespace {

PyObject* start(PyObject*, PyObject*) {
    try {
        HostEnvironment& host = HostEnvironment::instance("", false, "vemora", "familytest");
        return Py_BuildValue("{s:O,s:O,s:s,s:s}", "first_load", host.is_first_load() ? Py_True : Py_False,
                             "domain_ready", host.is_domain_ready() ? Py_True : Py_False, "runtime_directory",
                             host.runtime_directory().c_str(), "assembly_paths", host.assembly_paths().c_str());
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
        return nullptr;
    }
}

PyObject* create_delegate(PyObject*, PyObject* args) {
    const char *assembly, *type_key, *member_key;
    if (!PyArg_ParseTuple(args, "sss", &assembly, &type_key, &member_key)) return nullptr;
    void* out = nullptr;
    int32_t rc = HostEnvironment::instance().try_create_delegate(assembly, type_key, member_key, &out);
    return PyLong_FromLong(rc);
}

PyObject* make_version(PyObject*, PyObject* args) {
    int major, minor, patch, sub;
    const char* text;
    if (!PyArg_ParseTuple(args, "iiiis", &major, &minor, &patch, &sub, &text)) return nullptr;
    return PyShVersionAttr_Create(major, minor, patch, sub, text);
}

}  // namespace

PyObject* probe_to_clr(PyObject*, PyObject* args);
PyObject* probe_from_clr(PyObject*, PyObject* args);
PyObject* probe_catch_and_clear(PyObject*, PyObject* exception);
PyObject* probe_clr_exception(PyObject*, PyObject* args);
PyObject* probe_fit(PyObject*, PyObject* args);

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
PyMethodDef methods[] = {
    {"to_clr", probe_to_clr, METH_VARARGS, nullptr},
    {"from_clr", probe_from_clr, METH_VARARGS, nullptr},
    {"catch_and_clear", probe_catch_and_clear, METH_O, nullptr},
    {"clr_exception", probe_clr_exception, METH_VARARGS, nullptr},
    {"fit", probe_fit, METH_VARARGS, nullptr},
    {"start", start, METH_NOARGS, nullptr},
    {"create_delegate", create_delegate, METH_VARARGS, nullptr},
    {"make_version", make_version, METH_VARARGS, nullptr},
    {nullptr},
};
#pragma GCC diagnostic pop

PyModuleDef definition = fn_module_def("vemora_familytest", methods);

}  // namespace

VEMORA_PYINIT_FUNC PyInit_vemora_familytest() {
    if (fn_intern_identifiers() < 0) return nullptr;
    return PyModule_Create(&definition);
}

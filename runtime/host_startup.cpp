// Host start-up: start or join the host, bind the exchange service, hand
// .NET every callback and bind the object service.
#include "callbacks.hpp"
#include "host/host_environment.hpp"
#include "services.hpp"

#include <exception>

int initialize_clr_host(const std::string& first_text, const char* assembly_name, bool debug,
                        const std::string& family_key, const std::string& product_text) {
    try {
        HostEnvironment::instance(first_text.c_str(), debug, family_key.c_str(), product_text.c_str());
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_TypeError, e.what());
        return -1;
    }
    ExchangeHost& exchange = ExchangeHost::get_instance();
    if (!exchange.initialize(assembly_name)) {
        PyErr_SetString(PyExc_TypeError, exchange.error_msg().c_str());
        return -1;
    }
    exchange.set_exception_callback(PYSH_LOCKED(on_clr_exception));
    exchange.set_catch_and_clear_error_callback(PYSH_LOCKED(fn_catch_and_clear_py_error));
    exchange.set_u16_bytes_builder_callback(PYSH_LOCKED(fn_create_u16_buffer));
    exchange.set_py_str_builder_callback(PYSH_LOCKED(fn_conv_clr_string_to_py_string));
    exchange.set_py_unraisable_str_builder(PYSH_LOCKED(fn_conv_clr_string_to_py_unraisable));
    exchange.set_py_obj_api_callbacks(m_py_obj_api_callbacks);
    exchange.set_py_static_callbacks(get_all_py_wrapper_callbacks());
    exchange.set_py_generic_callbacks(get_all_pygn_generic_callbacks());
    exchange.set_py_bytes_builder_callback(PYSH_LOCKED(fn_conv_clr_bytes_to_py_bytes));
    exchange.init_services();
    ObjectHost& object = ObjectHost::get_instance();
    if (object.is_not_valid()) {
        PyErr_SetString(PyExc_TypeError, object.error_msg().c_str());
        return -1;
    }
    return 0;
}

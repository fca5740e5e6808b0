// The nine static callback tables handed to .NET at host start. Their
// order and sizes are a contract with the interop assembly.
#include "callbacks.hpp"
#include "services.hpp"

namespace {

void* const m_py_read_callbacks[11] = {};
void* const m_py_write_callbacks[14] = {};
void* const m_py_buffer_callbacks[4] = {};
void* const m_py_tpo_api_callbacks[1] = {};
void* const m_py_iter_callbacks[1] = {};
void* const m_py_ucol_callbacks[11] = {};
void* const m_py_olist_callbacks[11] = {};
void* const m_py_oseq_callbacks[3] = {};
void* const m_py_rawio_callbacks[13] = {};

void* const m_all_py_wrapper_callbacks[9] = {
    const_cast<void**>(m_py_read_callbacks),   const_cast<void**>(m_py_write_callbacks),
    const_cast<void**>(m_py_buffer_callbacks), const_cast<void**>(m_py_tpo_api_callbacks),
    const_cast<void**>(m_py_iter_callbacks),   const_cast<void**>(m_py_ucol_callbacks),
    const_cast<void**>(m_py_olist_callbacks),  const_cast<void**>(m_py_oseq_callbacks),
    const_cast<void**>(m_py_rawio_callbacks),
};

}  // namespace

void* const* get_all_py_wrapper_callbacks() {
    return m_all_py_wrapper_callbacks;
}

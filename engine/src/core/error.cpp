/*
 * Turns a caught exception into a type name and a message, using .NET exception names. The
 * engine's own exceptions report themselves; standard library ones are tried by dynamic_cast from
 * top to bottom, and the first match decides.
 */
#include "vemora/engine/error.hpp"

#include <any>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <variant>

namespace vemora::engine {

// Apart from the engine's own message and the text of a system error code, the texts are fixed:
// what() is not passed on.
ErrorReport error_report(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return {own->type_name(), own->message()};
    // Most specific first: length_error and out_of_range are logic errors,
    // system_error a runtime error.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return {"System.OutOfMemoryException", "Insufficient memory to continue the execution of the program."};
    if (dynamic_cast<const std::length_error*>(&e))
        return {"System.OutOfMemoryException", "Array dimensions exceeded supported range."};
    if (dynamic_cast<const std::out_of_range*>(&e))
        return {"System.IndexOutOfRangeException", "Index was outside the bounds of the array."};
    // std::stoi and its relatives throw this when the text holds no number.
    if (dynamic_cast<const std::invalid_argument*>(&e))
        return {"System.FormatException", "Input string was not in a correct format."};
    if (dynamic_cast<const std::overflow_error*>(&e) || dynamic_cast<const std::underflow_error*>(&e) ||
        dynamic_cast<const std::range_error*>(&e))
        return {"System.OverflowException", "Arithmetic operation resulted in an overflow."};
    // The message comes from the error code, so it names the system's reason.
    if (const auto* system = dynamic_cast<const std::system_error*>(&e))
        return {"System.SystemException", "The system refused the operation: " + system->code().message() + "."};
    if (dynamic_cast<const std::bad_optional_access*>(&e) || dynamic_cast<const std::bad_variant_access*>(&e) ||
        dynamic_cast<const std::bad_any_cast*>(&e))
        return {"System.InvalidOperationException", "Operation is not valid due to the current state of the object."};
    // Reached by every type not matched above, so a report is never empty.
    return {"System.Exception", "An internal error stopped the operation."};
}

}  // namespace vemora::engine

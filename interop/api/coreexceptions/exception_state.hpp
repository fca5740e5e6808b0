// What every exception object of the library holds: its message (null when
// it was given none). Its text is .NET's: the type's full name, then the
// message, or the default message of the type when there is none.
#pragma once

#include "vemora/interop/model.hpp"
#include "vemora/interop/text.hpp"

#include <memory>
#include <string>

namespace vemora::interop::api::coreexceptions {

template <class Base>
class ExceptionModel : public Base {
public:
    std::u16string to_string() const override {
        const std::string name = this->type().full_name();
        const std::string text = message ? *message : "Exception of type '" + name + "' was thrown.";
        return utf8_to_utf16(name + ": " + text);
    }

    String message;
};

// A new exception object of class T with the message.
template <class T>
std::shared_ptr<T> exception_with(const String& message) {
    auto e = std::make_shared<T>();
    e->message = message;
    return e;
}

}  // namespace vemora::interop::api::coreexceptions

// Arrays between the models' forms and the engine's.
//
// Strings need no helper: a String argument converts to the engine's
// StringArg by itself (a view of the text, or null), and the engine's
// std::string and std::optional<std::string> results convert to String.
#pragma once

#include "vemora/engine/drawing/arguments.hpp"
#include "vemora/interop/collections.hpp"
#include "vemora/interop/model.hpp"

#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace vemora::interop::api {

// A value model: it holds the engine value it stands for.
template <class T>
concept EngineValueModel = requires(const T& model) {
    model.value;
};

// The engine values of an array of value models, copied once for the call
// that takes them: pass the temporary straight to the engine, which views
// it as its ArrayArg until the end of the full expression.
template <class Value>
class EngineValues {
public:
    template <class Model>
    explicit EngineValues(const std::shared_ptr<Array<Model>>& array) : present_(array != nullptr) {
        if (!array) return;
        values_.reserve(array->items.size());
        for (const Model& item : array->items) values_.push_back(item.value);
    }
    operator engine::drawing::ArrayArg<Value>() const {  // NOLINT: hands the engine its view
        if (!present_) return std::nullopt;
        return std::span<const Value>(values_);
    }

private:
    std::vector<Value> values_;
    bool present_;
};

// An array argument of scalars or strings: the model's own elements, in place.
template <class T>
requires(!EngineValueModel<T>) engine::drawing::ArrayArg<T> engine_array(const std::shared_ptr<Array<T>>& array) {
    if (!array) return std::nullopt;
    return std::span<const T>(array->items);
}

// An array argument of value models: their engine values.
template <EngineValueModel T>
EngineValues<decltype(T::value)> engine_array(const std::shared_ptr<Array<T>>& array) {
    return EngineValues<decltype(T::value)>(array);
}

// A byte array argument as the engine views it: in place, or null.
inline engine::drawing::ArrayArg<std::uint8_t> engine_bytes(const Bytes& bytes) {
    if (bytes.is_null()) return std::nullopt;
    return std::span<const std::uint8_t>(bytes.data, static_cast<std::size_t>(bytes.length));
}

// An engine vector as a new array of T: the same elements for scalars, each
// element converted for strings and value models.
template <class T, class E>
std::shared_ptr<Array<T>> make_array(std::vector<E> items) {
    if constexpr (std::is_same_v<T, E>) {
        return std::make_shared<Array<T>>(std::move(items));
    } else {
        std::vector<T> out;
        out.reserve(items.size());
        for (E& item : items) out.emplace_back(std::move(item));
        return std::make_shared<Array<T>>(std::move(out));
    }
}

}  // namespace vemora::interop::api

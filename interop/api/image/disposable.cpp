#include "gen/interop/image/disposable_object_model.hpp"

namespace vemora::interop::api {

std::shared_ptr<DisposableObject> DisposableObject::ctor_000_DisposableObject() {
    return std::make_shared<DisposableObject>();
}

}  // namespace vemora::interop::api

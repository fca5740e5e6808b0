// DisposableObject: the base of every object that owns releasable
// resources. Disposing is idempotent; a subclass releases what it owns in
// release(), and its members refuse a disposed object.
#pragma once

#include "gen/interop/image/disposable_object_base.hpp"

namespace vemora::interop::api {

class DisposableObject : public gen::DisposableObjectBase {
public:
    static std::shared_ptr<DisposableObject> ctor_000_DisposableObject() {
        return std::make_shared<DisposableObject>();
    }

    bool get_Disposed() { return disposed_; }

    void dispose() final {
        if (disposed_) return;
        release();
        disposed_ = true;
    }

protected:
    // Called by the first dispose().
    virtual void release() {}

private:
    bool disposed_ = false;
};

}  // namespace vemora::interop::api

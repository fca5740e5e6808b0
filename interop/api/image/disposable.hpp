// DisposableObject: the base of every object that owns releasable
// resources. Disposing is idempotent; a subclass releases what it owns in
// release(), and its members refuse a disposed object.
#pragma once

#include "gen/interop/image/disposable_object_base.hpp"

namespace vemora::interop::api {

class DisposableObjectModel : public gen::DisposableObjectBase {
public:
    void dispose() final {
        if (disposed_) return;
        release();
        disposed_ = true;
    }
    bool disposed() const { return disposed_; }
    bool is_disposed() const final { return disposed_; }

protected:
    // Called by the first dispose().
    virtual void release() {}

private:
    bool disposed_ = false;
};

}  // namespace vemora::interop::api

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
    // A model over an engine object that others may dispose (a container
    // inside a split container) also reports the engine object's state.
    virtual bool disposed() const { return disposed_; }
    bool is_disposed() const final { return disposed(); }
    // Disposed by itself, it belongs to no document: images have a guard of
    // their own, options and containers none.
    Custody custody() const override { return Custody::Own; }

protected:
    // Called by the first dispose().
    virtual void release() {}

private:
    bool disposed_ = false;
};

}  // namespace vemora::interop::api

// The openers a registry asks in order (loaders of layer resources, of
// descriptor structures): the ones the library knows, then those callers
// register. Registering a registered opener again does not repeat it;
// unregistering one that is not registered does nothing; null is refused.
#pragma once

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace vemora::interop::api {

template <class I>
class OpenerList {
public:
    explicit OpenerList(std::vector<std::shared_ptr<I>> known) : openers_(std::move(known)) {}

    void add(const std::shared_ptr<I>& opener) {
        refuse_null(opener);
        std::lock_guard<std::mutex> hold(lock_);
        if (std::find(openers_.begin(), openers_.end(), opener) == openers_.end()) openers_.push_back(opener);
    }
    void remove(const std::shared_ptr<I>& opener) {
        refuse_null(opener);
        std::lock_guard<std::mutex> hold(lock_);
        std::erase(openers_, opener);
    }
    // The openers as they stand, for asking without the lock held (an
    // opener may register another while it is asked).
    std::vector<std::shared_ptr<I>> snapshot() const {
        std::lock_guard<std::mutex> hold(lock_);
        return openers_;
    }

private:
    static void refuse_null(const std::shared_ptr<I>& opener) {
        if (!opener) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'openerDescriptor')");
    }
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<I>> openers_;
};

}  // namespace vemora::interop::api

#include "vemora/interop/document_guard.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/interop/model.hpp"
#include "vemora/interop/object.hpp"

#include <algorithm>

#include <dlfcn.h>
#include <pthread.h>

namespace vemora::interop {

namespace {

// The interpreter's own lock, reached through the process's symbols: the
// interop layer runs inside the interpreter that loaded the module. Outside
// one (the interop layer's own tests) there is no such lock to let go of.
struct InterpreterLock {
    int (*held)() = nullptr;                  // PyGILState_Check
    void* (*save)() = nullptr;                // PyEval_SaveThread
    void (*restore)(void* state) = nullptr;  // PyEval_RestoreThread

    InterpreterLock() {
        held = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "PyGILState_Check"));
        save = reinterpret_cast<void* (*)()>(dlsym(RTLD_DEFAULT, "PyEval_SaveThread"));
        restore = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "PyEval_RestoreThread"));
        if (!held || !save || !restore) held = nullptr;
    }

    static const InterpreterLock& get() {
        static const InterpreterLock lock;
        return lock;
    }
};

// Lets go of the interpreter lock for its lifetime, when this thread holds it.
class InterpreterReleased {
public:
    InterpreterReleased() {
        const InterpreterLock& gil = InterpreterLock::get();
        if (gil.held && gil.held()) state_ = gil.save();
    }
    ~InterpreterReleased() {
        if (state_) InterpreterLock::get().restore(state_);
    }
    InterpreterReleased(const InterpreterReleased&) = delete;
    InterpreterReleased& operator=(const InterpreterReleased&) = delete;

private:
    void* state_ = nullptr;
};

}  // namespace

// ------------------------------------------------------------ DocumentGuard

void DocumentGuard::join(std::shared_ptr<DocumentGuard> document) {
    std::lock_guard<std::mutex> hold(joined_mutex_);
    DocumentGuard* in = document.get();
    if (in && std::none_of(joined_.begin(), joined_.end(), [&](const auto& d) { return d.get() == in; }))
        joined_.push_back(std::move(document));
    document_.store(in, std::memory_order_release);
}

void DocumentGuard::lock() {
    const unsigned long me = pthread_self();
    if (holder_.load(std::memory_order_relaxed) == me) {
        ++depth_;
        return;
    }
    int free = 0;
    if (!state_.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed))
        wait_for_lock();
    holder_.store(me, std::memory_order_relaxed);
    depth_ = 1;
}

void DocumentGuard::wait_for_lock() {
    // The holder may be waiting for the interpreter lock (a Python callback
    // inside its call): wait without it, and take it back once the
    // document's lock is ours.
    InterpreterReleased released;
    while (state_.exchange(2, std::memory_order_acquire) != 0) state_.wait(2, std::memory_order_relaxed);
}

void DocumentGuard::unlock() noexcept {
    if (--depth_ > 0) return;
    holder_.store(0, std::memory_order_relaxed);
    if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
}

// ---------------------------------------------------------------- CallFrame

const std::shared_ptr<DocumentGuard> CallFrame::no_owner;

void CallFrame::leave() noexcept {
    if (exclusive_) --held_->exclusive_;
    held_->unlock();
}

void CallFrame::enter_document(const Object& object, Entry entry) {
    const std::shared_ptr<DocumentGuard>& guard = object.guard();
    owner_ = &guard;
    if (object.custody() == Object::Custody::Carrier) return;
    // Decided under the lock, which a dispose takes too.
    DocumentGuard* document = &guard->document();
    document->lock();
    // The image may have moved to another document meanwhile.
    for (DocumentGuard* now; (now = &guard->document()) != document;) {
        document->unlock();
        document = now;
        document->lock();
    }
    held_ = document;
    if (held_->exclusive_ > 0)
        throw engine::InvalidOperationException(
            "The image is busy with an operation of this thread (a save): its objects cannot be used from that "
            "operation's callbacks.");
    if (entry != Entry::Lock && guard->disposed()) object_disposed(object);
    if (entry == Entry::Exclusive) {
        ++held_->exclusive_;
        exclusive_ = true;
    }
}

void CallFrame::argument(const Object& object) {
    const std::shared_ptr<DocumentGuard>& guard = object.guard();
    if (!guard || object.custody() == Object::Custody::Carrier) return;
    if (!owner_) {
        enter_document(object, Entry::Member);
        return;
    }
    if (guard->disposed()) object_disposed(object);
}

}  // namespace vemora::interop

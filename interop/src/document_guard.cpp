#include "vemora/interop/document_guard.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/interop/model.hpp"
#include "vemora/interop/object.hpp"

#include <dlfcn.h>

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

thread_local CallFrame* innermost = nullptr;

}  // namespace

// ------------------------------------------------------------ DocumentGuard

std::shared_ptr<DocumentGuard> DocumentGuard::document() {
    std::shared_ptr<DocumentGuard> in = document_.load(std::memory_order_acquire);
    return in ? in->document() : shared_from_this();
}

bool DocumentGuard::disposed() {
    if (disposed_.load(std::memory_order_acquire)) return true;
    std::shared_ptr<DocumentGuard> in = document_.load(std::memory_order_acquire);
    return in && in->disposed();
}

void DocumentGuard::lock() {
    if (mutex_.try_lock()) return;
    // The holder may be waiting for the interpreter lock (a Python callback
    // inside its call): wait without it, and take it back once the
    // document's lock is ours.
    InterpreterReleased released;
    mutex_.lock();
}

// ---------------------------------------------------------------- CallFrame

CallFrame::CallFrame() noexcept : previous_(innermost) {
    innermost = this;
}

CallFrame::~CallFrame() {
    if (held_) {
        if (exclusive_) --held_->exclusive_;
        held_->unlock();
    }
    innermost = previous_;
}

CallFrame* CallFrame::current() noexcept {
    return innermost;
}

void CallFrame::enter(const Object& object, Entry entry) {
    if (owner_) return;
    const std::shared_ptr<DocumentGuard>& guard = object.guard();
    if (!guard) return;
    owner_ = guard;
    if (object.custody() == Object::Custody::Carrier) return;
    // Refused without waiting when the document is known to be gone;
    // decided under the lock, which a dispose takes too.
    if (entry != Entry::Lock && guard->disposed()) object_disposed(object);
    std::shared_ptr<DocumentGuard> document = guard->document();
    for (;;) {
        document->lock();
        // The image may have moved to another document meanwhile.
        std::shared_ptr<DocumentGuard> now = guard->document();
        if (now == document) break;
        document->unlock();
        document = std::move(now);
    }
    held_ = std::move(document);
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
        enter(object);
        return;
    }
    if (guard->disposed()) object_disposed(object);
}

}  // namespace vemora::interop

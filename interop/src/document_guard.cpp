#include "vemora/interop/document_guard.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/interop/object.hpp"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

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

// The threads that wait for a document's lock, each with the guard it waits
// for: what a wait that would close a cycle is found by. Only waiting
// threads come here; a free lock is taken without it.
struct Waiting {
    unsigned long thread;
    const DocumentGuard* guard;
};

// Kept to the process's end: a thread may wait while the process exits.
std::mutex& waiting_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<Waiting>& waiting() {
    static auto* threads = new std::vector<Waiting>;
    return *threads;
}

}  // namespace

// ------------------------------------------------------------ DocumentGuard

void DocumentGuard::join(std::shared_ptr<DocumentGuard> document) {
    std::lock_guard<std::mutex> hold(joined_mutex_);
    DocumentGuard* in = document.get();
    if (in && std::none_of(joined_.begin(), joined_.end(), [&](const auto& d) { return d.get() == in; }))
        joined_.push_back(std::move(document));
    document_.store(in, std::memory_order_release);
}

bool DocumentGuard::try_lock() noexcept {
    const unsigned long me = pthread_self();
    if (holder_.load(std::memory_order_relaxed) == me) {
        ++depth_;
        return true;
    }
    int free = 0;
    if (!state_.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed)) return false;
    holder_.store(me, std::memory_order_relaxed);
    depth_ = 1;
    return true;
}

void DocumentGuard::lock() {
    if (try_lock()) return;
    wait_for_lock();
    holder_.store(pthread_self(), std::memory_order_relaxed);
    depth_ = 1;
}

void DocumentGuard::wait_for_lock() {
    const unsigned long me = pthread_self();
    {
        // Follows the holders: the holder of this lock, the lock it waits
        // for, that lock's holder, ... A chain that comes back to this
        // thread would wait for ever. Every thread in it registered under
        // this mutex while it held its lock, so what is read here is what
        // they wait with.
        std::lock_guard<std::mutex> hold(waiting_mutex());
        std::vector<Waiting>& threads = waiting();
        const DocumentGuard* wanted = this;
        for (std::size_t step = 0; step <= threads.size(); ++step) {
            const unsigned long holder = wanted->holder_.load(std::memory_order_relaxed);
            if (holder == me)
                throw engine::InvalidOperationException(
                    "The image is in use by another thread that waits for an image this thread is using (each call "
                    "would wait for the other for ever): the call is refused.");
            auto it = std::find_if(threads.begin(), threads.end(), [&](const Waiting& w) { return w.thread == holder; });
            if (holder == 0 || it == threads.end()) break;
            wanted = it->guard;
        }
        threads.push_back({me, this});
    }
    // The holder may be waiting for the interpreter lock (a Python callback
    // inside its call): wait without it, and take it back once the
    // document's lock is ours and this thread waits no more.
    InterpreterReleased released;
    while (state_.exchange(2, std::memory_order_acquire) != 0) state_.wait(2, std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(waiting_mutex());
    std::vector<Waiting>& threads = waiting();
    threads.erase(std::find_if(threads.begin(), threads.end(), [&](const Waiting& w) { return w.thread == me; }));
}

void DocumentGuard::unlock() noexcept {
    if (--depth_ > 0) return;
    holder_.store(0, std::memory_order_relaxed);
    if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
}

// ---------------------------------------------------------------- CallFrame

const std::shared_ptr<DocumentGuard> CallFrame::no_owner;

namespace {

[[noreturn]] void busy_with_save() {
    throw engine::InvalidOperationException(
        "The image is busy with an operation of this thread (a save): its objects cannot be used from that "
        "operation's callbacks.");
}

}  // namespace

void CallFrame::leave() noexcept {
    if (exclusive_) {
        --locked_[0]->exclusive_;
        exclusive_ = false;
    }
    while (locked_count_ > 0) locked_[--locked_count_]->unlock();
}

void CallFrame::enter_document(const Object& object, const std::shared_ptr<DocumentGuard>& guard, Entry entry) {
    owner_ = &guard;
    if (object.custody() == Object::Custody::Carrier) return;
    entry_ = entry;
    entered_[0] = {&object, guard.get()};
    entered_count_ = 1;
    // Decided under the lock, which a dispose takes too. The image may move
    // to another document before the lock is ours.
    for (;;) {
        DocumentGuard* document = &guard->document();
        document->lock();
        if (&guard->document() == document) {
            locked_[0] = document;
            locked_count_ = 1;
            break;
        }
        document->unlock();
    }
    DocumentGuard* held = locked_[0];
    if (held->exclusive_ > 0) busy_with_save();
    if (entry != Entry::Lock && guard->disposed()) object_disposed(object);
    if (entry == Entry::Exclusive) {
        ++held->exclusive_;
        exclusive_ = true;
    }
}

// The carriers being walked, outermost first, each with the guard of the
// document its objects belong to: its own, or for a carrier that was never
// handed out itself (an array inside an array), that of the carrier it is
// in. An object a carrier holds that was never handed out (its elements,
// until Python reads them) belongs to the carrier's document, as it will
// once read. An array may hold itself (an object array given itself as an
// element); a nesting deeper than any member takes is refused rather than
// walked at any depth.
struct CallFrame::Carrying {
    static constexpr int kNesting = 16;
    CallFrame* frame;
    struct Level {
        const Object* carrier;
        const std::shared_ptr<DocumentGuard>* guard;
    } path[kNesting];
    int depth;
};

void CallFrame::argument(const Object& object) {
    if (object.custody() == Object::Custody::Carrier) {
        // An array or list given as an argument: what it carries is given
        // too, each object entered as if given on its own.
        Carrying carrying{this, {{&object, &object.guard()}}, 1};
        object.visit_carried(enter_carried, &carrying);
        return;
    }
    enter_object_argument(object, object.guard());
}

void CallFrame::enter_carried(void* context, const Object& object) {
    Carrying& carrying = *static_cast<Carrying*>(context);
    const Object::Custody custody = object.custody();
    const std::shared_ptr<DocumentGuard>* guard = &object.guard();
    if (!*guard && custody != Object::Custody::Own) guard = carrying.path[carrying.depth - 1].guard;
    if (custody != Object::Custody::Carrier) {
        carrying.frame->enter_object_argument(object, *guard);
        return;
    }
    Carrying::Level* walked = carrying.path + carrying.depth;
    if (std::find_if(carrying.path, walked, [&](const Carrying::Level& l) { return l.carrier == &object; }) != walked)
        return;  // met already, further out
    if (carrying.depth == Carrying::kNesting)
        throw engine::ArgumentException("An argument nests arrays or lists more than " +
                                        std::to_string(Carrying::kNesting) + " deep.");
    carrying.path[carrying.depth++] = {&object, guard};
    object.visit_carried(enter_carried, context);
    --carrying.depth;
}

void CallFrame::enter_object_argument(const Object& object, const std::shared_ptr<DocumentGuard>& guard) {
    if (!guard) return;
    if (!owner_) {
        enter_document(object, guard, Entry::Member);
        return;
    }
    DocumentGuard* document = &guard->document();
    for (std::uint8_t i = 0; i < locked_count_; ++i)
        if (locked_[i] == document) {
            if (guard->disposed()) object_disposed(object);
            return;
        }
    if (entered_count_ == kDocuments)
        throw engine::InvalidOperationException("A call can use the objects of at most " + std::to_string(kDocuments) +
                                                " images at once.");
    entered_[entered_count_++] = {&object, guard.get()};
    if (document->try_lock()) {
        if (&guard->document() == document) {
            locked_[locked_count_++] = document;
            if (document->exclusive_ > 0) busy_with_save();
            if (guard->disposed()) object_disposed(object);
            return;
        }
        document->unlock();
    }
    // Another thread holds it. Unless an outer call of this thread holds
    // what this one does, let go and take every lock anew in one order.
    bool let_go = !exclusive_;
    for (std::uint8_t i = 0; i < locked_count_; ++i) let_go = let_go && locked_[i]->depth_ == 1;
    if (let_go) {
        leave();
        lock_in_order();
        return;
    }
    for (;;) {
        document = &guard->document();
        document->lock();
        locked_[locked_count_++] = document;
        if (&guard->document() == document) break;
        locked_[--locked_count_]->unlock();
    }
    if (document->exclusive_ > 0) busy_with_save();
    if (guard->disposed()) object_disposed(object);
}

void CallFrame::lock_in_order() {
    for (;;) {
        DocumentGuard* wanted[kDocuments];
        std::uint8_t count = 0;
        for (std::uint8_t i = 0; i < entered_count_; ++i) {
            DocumentGuard* document = &entered_[i].guard->document();
            if (std::find(wanted, wanted + count, document) == wanted + count) wanted[count++] = document;
        }
        // In address order (a few entries: an insertion sort).
        for (std::uint8_t i = 1; i < count; ++i)
            for (std::uint8_t j = i; j > 0 && std::less<DocumentGuard*>()(wanted[j], wanted[j - 1]); --j)
                std::swap(wanted[j], wanted[j - 1]);
        for (std::uint8_t i = 0; i < count; ++i) {
            wanted[i]->lock();
            locked_[locked_count_++] = wanted[i];
        }
        if (entered_still_hold()) return;
        leave();
    }
}

bool CallFrame::entered_still_hold() {
    for (std::uint8_t i = 0; i < entered_count_; ++i)
        if (std::find(locked_, locked_ + locked_count_, &entered_[i].guard->document()) == locked_ + locked_count_)
            return false;
    for (std::uint8_t i = 0; i < locked_count_; ++i)
        if (locked_[i]->exclusive_ > 0) busy_with_save();
    // As self_of() and the argument readers decide, now under the locks.
    const Object& self = *entered_[0].object;
    if (entry_ != Entry::Lock && (self.is_disposed() || entered_[0].guard->disposed())) object_disposed(self);
    for (std::uint8_t i = 1; i < entered_count_; ++i)
        if (entered_[i].guard->disposed()) object_disposed(*entered_[i].object);
    return true;
}

}  // namespace vemora::interop

// One guard per document: every member call on the document, or on an
// object that belongs to it, goes through the document's guard, which
// refuses the call once the document is disposed (ObjectDisposedException)
// and lets one thread in at a time.
//
// Every image has a guard (a document, a layer, any image the engine loads
// or makes); a layer in a document defers to the document's. The objects an
// image hands out (its resources, effects, text portions, descriptors, the
// timeline, ...) keep the guard of the image they came from: an object
// first handed to Python by a member call takes the guard of the object
// the call was made on (see Object::custody()).
//
// The lock is taken by the call frame (CallFrame), which every entry point
// opens through guarded(): once for the object a member is called on, and
// held until the member returns, results packed. A thread that must wait
// for the lock while it holds the interpreter lock lets go of the
// interpreter lock while it waits, so that the holder, which may be inside
// a Python callback (a stream's write during a save), can go on.
//
// A call whose arguments belong to other documents (a layer of one document
// drawn onto another's, an array of another document's layers, resources or
// knots) holds every one of those documents' locks too. When
// one of them is busy, the call lets go of what it holds and takes them all
// again in one order (by address), so two such calls never wait for each
// other. A thread that cannot let go (an outer call of its own holds the
// lock) waits; every waiting thread is recorded with the guard it waits
// for, and a wait that would close a cycle (a thread waits for a document
// whose holder waits, directly or through others, for this thread) is
// refused at once with InvalidOperationException instead of waiting for
// ever.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vemora/interop/object.hpp"

namespace vemora::interop {

class DocumentGuard {
public:
    DocumentGuard() = default;
    DocumentGuard(const DocumentGuard&) = delete;
    DocumentGuard& operator=(const DocumentGuard&) = delete;

    // The image of this guard is now in the document of `document` (null:
    // in none); calls then go through the document's guard.
    void join(std::shared_ptr<DocumentGuard> document);
    // The guard that calls go through: the document's, while the image is
    // in one, else this one. It lives as long as this one.
    DocumentGuard& document() noexcept {
        DocumentGuard* in = document_.load(std::memory_order_acquire);
        return in ? in->document() : *this;
    }

    // The image of this guard is disposed: the objects that belong to it
    // refuse every member from now on.
    void dispose() noexcept { disposed_.store(true, std::memory_order_release); }
    // True once this guard's image, or the document it is in, is disposed.
    bool disposed() const noexcept {
        if (disposed_.load(std::memory_order_acquire)) return true;
        const DocumentGuard* in = document_.load(std::memory_order_acquire);
        return in && in->disposed();
    }

private:
    friend class CallFrame;

    // Takes the lock (again, on the thread that holds it); a thread that
    // must wait for it and holds the interpreter lock lets go of that
    // while it waits. A wait that would close a cycle of waiting threads
    // throws InvalidOperationException instead.
    void lock();
    // Takes the lock when it is free or this thread's already, else false.
    bool try_lock() noexcept;
    void unlock() noexcept;
    // Waits for the lock, which another thread holds.
    void wait_for_lock();

    std::atomic<bool> disposed_{false};
    std::atomic<DocumentGuard*> document_{nullptr};
    // Every document the image has been in, kept while this guard lives: a
    // call that read document_ just before the image moved still holds a
    // live guard.
    std::mutex joined_mutex_;
    std::vector<std::shared_ptr<DocumentGuard>> joined_;
    // The lock: 0 free, 1 held, 2 held with threads waiting. Recursive: a
    // member may call back into Python, which may call other members of
    // the same document on the same thread.
    std::atomic<int> state_{0};
    std::atomic<unsigned long> holder_{0};  // the holding thread (pthread_self), 0: none
    int depth_ = 0;                          // the holder's entries
    // While above 0, the thread that holds the lock is inside an operation
    // that reads the whole document (a save): it refuses the members its
    // own callbacks would call.
    int exclusive_ = 0;
};

// The call frame of one entry point on one thread: what guarded() opens
// around every delegate body. Frames nest (a member that calls Python,
// which calls another member); each holds the locks of the documents its
// call is made on and its arguments belong to.
class CallFrame {
public:
    // How a member enters the object it is called on.
    enum class Entry {
        Member,     // refused once the document is disposed
        Exclusive,  // a member that reads the whole document (a save): the
                    // document refuses other members on this thread meanwhile
        Lock,       // the lock only: what a disposed object still answers
                    // (disposing again, its text, hash and equality)
    };

    CallFrame() noexcept : slot_(&innermost_), previous_(*slot_) { *slot_ = this; }
    ~CallFrame() {
        if (locked_count_) leave();
        *slot_ = previous_;
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    // The innermost frame of this thread (null outside every entry point).
    static CallFrame* current() noexcept { return innermost_; }

    // The call is made on `object`: once its document is disposed it is
    // refused, otherwise the document's lock is taken for the rest of the
    // call. The first object entered decides; an object of no document
    // takes no lock.
    void enter(const Object& object, Entry entry = Entry::Member) {
        if (owner_) return;
        if (const std::shared_ptr<DocumentGuard>& guard = object.guard()) enter_document(object, guard, entry);
    }
    // `object` arrives as an argument: refused once its document is
    // disposed, and its document's lock taken for the rest of the call
    // beside the call's own. When the call entered no document yet (a
    // constructor, a static member, a member of an object of no document),
    // its document is entered as the call's own. An array or list (a
    // carrier) enters every object it carries the same way.
    void argument(const Object& object);

    // The guard an object first handed out by this call takes: that of the
    // object the call was made on (null: none).
    const std::shared_ptr<DocumentGuard>& owner() const { return owner_ ? *owner_ : no_owner; }

private:
    static const std::shared_ptr<DocumentGuard> no_owner;
    static constinit inline thread_local CallFrame* innermost_ = nullptr;
    // The documents one call may hold: its own and its arguments'.
    static constexpr int kDocuments = 4;

    // Enters `object` through `guard`, its own or, for an object an array
    // carries that was never handed out, the array's.
    void enter_document(const Object& object, const std::shared_ptr<DocumentGuard>& guard, Entry entry);
    void enter_object_argument(const Object& object, const std::shared_ptr<DocumentGuard>& guard);
    // What a carrier given as an argument carries (a Carrying walk).
    struct Carrying;
    static void enter_carried(void* carrying, const Object& object);
    // Checks what the call entered against the documents now held: an
    // image moved to another document meanwhile (false: take them anew),
    // a document busy with this thread's save, a disposed one.
    bool entered_still_hold();
    // Lets go of every lock this frame holds.
    void leave() noexcept;
    // Holds the documents of everything entered, in address order.
    void lock_in_order();

    CallFrame** slot_;  // this thread's innermost frame
    CallFrame* previous_;
    // The entered object's own guard, which lives as long as the object
    // (held by its caller for the call).
    const std::shared_ptr<DocumentGuard>* owner_ = nullptr;
    // What the call entered (the object it is made on first, then its
    // arguments of other documents), and the documents whose locks it holds,
    // which live as long as those objects' guards.
    struct Entered {
        const Object* object;
        DocumentGuard* guard;
    };
    Entered entered_[kDocuments];
    DocumentGuard* locked_[kDocuments];
    std::uint8_t entered_count_ = 0;
    std::uint8_t locked_count_ = 0;
    Entry entry_ = Entry::Member;  // how the first object was entered
    bool exclusive_ = false;       // locked_[0] counts this frame's save
};

// A model attaches `part` to the object the current call is made on (a
// resource put into a layer's record): from then on the part belongs to
// that object's document, when it belonged to none.
inline void attach_to_call(Object& part) {
    if (CallFrame* frame = CallFrame::current()) part.adopted(frame->owner());
}

}  // namespace vemora::interop

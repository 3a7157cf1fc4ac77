// A process-wide reference to one object that any thread calls through while its owner may free
// it, usually on the main thread: the application's log, the application's localiser. A Ref
// keeps the object alive for as long as the Ref lives; Clear returns only when no other thread
// holds a Ref to the object any more, so the owner may free the object right after it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "Dispatcher.h"

namespace platform {

namespace instance_slot_detail {

// The slots this thread holds a Ref to, innermost last. A nested Ref on the same thread takes
// no second shared lock (a thread must not take one twice); the outer Ref keeps the object.
inline thread_local std::vector<const void*> tHeld;

} // namespace instance_slot_detail

template <class T> class InstanceSlot {
public:
    InstanceSlot() = default;
    InstanceSlot(const InstanceSlot&) = delete;
    InstanceSlot& operator=(const InstanceSlot&) = delete;

    // Makes `object` the slot's object when the slot is empty; false, and nothing changed,
    // when it holds one already (or object is nil).
    bool TrySet(T* object)
    {
        T* none = nullptr;
        return object != nullptr && FObject.compare_exchange_strong(none, object);
    }

    // Empties the slot when it holds `object`, then waits until every Ref that other threads
    // took to it has gone; nothing when it holds another. Call it first thing in the object's
    // most-derived destructor, while all of the object is still there, and never while this
    // thread holds a Ref to the slot. On the main thread the wait keeps pumping the dispatcher:
    // a holder may be waiting for a call it sent there.
    void Clear(T* object)
    {
        T* expected = object;
        if (object == nullptr || !FObject.compare_exchange_strong(expected, nullptr))
            return;
        // From here new Refs find the slot empty without taking the lock, so the wait is only
        // for the Refs that hold it already and cannot be starved by new ones.
        std::unique_lock<std::shared_mutex> all(FHolders, std::defer_lock);
        if (dispatcher::IsMainThread())
            dispatcher::WaitPumping([&] { return all.try_lock(); }, std::chrono::milliseconds(1));
        else
            all.lock();
    }

    // The slot's object for the lifetime of the Ref; nil when the slot is empty. Any thread.
    class Ref {
    public:
        explicit Ref(InstanceSlot& slot)
            : FSlot(slot)
        {
            auto& held = instance_slot_detail::tHeld;
            if (std::find(held.begin(), held.end(), &slot) != held.end()) {
                FObject = slot.FObject.load();
                return;
            }
            if (slot.FObject.load() == nullptr)
                return;
            slot.FHolders.lock_shared();
            // Read under the lock: Clear empties the slot before it waits for the lock, so an
            // object read here stays until this Ref lets go.
            FObject = slot.FObject.load();
            if (FObject == nullptr) {
                slot.FHolders.unlock_shared();
                return;
            }
            FLocked = true;
            held.push_back(&slot);
        }
        ~Ref()
        {
            if (!FLocked)
                return;
            auto& held = instance_slot_detail::tHeld;
            held.erase(std::find(held.rbegin(), held.rend(), &FSlot).base() - 1);
            FSlot.FHolders.unlock_shared();
        }
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;

        T* get() const { return FObject; }

    private:
        InstanceSlot& FSlot;
        T* FObject = nullptr;
        bool FLocked = false;
    };

private:
    std::atomic<T*> FObject { nullptr }; // set and emptied by the owner; read by any thread
    // Held shared by every Ref that found an object, exclusively by Clear while it waits for
    // them. Any thread.
    std::shared_mutex FHolders;
};

} // namespace platform

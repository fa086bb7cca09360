#pragma once

// A lock around the emulator state that two kinds of thread share unequally.
//
// The reader thread parses output in bursts and would, with a plain mutex,
// take the lock again the instant it let it go: a UI thread waiting to draw a
// frame could starve while a program floods the terminal. Here the UI side
// calls `lock()`, and the reader brackets each burst with a `lease()`:
//
//   - a lease reserves the next turn for the reader, so a UI thread that
//     arrives during a burst waits until the burst ends rather than cutting
//     between two of its chunks;
//   - a lease is not granted while a UI thread is waiting, so a waiting UI
//     thread always gets the lock before the reader starts its next burst;
//   - within its lease the reader takes the state with `lock_unfair()` or
//     `try_lock_unfair()`, which ignore waiting UI threads.
//
// The reader may read the next bytes while holding the lease but not the
// state (the UI has it), so a short UI critical section never stalls the read.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace vt {

template <typename T>
class FairMutex {
public:
    // Holds the state locked; unlocks when destroyed.
    class Guard {
    public:
        Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                release();
                owner_ = std::exchange(other.owner_, nullptr);
            }
            return *this;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { release(); }

        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }
        T& get() const { return owner_->value_; }

    private:
        friend class FairMutex;
        explicit Guard(FairMutex* owner) : owner_(owner) {}
        void release() {
            if (owner_ != nullptr) {
                owner_->unlock_state();
                owner_ = nullptr;
            }
        }
        FairMutex* owner_;
    };

    // The reader's reservation of the next turn; ends when destroyed.
    class Lease {
    public:
        Lease(Lease&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() {
            if (owner_ != nullptr) owner_->end_lease();
        }

    private:
        friend class FairMutex;
        explicit Lease(FairMutex* owner) : owner_(owner) {}
        FairMutex* owner_;
    };

    template <typename... Args>
    explicit FairMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}

    FairMutex(const FairMutex&) = delete;
    FairMutex& operator=(const FairMutex&) = delete;

    // The UI thread's lock: waits for the state and for any lease in progress.
    Guard lock() {
        {
            std::unique_lock guard(mutex_);
            ++fair_waiters_;
            changed_.wait(guard, [this] { return !locked_ && !leased_; });
            --fair_waiters_;
            locked_ = true;
        }
        // A reader waiting for its lease waits for the waiters to be served.
        changed_.notify_all();
        return Guard(this);
    }

    // Reserves the next turn for the caller (the reader). Waits while another
    // lease is held or a fair locker is waiting.
    Lease lease() {
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [this] { return !leased_ && fair_waiters_ == 0; });
        leased_ = true;
        return Lease(this);
    }

    // Takes the state whoever waits; meant for the holder of the lease.
    Guard lock_unfair() {
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [this] { return !locked_; });
        locked_ = true;
        return Guard(this);
    }

    // How many `lock()` callers wait now; for diagnostics and tests.
    unsigned waiting() {
        std::lock_guard guard(mutex_);
        return fair_waiters_;
    }

    std::optional<Guard> try_lock_unfair() {
        std::lock_guard guard(mutex_);
        if (locked_) return std::nullopt;
        locked_ = true;
        return Guard(this);
    }

private:
    void unlock_state() {
        {
            std::lock_guard guard(mutex_);
            locked_ = false;
        }
        changed_.notify_all();
    }

    void end_lease() {
        {
            std::lock_guard guard(mutex_);
            leased_ = false;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool locked_ = false;
    bool leased_ = false;
    unsigned fair_waiters_ = 0;
    T value_;
};

}  // namespace vt

#pragma once
// The settings file's writer: a thread of its own, "settings save", that
// writes the records the store hands it, so that no change waits on the UI
// thread for the file to be written and synced. Records are written in the
// order they were handed over; one waits at most, and a newer one takes its
// place, so a burst of changes writes the record being written when it began
// and the last one.
//
// A record whose write fails is kept, unless a newer one takes its place, and
// is written again on `retry` and at `flush`. The first failure of a streak
// is logged at error level with the save's error, the writes again that fail
// too at debug level, and the write that ends the streak at info level; the
// start and the end of a streak are news (SaveNews) for the UI thread, which
// hears of them through `wake` and takes them with `news`.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "src/settings/settings.h"
#include "ui/base/error.h"

namespace nuvoterminal::settings::store {

// Why the disk refused a write, as far as the user can do something about it.
enum class Refusal : uint8_t {
    ReadOnly,       // the folder (or the disk) may not be written: EROFS, EACCES, EPERM
    DiskFull,       // ENOSPC
    FolderInPlace,  // a folder stands where the file should be: EISDIR
    Other,          // anything else
};

// Where the saves stand.
struct SaveNews {
    // Writes fail since the last one that succeeded; false when a write
    // succeeded again after such a streak.
    bool failing = false;
    // Why the streak's first write failed, read from the system's code its
    // error carries; Other when it carries none.
    Refusal refusal = Refusal::Other;
    // That code (an errno value), when the error carries one.
    std::optional<int> os_code;
};

class Saver {
public:
    // How one record is written; store::save, or a test's.
    using Write = std::function<ui::Result<void>(const std::filesystem::path&, const Settings&)>;
    // Called on the saver's thread when there is news, once until it is taken.
    using Wake = std::function<void()>;

    // How a flush ended.
    enum class Flushed : uint8_t {
        // Every record handed over is on disk.
        Written,
        // The last record's write failed; `failure` says why.
        Failed,
        // A write had not returned by the deadline: the disk does not answer.
        Unanswered,
    };

    Saver(std::filesystem::path path, Write write, Wake wake = {});
    // Writes what is still waiting, then ends the thread. Once a bounded flush
    // began the end, it waits kEndWait at most (not at all when that flush
    // found the disk not answering), then leaves the thread to the process's
    // exit instead of waiting on a write stuck in the kernel.
    ~Saver();
    Saver(const Saver&) = delete;
    Saver& operator=(const Saver&) = delete;

    // Hands a record over and returns at once; a record still waiting, or one
    // whose write failed, is dropped for it.
    void save(Settings settings);
    // Writes again the record whose write failed; nothing when none did or a
    // newer one waits.
    void retry();
    // Writes again the record whose write failed, then waits until every
    // record handed over so far is written or its write failed, or until
    // `bound` has passed (without one, however long it takes).
    Flushed flush(std::optional<std::chrono::steady_clock::duration> bound);
    // The exact error of the last write that failed (for the log).
    std::optional<ui::Error> failure() const;
    // The news since it was last taken, if any; the UI thread, once woken.
    std::optional<SaveNews> news();

    // How long the destructor waits for a write still under way, once a
    // bounded flush began the end.
    static constexpr std::chrono::seconds kEndWait{2};

private:
    // What the thread and its owner share: the thread keeps it alive for as
    // long as it runs, which may be past the owner when a write hangs.
    struct State;
    // Hands the thread again the record whose write failed, unless a newer
    // one waits; under the mutex. True when it did.
    static bool write_again(State& s);
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace nuvoterminal::settings::store

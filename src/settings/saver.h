#pragma once
// The settings file's writer: a thread of its own, "settings save", that
// writes the records the store hands it, so that no change waits on the UI
// thread for the file to be written and synced. Records are written in the
// order they were handed over; one waits at most, and a newer one takes its
// place, so a burst of changes writes the record being written when it began
// and the last one. A failed write is logged there, at error level, with the
// save's error; the record stays the store's, and the next save writes it
// whole.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "src/settings/settings.h"
#include "ui/base/error.h"

namespace nuvoterminal::settings::store {

class Saver {
public:
    // How one record is written; store::save, or a test's.
    using Write = std::function<ui::Result<void>(const std::filesystem::path&, const Settings&)>;

    Saver(std::filesystem::path path, Write write);
    // Writes what is still waiting, then ends the thread.
    ~Saver();
    Saver(const Saver&) = delete;
    Saver& operator=(const Saver&) = delete;

    // Hands a record over and returns at once; a record still waiting is
    // dropped for it.
    void save(Settings settings);
    // Waits until every record handed over so far is written, or its write
    // failed.
    void flush();

private:
    void run();

    const std::filesystem::path path_;
    const Write write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Settings> waiting_;  // the one slot between the threads
    bool writing_ = false;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace nuvoterminal::settings::store

/*
 * Creates the ApartThreads here, where its type is complete.
 */
#include "ui/base/dispatcher.h"

#include "ui/base/apart_threads.h"

namespace ui {

Dispatcher::Dispatcher() : apart_(std::make_shared<ApartThreads>()) {}

}  // namespace ui

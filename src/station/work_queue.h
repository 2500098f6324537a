// The station's pending work: one first-in, first-out line per class, served highest class
// first. Plain data; the station guards it with its own mutex.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "station/work_item.h"

namespace tidewell {

class WorkQueue {
  public:
    void push(WorkItem item);
    // The next item to run: the oldest of the highest class waiting, of the classes from
    // Urgent down to `lowest`.
    std::optional<WorkItem> pop(WorkClass lowest = WorkClass::Job);
    // The items of one class, oldest first, taken out of the queue.
    std::vector<WorkItem> take_class(WorkClass work_class);
    // When the oldest item waiting was submitted; nothing when none waits.
    std::optional<double> oldest_submitted_at() const;
    bool empty() const;
    std::size_t size() const;

  private:
    static constexpr std::size_t CLASSES = 4;
    std::array<std::deque<WorkItem>, CLASSES> _lines;
};

}  // namespace tidewell

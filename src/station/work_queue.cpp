/*
 * Sorts waiting work into one line per class and hands it out by class, then by age. It takes no
 * lock itself.
 */
#include "station/work_queue.h"

#include <iterator>

namespace tidewell {

void WorkQueue::push(WorkItem item) {
    // The class's enum value is the index of its line, so the enum's order is the serving order
    // and CLASSES must cover every value.
    _lines[static_cast<std::size_t>(item.work_class)].push_back(std::move(item));
}

std::optional<WorkItem> WorkQueue::pop(WorkClass lowest) {
    for (std::size_t c = 0; c <= static_cast<std::size_t>(lowest); ++c) {
        auto& line = _lines[c];
        if (line.empty()) continue;
        WorkItem item = std::move(line.front());
        line.pop_front();
        return item;
    }
    return std::nullopt;
}

std::vector<WorkItem> WorkQueue::take_class(WorkClass work_class) {
    auto& line = _lines[static_cast<std::size_t>(work_class)];
    std::vector<WorkItem> items(std::make_move_iterator(line.begin()),
                                std::make_move_iterator(line.end()));
    line.clear();
    return items;
}

std::optional<double> WorkQueue::oldest_submitted_at() const {
    std::optional<double> oldest;
    for (const auto& line : _lines) {
        // Comparing the fronts is enough only while each class is pushed in order of submitted_at.
        if (!line.empty() && (!oldest || line.front().submitted_at < *oldest)) {
            oldest = line.front().submitted_at;
        }
    }
    return oldest;
}

bool WorkQueue::empty() const {
    return size() == 0;
}

std::size_t WorkQueue::size() const {
    std::size_t count = 0;
    for (const auto& line : _lines) count += line.size();
    return count;
}

}  // namespace tidewell

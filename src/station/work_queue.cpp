#include "station/work_queue.h"

namespace tidewell {

void WorkQueue::push(WorkItem item) {
    _lines[static_cast<std::size_t>(item.work_class)].push_back(std::move(item));
}

std::optional<WorkItem> WorkQueue::pop() {
    for (auto& line : _lines) {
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

bool WorkQueue::empty() const {
    return size() == 0;
}

std::size_t WorkQueue::size() const {
    std::size_t count = 0;
    for (const auto& line : _lines) count += line.size();
    return count;
}

}  // namespace tidewell

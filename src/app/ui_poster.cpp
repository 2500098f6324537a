#include "app/ui_poster.h"

#include <QMetaObject>
#include <QObject>

namespace tidewell {

UiPoster::UiPoster(QObject* receiver) : _shared(std::make_shared<Shared>()) {
    _shared->receiver = receiver;
}

void UiPoster::post(std::function<void()> closure) const {
    std::lock_guard<std::mutex> guard(_shared->mutex);
    if (!_shared->receiver) return;
    // The queued call belongs to the receiver: Qt discards it if the receiver is deleted.
    // The closed check at run time covers closures queued before close().
    std::weak_ptr<Shared> weak = _shared;
    QMetaObject::invokeMethod(
        _shared->receiver,
        [weak, closure = std::move(closure)]() {
            auto shared = weak.lock();
            if (!shared) return;
            {
                std::lock_guard<std::mutex> guard(shared->mutex);
                if (!shared->receiver) return;
            }
            closure();
        },
        Qt::QueuedConnection);
}

void UiPoster::close() {
    std::lock_guard<std::mutex> guard(_shared->mutex);
    _shared->receiver = nullptr;
}

bool UiPoster::is_closed() const {
    std::lock_guard<std::mutex> guard(_shared->mutex);
    return _shared->receiver == nullptr;
}

}  // namespace tidewell

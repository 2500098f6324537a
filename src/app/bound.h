// Bound<T>: an observable value that widgets show or edit. It lives on the UI thread;
// listeners run synchronously on every change (setting an equal value changes nothing).
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace tidewell {

template <typename T>
class Bound {
public:
    using Listener = std::function<void(const T&)>;

    explicit Bound(T initial = T{}) : _value(std::move(initial)) {}
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

    const T& get() const { return _value; }

    void set(T value) {
        if (value == _value) return;
        _value = std::move(value);
        // Copy first: a listener may subscribe another one while we iterate.
        const auto listeners = _listeners;
        for (const auto& listener : listeners) listener(_value);
    }

    void subscribe(Listener listener) { _listeners.push_back(std::move(listener)); }

private:
    T _value;
    std::vector<Listener> _listeners;
};

}  // namespace tidewell

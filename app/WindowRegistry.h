#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <stdexcept>
#include <typeindex>

namespace Tekmira {

// Keeps at most one instance of each window class for the program. get()
// returns the instance, creating it when there is none yet or the one held
// has been destroyed. The registry owns the windows it made and deletes
// those still alive when it goes.
class WindowRegistry {
public:
    WindowRegistry()
    {
        if (!current_)
            current_ = this;
    }
    ~WindowRegistry()
    {
        if (current_ == this)
            current_ = nullptr;
        for (auto& [type, window] : slots_)
            delete window.data();
    }
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    template <class W>
    W* get()
    {
        QPointer<QWidget>& slot = slots_[std::type_index(typeid(W))];
        if (!slot)
            slot = new W();
        return static_cast<W*>(slot.data());
    }

    // The program's registry: the first one alive.
    static WindowRegistry& Forms()
    {
        if (!current_)
            throw std::logic_error("no window registry");
        return *current_;
    }

private:
    std::map<std::type_index, QPointer<QWidget>> slots_;
    inline static WindowRegistry* current_ = nullptr;
};

} // namespace Tekmira

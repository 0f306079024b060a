// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <type_traits>
#include <typeindex>

namespace Tekmira {

// Keeps at most one instance of each window class for the program. get()
// returns the instance, creating it when there is none yet or the one held
// has been destroyed; a window that opens others is built with the registry
// itself, so it asks this registry and no other. The registry owns the
// windows it made and deletes those still alive when it goes.
class WindowRegistry {
public:
    WindowRegistry() = default;
    ~WindowRegistry()
    {
        for (auto& [type, window] : slots_)
            delete window.data();
    }
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    template <class W>
    W* get()
    {
        QPointer<QWidget>& slot = slots_[std::type_index(typeid(W))];
        if (!slot) {
            if constexpr (std::is_constructible_v<W, WindowRegistry&>)
                slot = new W(*this);
            else
                slot = new W();
        }
        return static_cast<W*>(slot.data());
    }

private:
    std::map<std::type_index, QPointer<QWidget>> slots_;
};

} // namespace Tekmira

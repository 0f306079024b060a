// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace Tekmira::Testing {

// Runs open, which should bring up a modal window; while it is up, runs
// inside on it and closes it if inside did not. The window that was modal,
// null when none was. context: an object that outlives the call.
inline QDialog* whileModal(QObject* context, const std::function<void()>& open,
                           const std::function<void(QDialog*)>& inside = {})
{
    QPointer<QDialog> modal;
    QTimer::singleShot(0, context, [&] {
        modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal && QTest::qWaitForWindowExposed(modal) && inside)
            inside(modal);
        if (QWidget* still = QApplication::activeModalWidget())
            still->close();
    });
    open();
    return modal;
}

} // namespace Tekmira::Testing

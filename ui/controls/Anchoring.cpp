// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Anchoring.h"

#include <QEvent>
#include <QWidget>

namespace Tekmira {

namespace {

// One axis: start and length of a control for a parent that grew by delta.
std::pair<int, int> place(int start, int length, int delta, bool nearEdge, bool farEdge)
{
    // With delta 50 a control 100 long becomes 150; a parent shrunk too far leaves it 0 long,
    // never negative.
    if (nearEdge && farEdge)
        return {start, qMax(0, length + delta)};
    if (farEdge)
        return {start + delta, length};
    // Half the growth on each side keeps the offset from the centre, give or take integer
    // division: delta 5 moves it by 2.
    if (!nearEdge)
        return {start + delta / 2, length};
    return {start, length};
}

} // namespace

Anchoring::Anchoring(QWidget* parent, QSize designSize) : QObject(parent), parent_(parent), designSize_(designSize)
{
    parent_->installEventFilter(this);
}

void Anchoring::anchor(QWidget* child, Edges edges)
{
    // The child's geometry at this moment becomes its design geometry, so it must already be
    // placed for designSize_.
    rules_.append({child, edges, false, child->geometry()});
    relayout();
}

void Anchoring::dockBottom(QWidget* child)
{
    rules_.append({child, {}, true, child->geometry()});
    relayout();
}

void Anchoring::relayout()
{
    const QSize now = parent_->size();
    // Measured from the design size, not the last one, so rounding does not add up over many
    // resizes.
    const int dx = now.width() - designSize_.width();
    const int dy = now.height() - designSize_.height();
    for (const Rule& rule : std::as_const(rules_)) {
        // The child was destroyed; its rule stays in the list and is passed over.
        if (!rule.child)
            continue;
        if (rule.dockedBottom) {
            const int h = rule.designGeometry.height();
            rule.child->setGeometry(0, now.height() - h, now.width(), h);
            continue;
        }
        const QRect& g = rule.designGeometry;
        const auto [x, w] = place(g.x(), g.width(), dx, rule.edges & Left, rule.edges & Right);
        const auto [y, h] = place(g.y(), g.height(), dy, rule.edges & Top, rule.edges & Bottom);
        rule.child->setGeometry(x, y, w, h);
    }
}

bool Anchoring::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent_ && event->type() == QEvent::Resize)
        relayout();
    return QObject::eventFilter(watched, event);
}

} // namespace Tekmira

// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QFlags>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace Tekmira {

// Keeps child controls at fixed distances from the edges of their parent
// that they are anchored to, the way the windows were laid out: a control
// anchored to both opposite edges stretches, to one edge it moves with that
// edge, and to neither it keeps its place relative to the centre. A control
// docked to the bottom spans the full width at its own height.
class Anchoring : public QObject {
    Q_OBJECT
public:
    enum Edge { Top = 0x1, Bottom = 0x2, Left = 0x4, Right = 0x8 };
    Q_DECLARE_FLAGS(Edges, Edge)

    // designSize is the parent's client size the positions were given for.
    Anchoring(QWidget* parent, QSize designSize);

    void anchor(QWidget* child, Edges edges);
    void dockBottom(QWidget* child);

    // Applies the rules for the parent's current size.
    void relayout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Rule {
        QPointer<QWidget> child;
        Edges edges;
        bool dockedBottom = false;
        QRect designGeometry;
    };

    QWidget* parent_;
    QSize designSize_;
    QList<Rule> rules_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Anchoring::Edges)

} // namespace Tekmira

// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Another program's window that takes a drop, as a file manager or an
// editor would: what it is offered goes to OUT.png (the image/png) and
// OUT.uris (the text/uri-list, with the first file's bytes in OUT.file),
// and then it prints "dropped" with the offered types. With --maximized it
// fills the screen, where a compositor places it at the screen's corner and
// tells no client: any point off the other windows is then over it.
//
// Usage: tekmira_droptarget OUT [--maximized]

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <utility>

namespace Tekmira {

class DropTarget : public QWidget {
public:
    DropTarget(QString out, bool maximized) : out_(std::move(out))
    {
        setWindowTitle(QStringLiteral("drop-target"));
        setAcceptDrops(true);
        if (maximized)
            resize(300, 200);
        else
            setFixedSize(300, 200);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!event->mimeData()->hasFormat(QStringLiteral("image/png")))
            return;
        event->acceptProposedAction();
        // The test lets go only once the drag is taken here.
        std::printf("entered\n");
        std::fflush(stdout);
    }

    void dropEvent(QDropEvent* event) override
    {
        const QMimeData* data = event->mimeData();
        write(QStringLiteral(".png"), data->data(QStringLiteral("image/png")));
        write(QStringLiteral(".uris"), data->data(QStringLiteral("text/uri-list")));
        const QList<QUrl> urls = data->urls();
        if (!urls.isEmpty() && urls.first().isLocalFile()) {
            QFile file(urls.first().toLocalFile());
            if (file.open(QIODevice::ReadOnly))
                write(QStringLiteral(".file"), file.readAll());
        }
        event->acceptProposedAction();
        std::printf("dropped %s\n", qPrintable(data->formats().join(u' ')));
        std::fflush(stdout);
    }

private:
    void write(const QString& suffix, const QByteArray& bytes) const
    {
        QFile file(out_ + suffix);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    QString out_;
};

} // namespace Tekmira

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool maximized = argc == 3 && std::strcmp(argv[2], "--maximized") == 0;
    if (argc != 2 && !maximized) {
        std::fprintf(stderr, "usage: %s OUT [--maximized]\n", argv[0]);
        return 2;
    }
    Tekmira::DropTarget target(QString::fromLocal8Bit(argv[1]), maximized);
    if (maximized)
        target.showMaximized();
    else
        target.show();
    return app.exec();
}

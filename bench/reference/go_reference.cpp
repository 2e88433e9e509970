// The reference of GO's speed: the least a Qt Widgets program does to change a full-screen window on
// a key. One window, full screen on its X screen, black with a line of white text that changes on
// Space, repainted whole. Nothing else: no model, no list, no second window.

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace {

class Screen : public QWidget {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Space || event->isAutoRepeat()) return QWidget::keyPressEvent(event);
        ++count_;
        update();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        QFont font = painter.font();
        font.setPixelSize(height() / 18);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QRect lower(0, height() * 6 / 10, width(), height() * 3 / 10);
        painter.drawText(lower, Qt::AlignCenter,
                         QStringLiteral("Line %1 of a title that is long enough\nand its second line, a little shorter").arg(count_));
    }

private:
    int count_ = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Screen screen;
    screen.showFullScreen();
    return app.exec();
}

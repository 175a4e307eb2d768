// Draws the pictures of the window, the tray and the buttons as PNG files.
//   draw-pictures -platform offscreen <output directory>
// The results are committed under src/resources/ and compiled into the
// program; draw them again only when their look is to change.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

// The palette shared by every picture, so window, tray and buttons match.
const QColor kNavyTop(0x17, 0x2b, 0x47);
const QColor kNavyBottom(0x0b, 0x17, 0x29);
const QColor kTrack(0xa9, 0x4a, 0x32);
const QColor kTrackDark(0x82, 0x36, 0x24);
const QColor kAccent(0x7f, 0xc4, 0xff);
const QColor kPanelTop(0xf6, 0xf8, 0xfb);
const QColor kPanelBottom(0xe2, 0xe8, 0xf0);
const QColor kQuitRed(0xc6, 0x3b, 0x32);

constexpr int kBodyWidth = 503;
constexpr int kBodyHeight = 314;
// The controls start at 166 px (margin and spacer of the form): a few pixels
// of panel are left between them and the finish line.
constexpr int kStripWidth = 160;

QImage blankImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QFont sansFont(int pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The bend of a running track seen from the infield: lanes as concentric
// arcs around a centre below and to the left of the strip.
void drawTrackBend(QPainter &painter)
{
    const QPointF centre(-70, 400);
    constexpr int kLanes = 6;
    constexpr qreal kInner = 150;
    constexpr qreal kLaneWidth = 17;
    const qreal outer = kInner + kLanes * kLaneWidth;

    QPainterPath surface;
    surface.addEllipse(centre, outer, outer);
    QPainterPath infield;
    infield.addEllipse(centre, kInner, kInner);
    QRadialGradient trackShade(centre, outer);
    trackShade.setColorAt(kInner / outer, kTrackDark);
    trackShade.setColorAt(1.0, kTrack);
    painter.fillPath(surface.subtracted(infield), trackShade);

    QPen laneLine(QColor(255, 255, 255, 200), 1.2);
    painter.setPen(laneLine);
    painter.setBrush(Qt::NoBrush);
    for (int lane = 0; lane <= kLanes; ++lane) {
        const qreal radius = kInner + lane * kLaneWidth;
        painter.drawEllipse(centre, radius, radius);
    }

    // The infield grass, dark so that the name above stays readable.
    QRadialGradient grass(centre, kInner);
    grass.setColorAt(0.0, QColor(0x1f, 0x4d, 0x36));
    grass.setColorAt(1.0, QColor(0x17, 0x3b, 0x2a));
    painter.fillPath(infield, grass);
}

// A chequered finish line down the right edge of the strip: it also parts
// the strip from the panel that carries the controls.
void drawFinishLine(QPainter &painter, int x, int height)
{
    constexpr int kSquare = 5;
    for (int row = 0; row * kSquare < height; ++row) {
        for (int column = 0; column < 2; ++column) {
            const bool dark = (row + column) % 2 == 0;
            painter.fillRect(x + column * kSquare, row * kSquare, kSquare, kSquare,
                             dark ? QColor(0x10, 0x10, 0x10) : QColor(0xf4, 0xf4, 0xf4));
        }
    }
}

void drawProductName(QPainter &painter)
{
    painter.setPen(Qt::white);
    painter.setFont(sansFont(27, QFont::Bold));
    painter.drawText(QRect(16, 22, kStripWidth - 30, 34), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Velmora"));
    painter.setPen(kAccent);
    painter.setFont(sansFont(19, QFont::DemiBold));
    painter.drawText(QRect(17, 56, kStripWidth - 30, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Hytek"));
    painter.fillRect(QRect(17, 86, 38, 3), kTrack);
    painter.setPen(QColor(0xc9, 0xd6, 0xe6));
    painter.setFont(sansFont(10, QFont::Normal));
    painter.drawText(QRect(17, 96, kStripWidth - 30, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("photo-finish link"));
}

QImage drawBody()
{
    QImage image = blankImage(kBodyWidth, kBodyHeight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient panel(0, 0, 0, kBodyHeight);
    panel.setColorAt(0.0, kPanelTop);
    panel.setColorAt(1.0, kPanelBottom);
    painter.fillRect(image.rect(), panel);

    const QRect strip(0, 0, kStripWidth, kBodyHeight);
    QLinearGradient night(0, 0, 0, kBodyHeight);
    night.setColorAt(0.0, kNavyTop);
    night.setColorAt(1.0, kNavyBottom);
    painter.fillRect(strip, night);

    painter.save();
    painter.setClipRect(strip);
    drawTrackBend(painter);
    painter.restore();

    drawFinishLine(painter, kStripWidth - 10, kBodyHeight);
    drawProductName(painter);

    // A hairline under the panel's edge keeps the controls off the flag.
    painter.setPen(QColor(0xc4, 0xcd, 0xd9));
    painter.drawLine(QPointF(kStripWidth + 0.5, 0), QPointF(kStripWidth + 0.5, kBodyHeight));
    return image;
}

// A stopwatch on the navy of the window's strip.
QImage drawTrayIcon()
{
    QImage image = blankImage(32, 32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient night(0, 0, 0, 32);
    night.setColorAt(0.0, kNavyTop.lighter(120));
    night.setColorAt(1.0, kNavyBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(night);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);

    const QPointF centre(16, 18);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(13.5, 3, 5, 4), 1, 1);            // crown
    painter.save();
    painter.translate(centre);
    painter.rotate(45);
    painter.drawRoundedRect(QRectF(-1.5, -13.5, 3, 3), 0.8, 0.8);   // side button
    painter.restore();
    painter.drawEllipse(centre, 10.5, 10.5);
    painter.setBrush(kNavyBottom);
    painter.drawEllipse(centre, 8.3, 8.3);

    QPen tick(QColor(255, 255, 255, 190), 1.1);
    painter.setPen(tick);
    for (int i = 0; i < 12; i += 3) {
        painter.save();
        painter.translate(centre);
        painter.rotate(i * 30);
        painter.drawLine(QPointF(0, -7.6), QPointF(0, -5.8));
        painter.restore();
    }
    QPen hand(kTrack.lighter(135), 2.0, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(hand);
    painter.drawLine(centre, centre + QPointF(4.6, -4.6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, 1.4, 1.4);
    return image;
}

// A bar at the foot of the square: "put the window away".
QImage drawMinimizeIcon()
{
    QImage image = blankImage(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kNavyTop);
    painter.drawRoundedRect(QRectF(3, 11, 10, 2.6), 1.2, 1.2);
    QPen arrow(kNavyTop, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(arrow);
    painter.drawLine(QPointF(8, 2.5), QPointF(8, 8.5));
    painter.drawPolyline(QPolygonF({QPointF(5.2, 6), QPointF(8, 8.8), QPointF(10.8, 6)}));
    return image;
}

// A white cross on a red disc.
QImage drawCancelIcon()
{
    QImage image = blankImage(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QRadialGradient disc(QPointF(6, 5), 10);
    disc.setColorAt(0.0, kQuitRed.lighter(125));
    disc.setColorAt(1.0, kQuitRed.darker(110));
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(0.8, 0.8, 14.4, 14.4));
    QPen cross(Qt::white, 1.9, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(cross);
    painter.drawLine(QPointF(5.3, 5.3), QPointF(10.7, 10.7));
    painter.drawLine(QPointF(10.7, 5.3), QPointF(5.3, 10.7));
    return image;
}

// The letters "Qt" on a green badge, for the button that opens Qt's about box.
QImage drawQtIcon()
{
    QImage image = blankImage(64, 64);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient green(0, 0, 0, 64);
    green.setColorAt(0.0, QColor(0x4f, 0xd1, 0x5f));
    green.setColorAt(1.0, QColor(0x2f, 0xa8, 0x40));
    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 11, 11);

    painter.setPen(Qt::white);
    painter.setFont(sansFont(30, QFont::Bold));
    painter.drawText(QRectF(4, 3, 56, 56), Qt::AlignCenter, QStringLiteral("Qt"));
    return image;
}

bool save(const QImage &image, const QDir &directory, const QString &fileName)
{
    const QString path = directory.filePath(fileName);
    if (!image.save(path, "PNG")) {
        QTextStream(stderr) << "draw-pictures: cannot write " << path << '\n';
        return false;
    }
    QTextStream(stdout) << path << ' ' << image.width() << 'x' << image.height() << '\n';
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: draw-pictures [-platform offscreen] OUTPUT_DIRECTORY\n";
        return 2;
    }
    const QDir directory(arguments.at(1));
    if (!directory.exists()) {
        QTextStream(stderr) << "draw-pictures: no such directory " << arguments.at(1) << '\n';
        return 2;
    }

    const struct
    {
        QString fileName;
        std::function<QImage()> draw;
    } pictures[] = {
        {QStringLiteral("body.png"), drawBody},
        {QStringLiteral("icon.png"), drawTrayIcon},
        {QStringLiteral("minimize.png"), drawMinimizeIcon},
        {QStringLiteral("cancel.png"), drawCancelIcon},
        {QStringLiteral("qt.png"), drawQtIcon},
    };
    bool allSaved = true;
    for (const auto &picture : pictures)
        allSaved = save(picture.draw(), directory, picture.fileName) && allSaved;
    return allSaved ? 0 : 1;
}

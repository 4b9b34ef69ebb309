// The dotted map and the score ring, rendered into images and read back pixel by pixel.

#include "app/dashboard/orvo_world_map.h"
#include "app/dashboard/ring_painter.h"
#include "app/dashboard/world_map_painter.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>

using namespace orvo::dashboard;

namespace {

// Paints the map into a transparent premultiplied image, so any nonzero alpha marks painted
// pixels.
QImage render(double intensity, const QString &code, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    _WorldMapPainter(intensity, code).paint(painter, QSizeF(size));
    return image;
}

// Drawn on black, so pixels the painter leaves alone compare equal to black; the side defaults to
// 84.
QImage ring(double progress, QColor color, int side = 84)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    _RingPainter(progress, color).paint(painter, QRectF(0, 0, side, side));
    return image;
}

// The point of the ring's circle at `degrees` clockwise from the top.
QPoint onRing(double degrees, int side = 84)
{
    // The radius reaches the middle of the stroke, (84 - kStroke) / 2; y subtracts the cosine
    // because image y grows downward, so 90° lands on the right-hand side at height 42.
    const double radius = (side - _RingPainter::kStroke) / 2;
    const double angle = degrees * M_PI / 180;
    return QPoint(int(std::lround(side / 2.0 + radius * std::sin(angle))), int(std::lround(side / 2.0 - radius * std::cos(angle))));
}

} // namespace

class WorldMapTest : public QObject
{
    Q_OBJECT
private slots:
    // Neighbouring rows pin edges: 60°N, 90°W is land but 61°N is not, and 71°N, 20°E counts as
    // outside.
    void land_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<bool>("land");
        QTest::newRow("Europe") << 45.0 << 10.0 << true;
        QTest::newRow("Bay of Bengal") << 10.0 << 85.0 << false;
        QTest::newRow("south Atlantic") << -20.0 << 0.0 << false;
        QTest::newRow("Gulf of Guinea") << 0.0 << 0.0 << true;
        QTest::newRow("Hudson Bay edge") << 60.0 << -90.0 << true;
        QTest::newRow("Hudson Bay") << 61.0 << -90.0 << false;
        QTest::newRow("Pacific off Mexico") << 28.0 << -115.0 << false;
        QTest::newRow("Alaska") << 68.4 << -158.4 << true;
        QTest::newRow("box edge is outside") << 71.0 << 20.0 << false;
        QTest::newRow("mid Atlantic") << 30.0 << -40.0 << false;
        QTest::newRow("off Brazil") << 3.0 << -45.0 << false;
        QTest::newRow("London") << 51.5 << -0.1 << true;
        QTest::newRow("New Zealand") << -40.0 << 172.0 << true;
        QTest::newRow("Pacific") << 0.0 << -150.0 << false;
    }

    void land()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QTEST(_WorldMapPainter::_isLand(latitude, longitude), "land");
    }

    void gridOfABox()
    {
        // For a 100 by 50 box the grid is 9 columns by 5 rows, and the top-left cell's centre maps
        // to 68.4°N, 158.4°W, a land point.
        const QSizeF box(100, 50);
        QCOMPARE(_WorldMapPainter::columns(box), 9);
        QCOMPARE(_WorldMapPainter::rows(box), 5);
        const QPointF centre = _WorldMapPainter::cellCentre(0, 0);
        QVERIFY(qFuzzyCompare(_WorldMapPainter::latitudeAt(centre.y(), box), 68.4));
        QVERIFY(qFuzzyCompare(_WorldMapPainter::longitudeAt(centre.x(), box), -158.4));
        QVERIFY(_WorldMapPainter::_isLand(68.4, -158.4));
        // In a 360-wide box, x 178 is two pixels left of the 180 centre; y 20 is a fifth of the
        // 100 height, matching (356, 72) in the 720 by 360 case.
        QCOMPARE(_WorldMapPainter::_project(-2, QSizeF(360, 100)), QPointF(178, 20));
    }

    void dotsSitOnLandCellsOnly()
    {
        const QSize size(480, 240);
        const QImage image = render(0.5, u"DE"_qs, size);
        int land = 0;
        for (int i = 0; i < _WorldMapPainter::rows(size); ++i) {
            for (int j = 0; j < _WorldMapPainter::columns(size); ++j) {
                const QPointF c = _WorldMapPainter::cellCentre(i, j);
                const bool isLand = _WorldMapPainter::_isLand(_WorldMapPainter::latitudeAt(c.y(), size),
                                                              _WorldMapPainter::longitudeAt(c.x(), size));
                const QRgb pixel = image.pixel(c.toPoint().x(), c.toPoint().y());
                // Each cell centre is painted exactly when its latitude and longitude are land.
                QCOMPARE(qAlpha(pixel) > 0, isLand);
                land += isLand;
                // Between dots the map is clear.
                QCOMPARE(qAlpha(image.pixel(12 * j + 1, 12 * i + 1)), 0);
            }
        }
        // More than 100 land cells keeps a blank map from passing the loop above.
        QVERIFY(land > 100);
    }

    void highlightAndMarkerOnlyForGB_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("marked");
        QTest::newRow("GB") << u"GB"_qs << true;
        QTest::newRow("DE") << u"DE"_qs << false;
        // Only "GB" marks: lower case and an empty code do not.
        QTest::newRow("lower case") << u"gb"_qs << false;
        QTest::newRow("empty") << QString() << false;
    }

    void highlightAndMarkerOnlyForGB()
    {
        QFETCH(QString, code);
        QFETCH(bool, marked);
        // 720 by 360: two pixels per degree, so the British box holds whole cells.
        const QSize size(720, 360);
        const QImage image = render(0.14, code, size);
        const QImage plain = render(0.14, u"DE"_qs, size);
        const QPoint marker = _WorldMapPainter::_project(-2, QSizeF(size)).toPoint();
        QCOMPARE(marker, QPoint(356, 72));
        // The marker's core is drawn over sea and land alike.
        QCOMPARE(qAlpha(image.pixel(marker)) > qAlpha(plain.pixel(marker)) + 60, marked);
        // A highlight dot: a British land cell (row 6, column 29 is at 51°N, 3°W) in the brighter
        // blue, and bigger than the other dots.
        const QPoint british = _WorldMapPainter::cellCentre(6, 29).toPoint();
        // Two pixels per degree: latitude is 90 - y / 2 and longitude is x / 2 - 180.
        QVERIFY(_WorldMapPainter::isHighlighted(u"GB"_qs, 90 - british.y() / 2.0, british.x() / 2.0 - 180));
        const QPoint rim = british + QPoint(1, 1);
        // One pixel off the centre still falls inside the enlarged highlight dot, so it gains
        // alpha only when marked.
        QCOMPARE(qAlpha(image.pixel(rim)) > qAlpha(plain.pixel(rim)), marked);
        // A far-away land cell looks the same either way.
        const QPoint australia = _WorldMapPainter::cellCentre(18, 52).toPoint();
        QVERIFY(qAlpha(plain.pixel(australia)) > 0);
        // Cell (18, 52) is land far from Britain, so highlighting leaves it unchanged.
        QCOMPARE(image.pixel(australia), plain.pixel(australia));
        // With no mark the whole image equals the DE render.
        if (!marked) QCOMPARE(image, plain);
    }

    void repaintsOnlyWhenInputsChange()
    {
        QWidget card;
        card.resize(400, 188);
        auto *map = new OrvoWorldMap(0.14, u"GB"_qs, &card);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // The first exposure renders once; a plain update() and setting equal intensity and code
        // must not render again.
        QTRY_COMPARE(map->renderCount(), 1);
        QCOMPARE(map->size(), card.size());
        map->update();
        map->setIntensity(0.14);
        map->setHighlightCode(u"GB"_qs);
        QTest::qWait(30);
        QCOMPARE(map->renderCount(), 1);
        map->setHighlightCode(u"DE"_qs);
        // Each real change — code, intensity or width — adds exactly one render.
        QTRY_COMPARE(map->renderCount(), 2);
        map->setIntensity(0.16);
        QTRY_COMPARE(map->renderCount(), 3);
        card.resize(500, 188);
        QTRY_COMPARE(map->renderCount(), 4);
        QCOMPARE(map->width(), 500);
        // The map ignores mouse events, so clicks reach the card beneath.
        QVERIFY(map->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void ringTrackAndArc()
    {
        const QColor green(0x21, 0xC9, 0x82);
        const QImage empty = ring(0, green);
        const QImage half = ring(0.5, green);
        const QImage full = ring(1, green);
        // The track is faint white everywhere; the arc runs clockwise from the top.
        for (double degrees : {10.0, 90.0, 170.0, 190.0, 270.0, 350.0}) {
            const QColor track = empty.pixelColor(onRing(degrees));
            // The track is a grey with red equal to blue and red between 10 and 60.
            QVERIFY(track.red() > 10 && track.red() < 60 && track.red() == track.blue());
            QCOMPARE(full.pixelColor(onRing(degrees)), green);
            // At half progress only the points before 180° clockwise from the top are green.
            QCOMPARE(half.pixelColor(onRing(degrees)) == green, degrees < 180);
        }
        // Inside and outside the stroke nothing is drawn.
        QCOMPARE(full.pixelColor(42, 42), QColor(Qt::black));
        // The corner lies outside the stroke and stays black.
        QCOMPARE(full.pixelColor(1, 1), QColor(Qt::black));
        // A repaint is needed when progress or colour differs, and not when both are equal.
        QVERIFY(_RingPainter(0.5, green).shouldRepaint(_RingPainter(0.4, green)));
        QVERIFY(_RingPainter(0.5, green).shouldRepaint(_RingPainter(0.5, Qt::red)));
        QVERIFY(!_RingPainter(0.5, green).shouldRepaint(_RingPainter(0.5, green)));
    }
};

QTEST_MAIN(WorldMapTest)
#include "world_map_test.moc"

// The pictures: every image index the program shows has a drawing that renders at the
// list's size, and an index without a picture gives none.

#include "core/TaskKind.h"
#include "main/Pictures.h"

#include <QImage>
#include <QTest>

using nct::gui::Pictures;

namespace {

// Whether some pixel of the picture is not fully transparent.
bool hasInk(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyUsedIndex_data()
    {
        QTest::addColumn<int>("index");
        for (int k = 0; k < nct::kTaskKindCount; ++k) {
            const auto kind = static_cast<nct::TTaskKind>(k);
            QTest::addRow("kind %s", qPrintable(nct::englishTaskName(kind))) << nct::taskKindInfo(kind).image;
        }
        const std::pair<const char *, int> others[] = {
            {"keyboard task", 4}, {"custom task", 49}, {"tray and program", 25},
            {"computer off", 2}, {"computer on", 26}, {"on, not authorized", 43},
            {"unlocked", 46}, {"locked", 47}, {"client", 54}, {"group", 55}, {"this computer", 56},
        };
        for (const auto &[what, index] : others)
            QTest::newRow(what) << index;
    }
    void everyUsedIndex()
    {
        QFETCH(int, index);
        // Our own drawing, whatever icon theme the desktop has...
        const QPixmap own = Pictures::ownIcon(index).pixmap(16, 16);
        QVERIFY(!own.isNull());
        QCOMPARE(own.size(), QSize(16, 16));
        QVERIFY(hasInk(own));
        // ...and what the lists show.
        QVERIFY(!Pictures::pixmap(index).isNull());
        QVERIFY(Pictures::imageIndices().contains(index));
    }

    void unknownIndexHasNoPicture()
    {
        QVERIFY(Pictures::icon(0).isNull());
        QVERIFY(Pictures::pixmap(-1).isNull());
        QVERIFY(Pictures::pixmap(57).isNull());
    }

    void programIconRendersLarge()
    {
        const QPixmap big = Pictures::programIcon().pixmap(64, 64);
        QCOMPARE(big.size(), QSize(64, 64));
        QVERIFY(hasInk(big));
    }
};

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"

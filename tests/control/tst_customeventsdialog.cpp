// The custom tasks dialog as a person uses it: the list it opens with, Add from the
// fields, a double click that loads a row back, Modify, Remove, and the file at closing.

#include "EngineFixture.h"
#include "control/TfrmCustomEvents.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Joins the first three columns of each top-level row as "name|dll|method", in list order, so the
// whole list can be compared against one QStringList; an empty list gives an empty QStringList.
QStringList rowTexts(const QTreeWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        rows << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2);
    }
    return rows;
}

} // namespace

class TestCustomEventsDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Drives the dialog through real key clicks and mouse clicks. The ini file is written before
    // the engine starts, so the dialog opens with that one row.
    void editAndClose()
    {
        test::EngineFixture f;
        QVERIFY(test::writeAll(f.configFile(u"CustomTasks.ini"_s), "[Mine]\r\nDll=libmine.so\r\nMethod=run\r\n"));
        f.start();
        // Made on the heap and deleted by hand at the end, so the file can be checked after
        // close() while the dialog still exists.
        auto *dialog = new TfrmCustomEvents(*f.engine);
        // The spy is attached before showing, so the count of one after Add also shows that
        // opening the dialog emits nothing.
        QSignalSpy kindListChanged(dialog, &TfrmCustomEvents::kindListChanged);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        // Widgets are found by object name; a renamed widget yields null, and the combined check
        // below stops the test before any null is used.
        auto *list = dialog->findChild<QTreeWidget *>(u"lvTask"_s);
        auto *name = dialog->findChild<QLineEdit *>(u"efName"_s);
        auto *dll = dialog->findChild<QLineEdit *>(u"efDll"_s);
        auto *method = dialog->findChild<QLineEdit *>(u"efMethod"_s);
        auto *add = dialog->findChild<QPushButton *>(u"btnAdd"_s);
        auto *modify = dialog->findChild<QPushButton *>(u"btnModify"_s);
        auto *remove = dialog->findChild<QPushButton *>(u"btnRemove"_s);
        QVERIFY(list && name && dll && method && add && modify && remove);
        QVERIFY(dialog->findChild<QPushButton *>(u"btnBrowse"_s));
        QCOMPARE(dialog->windowTitle(), u"Custom Tasks"_s);
        QCOMPARE(add->text(), u"Add"_s);
        QCOMPARE(modify->text(), u"Modify"_s);
        QCOMPARE(remove->text(), u"Remove"_s);
        QCOMPARE(list->headerItem()->text(1), u"DLL"_s);
        QCOMPARE(list->headerItem()->text(2), u"Method"_s);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(rowTexts(list), QStringList{u"Mine|libmine.so|run"_s});
        QVERIFY(!list->topLevelItem(0)->icon(0).isNull());

        // Add from the fields; they are emptied.
        QTest::keyClicks(name, u" Yours "_s);
        QTest::keyClicks(dll, u"/opt/y/liby.so"_s);
        QTest::keyClicks(method, u"start"_s);
        // Add trims the name, so " Yours " becomes "Yours", and appends the new row after the
        // existing one.
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(rowTexts(list), (QStringList{u"Mine|libmine.so|run"_s, u"Yours|/opt/y/liby.so|start"_s}));
        QVERIFY(name->text().isEmpty() && dll->text().isEmpty() && method->text().isEmpty());
        QCOMPARE(kindListChanged.count(), 1);

        // A double click loads the row; Modify changes the selected one.
        const QRect mine = list->visualItemRect(list->topLevelItem(0));
        // The single click selects the row and the double click then loads it into the fields;
        // Modify acts on the selected row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, mine.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, mine.center());
        QCOMPARE(name->text(), u"Mine"_s);
        QCOMPARE(dll->text(), u"libmine.so"_s);
        // Only the method changes; the name and library stay as loaded, so Modify rewrites the
        // same row in place.
        method->setText(u"runFaster"_s);
        QTest::mouseClick(modify, Qt::LeftButton);
        QCOMPARE(rowTexts(list).first(), u"Mine|libmine.so|runFaster"_s);

        // Remove the selected row after Yes.
        f.prompt.answers = {true};
        // The list allows several selected rows and "Mine" is still selected from the double
        // click, so without clearing it Remove would take both rows. The queued answer makes the
        // confirmation say Yes.
        list->clearSelection();
        list->topLevelItem(1)->setSelected(true);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(rowTexts(list), QStringList{u"Mine|libmine.so|runFaster"_s});

        // The file is written when the dialog closes.
        QCOMPARE(test::readAll(f.configFile(u"CustomTasks.ini"_s)), QByteArray("[Mine]\r\nDll=libmine.so\r\nMethod=run\r\n"));
        // Until the dialog closes, the file still holds the original text and every edit is only
        // in memory; closing writes the changed method.
        dialog->close();
        QCOMPARE(test::readAll(f.configFile(u"CustomTasks.ini"_s)),
                 QByteArray("[Mine]\r\nDll=libmine.so\r\nMethod=runFaster\r\n"));
        delete dialog;
    }
};

QTEST_MAIN(TestCustomEventsDialog)
#include "tst_customeventsdialog.moc"

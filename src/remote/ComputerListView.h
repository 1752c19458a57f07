#pragma once
// The list of computers in the servers and clients dialogs: one row per computer with a
// check box (the active flag), its picture (off, on, on and authorized), multi-select,
// and sorting by a click on a column header (addresses by their numbers, the other
// columns as text).

#include "remote/ClientServerList.h"

#include <QTreeWidget>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

namespace nct::gui {

// An entry field for a dotted address (digits and dots, 15 characters).
QLineEdit *addressField(const QString &objectName, const QString &hint, QWidget *parent);
// An entry field that turns what is typed into upper case.
QLineEdit *upperCaseField(const QString &objectName, const QString &hint, int maxLength, QWidget *parent);
// A pop-up menu item named for the tests.
QAction *menuItem(QMenu *menu, const QString &objectName, const QString &text);

class ComputerListView final : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { IpColumn = 0, NameColumn = 1, MacColumn = 2 };
    // The role of column 0 that holds the row's image index.
    static constexpr int ImageRole = Qt::UserRole;

    ComputerListView(const QStringList &headers, QWidget *parent = nullptr);

    // Rows for the entries, in their order, with image 2.
    void fill(const QList<TClientServerItem> &entries);
    // Appends a row; `macShown` is what the MAC column shows.
    QTreeWidgetItem *addRow(const TClientServerItem &item, const QString &macShown = QString(), int image = 2);
    // Shows the values in the row (its check box on when `active`).
    void showRow(QTreeWidgetItem *row, const TClientServerItem &item, const QString &macShown, int image);
    void setImage(QTreeWidgetItem *row, int image);
    void setImageOfAll(int image);
    static int imageOf(const QTreeWidgetItem *row);

    QTreeWidgetItem *rowOf(const QString &ip) const;
    QStringList selectedIps() const;
    QStringList allIps() const;
    void removeRows(const QStringList &ips);
    // The selected rows' texts of a column, one a line (the pop-up's Copy items).
    QString selectedTexts(int column) const;
    // Sorts by the column, ascending; a second click on the same header turns the order.
    void sortBy(int column);

Q_SIGNALS:
    // The person ticked or cleared a row's check box.
    void activeChanged(const QString &ip, bool active);

private:
    void itemChangedSlot(QTreeWidgetItem *item, int column);

    bool m_filling = false;
    int m_sortColumn = IpColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace nct::gui

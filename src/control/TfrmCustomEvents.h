#pragma once
// The dialog that lists, adds, changes and removes custom tasks.

#include <QDialog>

namespace nct {

class Engine;

class TfrmCustomEvents final : public QDialog {
    Q_OBJECT
public:
    TfrmCustomEvents(Engine &engine, QWidget *parent = nullptr);
    ~TfrmCustomEvents() override;

Q_SIGNALS:
    // A custom task was added, renamed or removed: the kind list must be built anew.
    void kindListChanged();

private:
    Engine &m_engine;
};

} // namespace nct

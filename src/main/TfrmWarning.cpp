#include "main/TfrmWarning.h"

namespace nct {

TfrmWarning::TfrmWarning(Engine &engine, int taskId, quint32, QSystemTrayIcon *tray, QWidget *owner)
    : QDialog(owner), m_engine(engine), m_taskId(taskId), m_tray(tray)
{
}

TfrmWarning::~TfrmWarning() = default;

} // namespace nct

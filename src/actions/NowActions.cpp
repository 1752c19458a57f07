#include "actions/NowActions.h"

#include "core/Services.h"

namespace nct {

NowActions::NowActions(Services &services, QObject *parent) : QObject(parent), m_s(services) {}

void NowActions::turnOffNow() {}
void NowActions::restartNow() {}
void NowActions::logOffNow() {}
void NowActions::lockWorkstationNow() {}
void NowActions::standbyNow() {}
void NowActions::hibernateNow() {}
bool NowActions::lockAvailable() const { return true; }

} // namespace nct

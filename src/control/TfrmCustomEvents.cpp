#include "control/TfrmCustomEvents.h"

namespace nct {

TfrmCustomEvents::TfrmCustomEvents(Engine &engine, QWidget *parent) : QDialog(parent), m_engine(engine) {}

TfrmCustomEvents::~TfrmCustomEvents() = default;

} // namespace nct

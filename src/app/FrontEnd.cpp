/*
 * Loads the desktop module by its file name and asks its factory for a front end matching this
 * program's version.
 */
#include "app/FrontEnd.h"

#include "platform/linux/ProgramModule.h"

#include "NocturoVersion.h"

namespace nct {

std::unique_ptr<FrontEnd> loadFrontEnd(QString *error)
{
    const QString module = QStringLiteral("libnctdesktop.so");
    const auto create = reinterpret_cast<FrontEndFactory>(
        platform::resolveProgramModule(module, kFrontEndFactory, error));
    if (!create)
        return nullptr;
    std::unique_ptr<FrontEnd> frontEnd(create(NOCTURO_VERSION_TEXT));
    // The factory answered null: its module was built for another version.
    if (!frontEnd)
        *error = QStringLiteral("the module %1 belongs to another version of the program").arg(module);
    return frontEnd;
}

} // namespace nct

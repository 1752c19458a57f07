#include "platform/linux/ProgramModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace nct::platform {

QFunctionPointer resolveProgramModule(const QString &fileName, const char *function, QString *error)
{
    // The program's own file, read from the kernel: the application object, which knows
    // it too, may not exist yet.
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // The one beside the program first: a build tree's program never takes an installed
    // module of another build, and an installed tree may move to another prefix.
    QStringList candidates;
    if (!program.isEmpty())
        candidates << QDir::cleanPath(QFileInfo(program).dir().filePath(QStringLiteral(NOCTURO_MODULE_RELATIVE_DIR)) + u'/' + fileName);
    candidates << QDir(QStringLiteral(NOCTURO_MODULE_DIR)).filePath(fileName);
    QStringList problems;
    for (const QString &path : candidates) {
        if (!QFileInfo(path).isFile())
            continue;
        QLibrary module(path);   // never unloaded: code of the module stays in use
        if (const QFunctionPointer f = module.resolve(function))
            return f;
        problems << module.errorString();
    }
    *error = problems.isEmpty() ? QStringLiteral("the module %1 is not installed").arg(fileName)
                                : problems.join(QStringLiteral("; "));
    return nullptr;
}

} // namespace nct::platform

// Language files: any bytes as a ".lng" file, read whole and by file, and translated from.
#include "FuzzSupport.h"

#include "settings/Language.h"
#include "settings/LanguageSlots.h"

#include <QDir>

#include <cstdlib>

using namespace nct;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // Whatever the bytes are, the texts must have exactly slot::kCount entries.
    const LanguageTexts texts = LanguageTexts::fromBytes(bytes);
    if (texts.texts().size() != slot::kCount)
        std::abort();

    const QString folder = fuzz::scratchFolder() + QStringLiteral("/lng");
    QDir().mkpath(folder);
    fuzz::writeScratchFile(QStringLiteral("lng/Fuzz.lng"), bytes);
    // A second file of three lines gives the translations something to map to and from.
    fuzz::writeScratchFile(QStringLiteral("lng/Other.lng"), QByteArrayLiteral("A\r\nB\r\nC\r\n"));
    LanguageTexts loaded;
    QString error;
    (void)loaded.load(folder + QStringLiteral("/Fuzz.lng"), &error);
    if (loaded.texts().size() != slot::kCount)
        std::abort();

    const LanguageFolder languages(folder);
    (void)languages.TranslateTaskName(texts.text(1), QStringLiteral("Fuzz.lng"), QStringLiteral("Other.lng"));
    (void)languages.TranslateTaskName(QStringLiteral("B"), QStringLiteral("Other.lng"), QStringLiteral("Fuzz.lng"));
    return 0;
}

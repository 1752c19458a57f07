// nctcmd's command line: any text as the arguments, split into words, parsed, and turned
// into the requests it would send.
#include "FuzzSupport.h"

#include "cmd/CommandLine.h"

using namespace nct;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    // The first word is the program's own name, as rawCommandLine() builds it.
    const QStringList words = splitWords(text);
    const QString raw = rawCommandLine(QStringList{QStringLiteral("nctcmd")} + words);
    const ParsedCommandLine parsed = parseCommandLine(raw);
    (void)parseCommandLine(text);
    (void)parseErrorMessage(parsed.result);
    if (parsed.result == 1 && !parsed.usage) {
        (void)buildTaskRequest(parsed).pack();
        (void)buildIdleRequest(parsed).pack();
    }
    return 0;
}

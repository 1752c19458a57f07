#pragma once
// Names compared without regard to case (INI sections and keys, registry keys and values)
// are looked up by their folded form: two names compare equal with Qt::CaseInsensitive
// exactly when their folded forms are equal, so the folded form can key a hash.

#include <QChar>
#include <QString>
#include <QStringView>

namespace nct {

// Folds `name` into `out`, reusing its storage: a lookup that folds into the same string
// every time allocates nothing.
inline void foldName(QStringView name, QString &out)
{
    out.resize(name.size());
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c < 0x80) {
            o[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1].unicode())) {
            // One character in two units, folded as one, as the comparison does.
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, name[i + 1].unicode()));
            if (QChar::requiresSurrogates(folded)) {
                o[i] = QChar::highSurrogate(folded);
                o[i + 1] = QChar::lowSurrogate(folded);
            } else {
                o[i] = c;
                o[i + 1] = name[i + 1].unicode();
            }
            ++i;
        } else {
            o[i] = char16_t(QChar::toCaseFolded(char32_t(c)));
        }
    }
}

inline QString foldedName(QStringView name)
{
    QString out;
    foldName(name, out);
    return out;
}

} // namespace nct

/*
 * Reads and edits the automatic logon settings of GDM, LightDM or SDDM. The keyfile helpers split
 * text into line offsets, so value() returns the last matching key and set() rewrites one value or
 * inserts one line. The constructor works out the display manager and its main file. state() folds
 * the effective files in order. switchOn and switchOff pass key pairs to write(), which edits the
 * main file with keyfile::set and hands the result to replaceFileKeepingOwner.
 */
#include "platform/linux/DisplayManagerConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nct::platform {

// ---- key files ----------------------------------------------------------------

namespace keyfile {

namespace {
// The struct holds offsets into the text rather than copies, so set() can splice a value or a line
// in at an exact byte position.
struct Line {
    qsizetype start = 0;    // offset of the line in the text
    qsizetype length = 0;   // without its line end
    qsizetype end = 0;      // offset after its line end
};

QList<Line> lines(const QByteArray &text)
{
    QList<Line> out;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype newline = text.indexOf('\n', at);
        Line line;
        line.start = at;
        line.end = newline < 0 ? text.size() : newline + 1;
        line.length = (newline < 0 ? text.size() : newline) - at;
        // A CR before the LF is left out of length but kept within end. The text "a\r\nb" gives
        // {0,1,3} and {3,1,4}; a final line without a line end still counts.
        if (line.length > 0 && text.at(at + line.length - 1) == '\r')
            --line.length;
        out << line;
        at = line.end;
    }
    return out;
}

// The section a header line opens, or nullopt for any other line.
std::optional<QByteArray> header(const QByteArray &trimmed)
{
    // Blanks inside the brackets are trimmed, so "[ daemon ]" names daemon.
    if (trimmed.startsWith('[') && trimmed.endsWith(']'))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return std::nullopt;
}

bool isComment(const QByteArray &trimmed)
{
    return trimmed.startsWith('#') || trimmed.startsWith(';');
}

// The key of a "key = value" line, empty for any other line.
QByteArray keyOf(const QByteArray &trimmed)
{
    if (trimmed.isEmpty() || isComment(trimmed))
        return {};
    const qsizetype eq = trimmed.indexOf('=');
    // A line with no '=', or with '=' first, has no key; otherwise the blanks around the key are
    // dropped.
    return eq <= 0 ? QByteArray() : trimmed.left(eq).trimmed();
}
} // namespace

std::optional<QByteArray> value(const QByteArray &text, const QList<QByteArray> &sections, const QByteArray &name)
{
    std::optional<QByteArray> found;
    bool inside = false;
    // Every header resets inside, so a section met twice is read both times. A later matching line
    // overwrites found, so the last one wins.
    for (const Line &line : lines(text)) {
        const QByteArray trimmed = text.mid(line.start, line.length).trimmed();
        if (const auto section = header(trimmed)) {
            inside = sections.contains(*section);
        } else if (inside && keyOf(trimmed) == name) {
            found = trimmed.mid(trimmed.indexOf('=') + 1).trimmed();
        }
    }
    return found;
}

QByteArray set(const QByteArray &text, const QList<QByteArray> &sections, const QByteArray &name,
               const QByteArray &newValue)
{
    const QList<Line> all = lines(text);
    // The first of `sections` that the text has.
    QByteArray target;
    // The order of `sections` decides, not the order in the text. For LightDM an existing [Seat:*]
    // is used over [SeatDefaults].
    for (const QByteArray &wanted : sections) {
        for (const Line &line : all) {
            if (header(text.mid(line.start, line.length).trimmed()) == wanted) {
                target = wanted;
                break;
            }
        }
        if (!target.isEmpty())
            break;
    }
    // One CRLF anywhere in the text makes every added line end in CRLF.
    const QByteArray eol = text.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    // With no wanted section, the text gets a line end if it lacks one, then a blank line, then
    // the new section. For LightDM, "[a]\nx=1" becomes
    // "[a]\nx=1\n\n[Seat:*]\nautologin-user=bob\n". An empty text gets only the section.
    if (target.isEmpty()) {
        QByteArray out = text;
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += eol;
        if (!out.isEmpty())
            out += eol;
        return out + '[' + sections.first() + ']' + eol + name + '=' + newValue + eol;
    }
    const Line *keyLine = nullptr;
    const Line *lastContent = nullptr;   // of the last occurrence of the section
    bool inside = false;
    // keyLine ends on the last name line in any occurrence of target. lastContent ends on the last
    // non-blank line, or the header, of its last occurrence. Both point into `all`.
    for (const Line &line : all) {
        const QByteArray trimmed = text.mid(line.start, line.length).trimmed();
        if (const auto section = header(trimmed)) {
            inside = *section == target;
            if (inside)
                lastContent = &line;
        } else if (inside) {
            if (keyOf(trimmed) == name)
                keyLine = &line;
            if (!trimmed.isEmpty())
                lastContent = &line;
        }
    }
    if (keyLine) {
        // keyOf found a '=' on this line, so the search from the line's start stops within it.
        const qsizetype eq = text.indexOf('=', keyLine->start);
        qsizetype valueStart = eq + 1;
        // Only the value part, up to the CR or LF, is replaced; the key, the blanks after '=' and
        // the line end stay. For example, "User = bob\r\n" set to ann becomes "User = ann\r\n".
        while (valueStart < keyLine->start + keyLine->length && (text.at(valueStart) == ' ' || text.at(valueStart) == '\t'))
            ++valueStart;
        QByteArray out = text;
        out.replace(valueStart, keyLine->start + keyLine->length - valueStart, newValue);
        return out;
    }
    QByteArray out = text;
    QByteArray added = name + '=' + newValue + eol;
    // lastContent is set whenever target was found, because at least the section's header line
    // counts.
    qsizetype at = lastContent->end;
    // When the last line has no line end, one is put before the added line so that the two do not
    // join.
    if (at == text.size() && !text.endsWith('\n')) {
        added.prepend(eol);
    }
    out.insert(at, added);
    return out;
}

} // namespace keyfile

// ---- writing a system file ------------------------------------------------------

bool replaceFileKeepingOwner(const QString &path, const QByteArray &bytes, QString *error)
{
    // `error` is written without a null check, so every caller must pass one.
    const QByteArray target = QFile::encodeName(path);
    struct stat old {};
    // Only a regular file or a missing one is replaced; the old mode and owner come from this
    // stat.
    const bool existed = ::stat(target.constData(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) {
        *error = path + QStringLiteral(" is no regular file");
        return false;
    }
    // The temporary file sits in the same folder, so the rename stays on one file system and swaps
    // the file in one step.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        *error = QStringLiteral("Cannot create a temporary file beside ") + path + QStringLiteral(": ")
                 + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const auto fail = [&](const char *what) {
        *error = QLatin1String(what) + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        ::unlink(temporary.constData());
        return false;
    };
    qsizetype done = 0;
    while (done < bytes.size()) {
        // The loop continues after short writes and retries on EINTR. A write of zero bytes counts
        // as a failure, so the loop cannot spin.
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("Cannot write a temporary file for ");
        done += n;
    }
    // mkstemp creates the file as 0600, so the mode is set here: the old file's permission bits,
    // or 0644 for a new file.
    if (::fchmod(fd, existed ? (old.st_mode & 07777) : 0644) != 0)
        return fail("Cannot set the mode of ");
    // The owner stays (a change of owner needs root; as the file's owner nothing changes).
    if (existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
        && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return fail("Cannot keep the owner of ");
    // Flushing before the rename puts the new contents on disk before they take the file's name.
    if (::fsync(fd) != 0)
        return fail("Cannot write ");
    // A failed close can still mean lost data, so it is handled like a failed write.
    if (::close(fd) != 0) {
        *error = QStringLiteral("Cannot write ") + path;
        ::unlink(temporary.constData());
        return false;
    }
    // Until this rename succeeds, the old file is untouched.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        *error = QStringLiteral("Cannot replace ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(temporary.constData());
        return false;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    // Syncing the folder makes the rename itself durable. Errors here are ignored, since the file
    // is already in place.
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// ---- the display manager ----------------------------------------------------------

namespace {
const QList<QByteArray> kGdmSections{"daemon"};
const QList<QByteArray> kLightDmSections{"Seat:*", "SeatDefaults"};
const QList<QByteArray> kSddmSections{"Autologin"};

// The whole file, nullopt when missing; an unreadable or too big file is an error.
std::optional<QByteArray> readConfig(const QString &path, QString *error, bool *failed)
{
    // A missing file is not an error: the result is nullopt with `failed` left false, which
    // callers treat as no settings.
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString();
        *failed = true;
        return std::nullopt;
    }
    // One byte past the limit tells a file of exactly kMaxFileSize apart from a bigger one.
    const QByteArray bytes = file.read(DisplayManagerConfig::kMaxFileSize + 1);
    if (bytes.size() > DisplayManagerConfig::kMaxFileSize) {
        *error = path + QStringLiteral(" is too big");
        *failed = true;
        return std::nullopt;
    }
    return bytes;
}

// The *.conf files of a drop-in folder in name order.
QStringList dropIns(const QString &folder)
{
    QStringList out;
    // Only regular files are taken, sorted by name, and at most the first 256 of them.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name);
    for (const QString &name : names.mid(0, 256))
        out << folder + QLatin1Char('/') + name;
    return out;
}

bool isTrue(const QByteArray &value)
{
    const QByteArray v = value.trimmed().toLower();
    // Case and surrounding blanks are ignored, so " True " and "1" are true and "yes" is not.
    return v == "true" || v == "1";
}

// A login name that a key file line can hold and that names a user of this computer.
bool isLoginName(const QString &user, QString *error)
{
    const QByteArray bytes = user.toUtf8();
    // Refusing blanks, control bytes, DEL, '#', ';', '=' and '[' keeps the name from ending the
    // line, starting a comment, splitting the key or looking like a header. Bytes above 0x7f pass.
    const bool plain = !bytes.isEmpty() && bytes.size() <= 256
                       && std::all_of(bytes.cbegin(), bytes.cend(), [](char c) {
                              const auto u = static_cast<unsigned char>(c);
                              return u > 0x20 && u != 0x7f && c != '#' && c != ';' && c != '=' && c != '[';
                          });
    // getpwnam then requires the name to exist in the user database.
    if (!plain || ::getpwnam(bytes.constData()) == nullptr) {
        *error = QStringLiteral("'") + user + QStringLiteral("' is no user of this computer");
        return false;
    }
    return true;
}
} // namespace

QString DisplayManagerConfig::rootFromEnvironment()
{
    // The result is empty when the variable is unset, which keeps every path on the real system.
    return qEnvironmentVariable("NOCTURO_SYSTEM_ROOT");
}

DisplayManagerConfig::DisplayManagerConfig(QString root) : m_root(std::move(root))
{
    // The program the system starts as its display manager.
    QFile named(path(QStringLiteral("/etc/X11/default-display-manager")));
    // Only the file name of the first line is kept, so "/usr/sbin/gdm3" gives gdm3.
    if (named.open(QIODevice::ReadOnly))
        m_program = QFileInfo(QString::fromUtf8(named.readLine(4096).trimmed())).fileName();
    if (m_program.isEmpty()) {
        // As a fallback, the service link is followed: a target ending in gdm.service gives gdm.
        const QFileInfo link(path(QStringLiteral("/etc/systemd/system/display-manager.service")));
        if (link.isSymLink())
            m_program = QFileInfo(link.symLinkTarget()).fileName().remove(QStringLiteral(".service"));
    }
    if (m_program == QLatin1String("gdm3") || m_program == QLatin1String("gdm")) {
        m_kind = Kind::Gdm;
        const QString debian = path(QStringLiteral("/etc/gdm3/daemon.conf"));
        const QString other = path(QStringLiteral("/etc/gdm/custom.conf"));
        // The Debian path wins when it exists, or when the other file is missing and /etc/gdm3 is
        // a folder. Otherwise custom.conf is used if it or its folder exists; with neither,
        // m_mainFile stays empty.
        if (QFileInfo::exists(debian) || (!QFileInfo::exists(other) && QFileInfo(QFileInfo(debian).path()).isDir()))
            m_mainFile = debian;
        else if (QFileInfo::exists(other) || QFileInfo(QFileInfo(other).path()).isDir())
            m_mainFile = other;
    } else if (m_program == QLatin1String("lightdm")) {
        m_kind = Kind::LightDm;
        // LightDM needs its folder, while SDDM's file sits directly in /etc and is taken without a
        // check.
        if (QFileInfo(path(QStringLiteral("/etc/lightdm"))).isDir())
            m_mainFile = path(QStringLiteral("/etc/lightdm/lightdm.conf"));
    } else if (m_program == QLatin1String("sddm")) {
        m_kind = Kind::Sddm;
        m_mainFile = path(QStringLiteral("/etc/sddm.conf"));
    }
    // The first problem found fills m_why, and available() reports it; an empty m_why means
    // usable.
    if (m_program.isEmpty())
        m_why = QStringLiteral("No display manager is set up on this computer");
    else if (m_kind == Kind::None)
        m_why = QStringLiteral("The display manager ") + m_program
                + QStringLiteral(" is not supported (GDM, LightDM and SDDM are)");
    else if (m_mainFile.isEmpty())
        m_why = QStringLiteral("The configuration folder of ") + name() + QStringLiteral(" is missing");
}

QString DisplayManagerConfig::name() const
{
    switch (m_kind) {
    case Kind::Gdm: return QStringLiteral("GDM");
    case Kind::LightDm: return QStringLiteral("LightDM");
    case Kind::Sddm: return QStringLiteral("SDDM");
    case Kind::None: break;
    }
    // For Kind::None this is the program name itself, so messages name the unsupported program.
    return m_program;
}

bool DisplayManagerConfig::available(QString *why) const
{
    if (why)
        *why = m_why;
    return m_why.isEmpty();
}

QStringList DisplayManagerConfig::effectiveFiles() const
{
    QStringList files;
    switch (m_kind) {
    case Kind::LightDm:
        // The folders run from least to most specific, each in name order, with the main file
        // last. This matches the order in which later settings win.
        for (const char *folder : {"/usr/share/lightdm/lightdm.conf.d", "/usr/local/share/lightdm/lightdm.conf.d",
                                   "/etc/xdg/lightdm/lightdm.conf.d", "/etc/lightdm/lightdm.conf.d"})
            files << dropIns(path(QLatin1String(folder)));
        break;
    case Kind::Sddm:
        for (const char *folder : {"/usr/lib/sddm/sddm.conf.d", "/etc/sddm.conf.d"})
            files << dropIns(path(QLatin1String(folder)));
        break;
    // GDM reads no drop-ins; only its main file counts.
    case Kind::Gdm:
    case Kind::None:
        break;
    }
    files << m_mainFile;
    return files;
}

std::optional<DisplayManagerConfig::State> DisplayManagerConfig::state(QString *error) const
{
    if (!available(error))
        return std::nullopt;
    std::optional<QByteArray> enable;
    std::optional<QByteArray> user;
    // These are the same section lists and key names that write() uses, so reading and switching
    // agree.
    const QList<QByteArray> &sections = m_kind == Kind::Gdm ? kGdmSections
                                        : m_kind == Kind::LightDm ? kLightDmSections : kSddmSections;
    const QByteArray userKey = m_kind == Kind::Gdm ? "AutomaticLogin"
                               : m_kind == Kind::LightDm ? "autologin-user" : "User";
    // Each file's value replaces the previous one, so the main file, read last, has the final say.
    // A missing file is skipped; an unreadable one ends the read with `error` set.
    for (const QString &file : effectiveFiles()) {
        bool failed = false;
        const auto text = readConfig(file, error, &failed);
        if (failed)
            return std::nullopt;
        if (!text)
            continue;
        if (auto v = keyfile::value(*text, sections, userKey))
            user = v;
        if (m_kind == Kind::Gdm) {
            if (auto v = keyfile::value(*text, sections, "AutomaticLoginEnable"))
                enable = v;
        }
    }
    State state;
    state.user = QString::fromUtf8(user.value_or(QByteArray()));
    // GDM is on only with a user and AutomaticLoginEnable true or 1. For example,
    // AutomaticLogin=bob with AutomaticLoginEnable=false gives user bob but not on. LightDM and
    // SDDM are on whenever the name is not empty.
    state.on = !state.user.isEmpty() && (m_kind != Kind::Gdm || isTrue(enable.value_or(QByteArray())));
    return state;
}

bool DisplayManagerConfig::write(const QList<QPair<QByteArray, QByteArray>> &values, QString *error) const
{
    if (!available(error))
        return false;
    bool failed = false;
    // A missing main file starts as empty text, so keyfile::set creates the section.
    QByteArray text = readConfig(m_mainFile, error, &failed).value_or(QByteArray());
    if (failed)
        return false;
    const QList<QByteArray> &sections = m_kind == Kind::Gdm ? kGdmSections
                                        : m_kind == Kind::LightDm ? kLightDmSections : kSddmSections;
    const QByteArray before = text;
    // The keys are applied in order to the same text, so GDM's two keys end up in the same
    // section.
    for (const auto &[key, value] : values)
        text = keyfile::set(text, sections, key, value);
    // When an existing file would not change, nothing is written and the file is left as it is.
    if (text == before && QFileInfo::exists(m_mainFile))
        return true;
    return replaceFileKeepingOwner(m_mainFile, text, error);
}

bool DisplayManagerConfig::switchOn(const QString &user, QString *error) const
{
    // The name is checked before any file is read or touched.
    if (!isLoginName(user, error))
        return false;
    const QByteArray name = user.toUtf8();
    switch (m_kind) {
    case Kind::Gdm:
        return write({{"AutomaticLoginEnable", "true"}, {"AutomaticLogin", name}}, error);
    case Kind::LightDm:
        return write({{"autologin-user", name}}, error);
    case Kind::Sddm:
        return write({{"User", name}}, error);
    case Kind::None:
        break;
    }
    // Only Kind::None reaches this point, and available() then fails with its reason.
    return available(error);
}

bool DisplayManagerConfig::switchOff(QString *error) const
{
    switch (m_kind) {
    case Kind::Gdm:
        // Only the switch goes off, so AutomaticLogin keeps the name for the next switch on.
        return write({{"AutomaticLoginEnable", "false"}}, error);
    case Kind::LightDm:
        // No switch of its own: an empty name, which also outweighs any drop-in.
        return write({{"autologin-user", QByteArray()}}, error);
    case Kind::Sddm:
        // An empty User in the main file, which is read last, outweighs any user named in the
        // drop-ins, so state() reports it as off.
        return write({{"User", QByteArray()}}, error);
    case Kind::None:
        break;
    }
    return available(error);
}

} // namespace nct::platform

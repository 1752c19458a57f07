#pragma once
// Task export files (".ncte"): the whole list as an INI file that another computer, or
// another language, can load.

#include <QString>

namespace nct {

struct Services;

// Writes every entry of the list; false (with a log line) when the file cannot be written.
bool ExportTasks(const QString &fileName, Services &services);

// Adds the tasks of an export file to the list, translated into the current language;
// returns the number added. Names that mean nothing here are refused one by one with an
// error box; an unreadable date, time or number ends the import.
int ImportTasks(const QString &fileName, Services &services);

} // namespace nct

// Choosing the module for a database, the recent databases, and the modules' versions.
#include "DatabaseChoice.h"

#include "HostError.h"
#include "ModuleLookup.h"
#include "VersionCommand.h"

#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Module.h>

#include <QSettings>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace qvform {

namespace {

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Lower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Text;
}

// Searching backwards from position 0 tries only the start of the text, so "provider=" further in
// does not count.
bool IsConnectionString(const std::string& Database) {
  return Lower(Database).rfind("provider=", 0) == 0;
}

QSettings Settings() {
  return QSettings(QStringLiteral("Quorvel"), QStringLiteral("qvform"));
}

const QString RecentKey = QStringLiteral("recent");

} // namespace

std::string ModuleForDatabase(const std::string& Database) {
  // This comes before the look at the extension: "Provider=x;Data Source=a.fdb" would otherwise
  // yield ".fdb" and go to the InterBase module.
  if (IsConnectionString(Database))
    return "QuorvelAdo7";
  const std::string type = Lower(std::filesystem::path(Database).extension().string());
  if (type == ".fdb" || type == ".gdb")
    return "QuorvelIB7";
  if (type == ".sqlite" || type == ".sqlite3" || type == ".db" || type == ".db3")
    return "QuorvelAdo7";
  if (type == ".cds")
    return "QuorvelClient7";
  throw host::EUsageError("no module opens the database " + rtl::Quoted(Database) +
                          ": it is no .fdb or .gdb (InterBase), .sqlite, .sqlite3, .db or .db3 "
                          "(ADO), .cds (client data set) file, nor an ADO connection string");
}

std::vector<std::string> RecentDatabases() {
  std::vector<std::string> recent;
  // The limit holds on reading too, so a stored list that is longer than RecentCount is cut here;
  // a missing key gives an empty list.
  for (const QString& entry : Settings().value(RecentKey).toStringList())
    if (static_cast<int>(recent.size()) < RecentCount)
      recent.push_back(entry.toStdString());
  return recent;
}

void RememberDatabase(const std::string& Database) {
  const std::string lower = Lower(Database);
  // The words are looked for anywhere in the lowercased string, in values as well as keys. A plain
  // file path skips this check, so a file called tokens.db is remembered.
  if (IsConnectionString(Database))
    for (const char* secret : {"password", "pwd", "secret", "token"})
      if (lower.find(secret) != std::string::npos)
        return;
  QStringList recent = Settings().value(RecentKey).toStringList();
  const QString entry = QString::fromStdString(Database);
  // Removing the entry before prepending it keeps it unique. With eight entries, reopening the
  // third leaves eight, while a new one makes nine and the oldest falls off. The comparison is
  // exact, so two spellings of one path are two entries.
  recent.removeAll(entry);
  recent.prepend(entry);
  while (recent.size() > RecentCount)
    recent.removeLast();
  QSettings settings = Settings();
  settings.setValue(RecentKey, recent);
}

std::string AboutText() {
  std::string text = "qvform " + host::HostVersion() + "\n";
  const std::string program = host::ProgramFolder();
  for (const std::string& name : host::AddOnModules()) {
    // The try stands inside the loop so that a module that fails to load costs only its own line.
    // Name and description are copied into text while the handle still holds the module.
    try {
      const rtl::TModuleHandle module = rtl::LoadModule(host::FindModuleFile(name, program));
      text += name + " " + host::VersionText(module->Table().FileVersion) + ": " +
              std::string(module->Table().Description) + "\n";
    } catch (const std::exception& error) {
      text += name + " unavailable: " + error.what() + "\n";
    }
  }
  return text;
}

} // namespace qvform

// Attaching, creating, dropping and detaching through the engine's database parameter block.
// A local name is pinned to the embedded provider, so that a plain path never reaches a server
// by way of the engine's loopback provider; the lock folder is prepared before the engine's first
// attach (see IBEmbedded.h).
#include "IBConnection.h"

#include "IBEmbedded.h"
#include "IBEngineSection.h"
#include "IBStatus.h"

#include <quorvel/db/DatabaseError.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <locale.h>

namespace ib::client {

namespace {

// A database parameter block being built. It may hold the password, so its bytes are wiped
// when it goes.
class TDatabaseParamBlock {
public:
  TDatabaseParamBlock() { Bytes_.push_back(static_cast<char>(isc_dpb_version1)); }
  TDatabaseParamBlock(const TDatabaseParamBlock&) = delete;
  TDatabaseParamBlock& operator=(const TDatabaseParamBlock&) = delete;
  ~TDatabaseParamBlock() { ::explicit_bzero(Bytes_.data(), Bytes_.size()); }

  // Appends Tag with Value. Raises db::EDatabaseError naming the parameter (never the value, which
  // may be the password) when Value is longer than the block's 255-byte limit.
  void AddString(char Tag, std::string_view Value, std::string_view What) {
    if (Value.size() > 255)
      throw db::EDatabaseError("The " + std::string(What) + " is longer than 255 bytes");
    Bytes_.push_back(Tag);
    Bytes_.push_back(static_cast<char>(Value.size()));
    Bytes_.append(Value);
  }
  // Appends Tag with a four-byte little-endian Value, as the engine reads numbers in the block.
  void AddNumber(char Tag, uint32_t Value) {
    Bytes_.push_back(Tag);
    Bytes_.push_back(4);
    for (int i = 0; i < 4; ++i)
      Bytes_.push_back(static_cast<char>((Value >> (8 * i)) & 0xff));
  }

  const char* Data() const noexcept { return Bytes_.data(); }
  short Length() const noexcept { return static_cast<short>(Bytes_.size()); }

private:
  std::string Bytes_; // version byte, then tag, length, value clusters
};

// Gives the calling thread a UTF-8 character type for the life of the guard. The engine converts
// a file name between UTF-8 and the thread's character type; in the "C" locale that a program
// has until it calls setlocale, any name that is not plain ASCII would fail. Where the UTF-8 C
// locale is missing, the thread keeps its own.
class TUtf8FileNames {
public:
  TUtf8FileNames() noexcept
      : Locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (Locale_ != static_cast<locale_t>(nullptr))
      Previous_ = ::uselocale(Locale_);
  }
  TUtf8FileNames(const TUtf8FileNames&) = delete;
  TUtf8FileNames& operator=(const TUtf8FileNames&) = delete;
  ~TUtf8FileNames() {
    if (Locale_ == static_cast<locale_t>(nullptr))
      return;
    ::uselocale(Previous_);
    ::freelocale(Locale_);
  }

private:
  locale_t Locale_;                                    // the UTF-8 locale, or none
  locale_t Previous_ = static_cast<locale_t>(nullptr); // the thread's locale before
};

// The environment's value of Name, or an empty view when unset.
std::string_view Environment(const char* Name) noexcept {
  const char* value = std::getenv(Name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// The process's attachments to servers, for AbortServerAttachments. Built on first use: no
// static constructor.
struct TServerAttachments {
  std::mutex Lock;
  std::vector<TConnection*> Items;
};

TServerAttachments& ServerAttachments() {
  static TServerAttachments* attachments = new TServerAttachments; // lives past every exit handler
  return *attachments;
}

} // namespace

TConnection::~TConnection() {
  Delist();
}

void TConnection::Enlist() noexcept {
  TServerAttachments& list = ServerAttachments();
  const std::lock_guard guard(list.Lock);
  try {
    list.Items.push_back(this);
  } catch (...) {
    return; // out of memory: this attachment cannot be aborted, and is otherwise sound
  }
  Enlisted_ = true;
}

void TConnection::Delist() noexcept {
  if (!Enlisted_)
    return;
  TServerAttachments& list = ServerAttachments();
  const std::lock_guard guard(list.Lock);
  list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), this), list.Items.end());
  Enlisted_ = false;
}

void TConnection::AbortServerAttachments() noexcept {
  TServerAttachments& list = ServerAttachments();
  const std::lock_guard guard(list.Lock);
  for (TConnection* connection : list.Items) {
    TStatusVector status;
    fb_cancel_operation(status.Get(), connection->Handle_.Ref(), fb_cancel_abort);
  }
}

void TConnection::Attach(std::string_view DatabaseName, const TConnectParams& Params) {
  Open(DatabaseName, Params, false, 0);
}

void TConnection::Create(std::string_view DatabaseName, const TConnectParams& Params,
                         int PageSize) {
  Open(DatabaseName, Params, true, PageSize);
}

void TConnection::Open(std::string_view DatabaseName, const TConnectParams& Params, bool CreateNew,
                       int PageSize) {
  if (Connected())
    throw db::EDatabaseError("Cannot open database [" + std::string(DatabaseName) +
                             "]: the connection is attached to [" + DatabaseName_ + "] already");
  if (DatabaseName.empty())
    throw db::EDatabaseError("Cannot open a database without a database name");
  const bool server = IsServerName(DatabaseName);
  // Also before a server's name: the process may open a local file later, when the engine has
  // read its settings already.
  PrepareEmbeddedEngine();

  std::string_view user = Params.UserName;
  if (user.empty())
    user = Environment("ISC_USER");
  if (user.empty())
    user = "SYSDBA";
  std::string_view password = Params.Password;
  if (password.empty())
    password = Environment("ISC_PASSWORD");
  const std::string_view charSet =
      Params.CharSet.empty() ? std::string_view("UTF8") : std::string_view(Params.CharSet);

  TDatabaseParamBlock dpb;
  dpb.AddString(isc_dpb_user_name, user, "user name");
  if (!password.empty())
    dpb.AddString(isc_dpb_password, password, "password");
  dpb.AddString(isc_dpb_lc_ctype, charSet, "character set");
  if (!Params.RoleName.empty())
    dpb.AddString(isc_dpb_sql_role_name, Params.RoleName, "role name");
  if (server && Params.ConnectTimeout > 0)
    dpb.AddNumber(isc_dpb_connect_timeout, static_cast<uint32_t>(Params.ConnectTimeout));
  // Names are UTF-8 in this system, whatever the process's locale says.
  dpb.AddString(isc_dpb_utf8_filename, "", "file name encoding");
  if (!server)
    dpb.AddString(isc_dpb_config, "Providers=Engine12", "provider setting");
  if (CreateNew) {
    dpb.AddString(isc_dpb_set_db_charset, charSet, "character set");
    dpb.AddNumber(isc_dpb_sql_dialect, SQL_DIALECT_V6);
    if (PageSize > 0)
      dpb.AddNumber(isc_dpb_page_size, static_cast<uint32_t>(PageSize));
  }

  const std::string name(DatabaseName);
  TStatusVector status;
  TDatabaseHandle handle;
  const TUtf8FileNames utf8;
  const TEngineSection section;
  if (CreateNew)
    isc_create_database(status.Get(), 0, name.c_str(), handle.Ref(), dpb.Length(), dpb.Data(), 0);
  else
    isc_attach_database(status.Get(), 0, name.c_str(), handle.Ref(), dpb.Length(), dpb.Data());
  if (status.Failed())
    RaiseStatus(status.Vector,
                (CreateNew ? "Cannot create database [" : "Cannot open database [") + name + "]");
  Handle_ = std::move(handle);
  DatabaseName_ = name;
  if (server)
    Enlist();
}

void TConnection::Detach() {
  if (!Connected())
    return;
  Delist();
  TStatusVector status;
  const TEngineSection section;
  if (isc_detach_database(status.Get(), Handle_.Ref()) == 0 || status.Vector[1] == isc_open_trans) {
    // With transactions open the engine refuses but shuts the attachment down; releasing it
    // then rolls those transactions back.
    Handle_.Reset();
    DatabaseName_.clear();
    return;
  }
  // After any other failure (a lost server) the attachment is gone as well.
  const TScopeExit forget([this]() noexcept {
    Handle_.Reset();
    DatabaseName_.clear();
  });
  RaiseStatus(status.Vector, "Cannot close database [" + DatabaseName_ + "]");
}

void TConnection::Drop() {
  RequireConnected("drop the database");
  const bool enlisted = Enlisted_;
  Delist();
  TStatusVector status;
  const TEngineSection section;
  if (isc_drop_database(status.Get(), Handle_.Ref()) != 0) {
    if (enlisted && Connected())
      Enlist();
    RaiseStatus(status.Vector, "Cannot drop database [" + DatabaseName_ + "]");
  }
  DatabaseName_.clear();
}

void TConnection::RequireConnected(std::string_view Action) const {
  if (!Connected())
    throw db::EDatabaseError("Cannot " + std::string(Action) + ": the database is not open");
}

} // namespace ib::client

// The sample customers: a dozen people (some with non-ASCII names) in a table CUSTOMERS (ID,
// LAST_NAME, FIRST_NAME, CITY) with an index BY_NAME on LAST_NAME;FIRST_NAME, case-insensitive
// on LAST_NAME where the family can say so. Each data-access family keeps them in a file of its
// own kind, made on first use: a Firebird database for the InterBase family (embedded engine),
// an SQLite file for the ADO family, a client data set file for client data sets. Opening one
// answers an open data set of that family ordered by BY_NAME, ready for a find component.
#pragma once

#include <quorvel/db/DataSet.h>
#include <quorvel/rtl/Exception.h>

#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace samples {

// One sample customer; its ID is its position in Customers() plus one.
struct TCustomer {
  const char* Last;  // LAST_NAME
  const char* First; // FIRST_NAME
  const char* City;  // CITY
};

// The customers every sample file holds, in ID order.
std::span<const TCustomer> Customers() noexcept;

inline constexpr const char* CustomersTable = "CUSTOMERS"; // the table, as the engines store it
inline constexpr const char* ByNameIndex = "BY_NAME";      // LAST_NAME;FIRST_NAME

// The data-access families that have sample files.
enum class TSampleFamily {
  InterBase, // Firebird database: TIBDatabase, TIBTransaction, TIBTable
  Ado,       // SQLite file: TADOConnection, TADOTable on a server cursor, table-direct
  Client,    // client data set file: TClientDataSet
};

// The family's name as its data-access library is called ("interbase", "ado", "clientdata").
const char* FamilyName(TSampleFamily Family) noexcept;

// The folder that holds the sample files by default: $XDG_DATA_HOME/quorvel when that is an
// absolute path, else $HOME/.local/share/quorvel, else quorvel in the system's temporary folder.
// Nothing is created.
std::filesystem::path DefaultFolder();
// The default sample file of Family in DefaultFolder(): customers.fdb, customers.sqlite or
// customers.cds.
std::filesystem::path DefaultFile(TSampleFamily Family);

// A sample file that cannot be made or opened; the message names the file in brackets and says
// why (the engine's own words included).
class ESampleError : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  ~ESampleError() override;
};

// An open sample data set together with what it stands on (connection, transaction). It closes
// everything when it goes.
class TSample {
public:
  virtual ~TSample();
  // The customers, open, ordered by BY_NAME, on their first record.
  virtual db::TDataSet& DataSet() noexcept = 0;
  // The file the customers come from.
  const std::string& FileName() const noexcept { return FileName_; }
  // True when this open made the file.
  bool Created() const noexcept { return Created_; }

protected:
  TSample(std::string FileName, bool Created) : FileName_(std::move(FileName)), Created_(Created) {}

private:
  std::string FileName_; // the sample file, as given
  bool Created_;         // made by this open
};

// Opens the sample customers of Family in FileName, first making the file with every customer
// and the index when it does not exist (its folder too). The file is made under a hidden name
// of this process beside it (".customers.fdb.PID.partial") and takes its own name only once
// whole and closed, so that a making stopped by any means never leaves a file under FileName.
// The caller owns the answer. Raises ESampleError naming the file when its folder cannot be
// made, the file cannot be made (the half made file is removed again) or opened, or it holds no
// table CUSTOMERS with an index BY_NAME.
std::unique_ptr<TSample> OpenSample(TSampleFamily Family, const std::string& FileName);

// OpenSample for one family, linking only that family (a module offers its own family's).
std::unique_ptr<TSample> OpenIBSample(const std::string& FileName);
std::unique_ptr<TSample> OpenAdoSample(const std::string& FileName);
std::unique_ptr<TSample> OpenClientSample(const std::string& FileName);

} // namespace samples

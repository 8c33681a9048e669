// TIBTable: every row of one table of a TIBDatabase, in the order of its current index
// (IndexFieldNames or IndexName, through ORDER BY), with the table's indexes read from the
// database's index metadata as IndexDefs.
#pragma once

#include "interbase_export.h"

#include "interbase/IBQuery.h"

#include <string>

namespace ib {

class QV_IB_EXPORT TIBTable : public TIBStatementDataSet {
  QV_CLASS(TIBTable)
public:
  explicit TIBTable(vcl::TComponent* Owner);
  ~TIBTable() override;

  // The table's name exactly as the database stores it (unquoted names are stored in upper
  // case: "CUSTOMERS"); it is always quoted in the SQL. Setting closes the table and clears
  // IndexDefs.
  const std::string& TableName() const noexcept { return TableName_; }
  void SetTableName(const std::string& Value);

  // Reads IndexDefs from the database: every index of the table with its fields in key order,
  // primary (the primary key's index), unique, descending, and case-insensitive for fields
  // whose collation ignores case (all of them: ixCaseInsensitive; some: CaseInsFields).
  // Expression indexes, which name no fields, are left out. The transaction is started when it
  // is not active. Raises db::EDatabaseError when there is no table name, database or
  // transaction, EIBInterBaseError when the engine fails.
  void UpdateIndexDefs() override;

protected:
  // Reads the index definitions and the table's column names, then opens
  // SELECT * FROM "table" ORDER BY the current index's fields (quoted, DESC where the index
  // says); the buffer is known to be in the order of the leading ones that are not text, so a
  // Locate on them searches by halves. Raises db::EDatabaseError naming an index field the table
  // lacks, EIBInterBaseError for a table the database lacks.
  void OpenCursor() override;
  std::string StatementText() override;
  // An open table is opened again in the new order, on its first record.
  void IndexOrderChanged() override;

private:
  // True when the current index sorts Field descending.
  bool IndexFieldDescending(const std::string& Field);

  std::string TableName_;                // as stored in the database
  std::vector<std::string> ColumnNames_; // the table's columns as stored, read at open
};

} // namespace ib
